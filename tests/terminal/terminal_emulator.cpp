/*
 * Replays a renderer's bytes onto a grid of cells so tests can compare what a terminal would show
 * with the screen model. Feed passes bytes to the ANSI parser, which calls back OnEvent. From
 * there, printable bytes pass through VT52 addressing or UTF-8 decoding into Print, controls go to
 * Control and CSI sequences go to Csi. These share the cursor, the pen, the deferred-wrap flag and
 * the scrolling region. Print and the two scroll helpers collect row numbers until the Take
 * methods hand the sets over and clear them.
 */
#include "terminal/terminal_emulator.h"

#include <algorithm>
#include <utility>

namespace ky {

TerminalEmulator::TerminalEmulator(int rows, int columns, bool erases_in_colour)
    : rows_(rows), columns_(columns), erases_in_colour_(erases_in_colour), cells_(rows * columns), region_bottom_(rows) {}

void TerminalEmulator::Feed(std::string_view bytes) { parser_.Feed(bytes, *this); }

std::set<int> TerminalEmulator::TakeRowsWritten() { return std::exchange(rows_written_, {}); }

std::set<int> TerminalEmulator::TakeRowsMoved() { return std::exchange(rows_moved_, {}); }

// Blanks left by erasing and scrolling take the pen's background only on a terminal that erases in
// colour; otherwise they keep the default style.
TerminalEmulator::Cell TerminalEmulator::Blank() const {
  Cell blank;
  if (erases_in_colour_) blank.style.background = pen_.background;
  return blank;
}

void TerminalEmulator::OnEvent(const AnsiEvent& event) {
  switch (event.kind) {
    case AnsiEvent::Kind::kPrint:
      for (unsigned char byte : event.text) {
        // The two bytes after ESC Y are positions offset by a space. The counter goes from 2 to 1
        // on the row byte and from 1 to 0 on the column byte, so '!' then '!' puts the cursor at
        // row 2, column 2. The counter starts at -1, so ordinary text never enters this branch.
        if (vt52_address_bytes_ > 0) {
          if (--vt52_address_bytes_ == 1) {
            vt52_row_ = byte - ' ' + 1;
          } else {
            row_ = std::clamp(vt52_row_, 1, rows_);
            col_ = std::clamp(byte - ' ' + 1, 1, columns_);
            wrap_pending_ = false;
          }
        } else if (byte < 0x80) {
          Print(byte);
        } else if (byte >= 0xC0) {
          // A lead byte sets how many continuation bytes follow and keeps its payload bits. For
          // example, 0xC3 keeps 0xC3 & 0x1F = 3, and a following 0xA9 gives 3 << 6 | 0x29 = 0xE9.
          // Continuation bytes with no lead pending are dropped.
          utf8_needed_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
          utf8_code_ = byte & (0x3F >> utf8_needed_);
        } else if (utf8_needed_ > 0) {
          utf8_code_ = utf8_code_ << 6 | (byte & 0x3F);
          if (--utf8_needed_ == 0) Print(utf8_code_);
        }
      }
      return;
    case AnsiEvent::Kind::kControl:
      return Control(event.byte);
    case AnsiEvent::Kind::kEscape:
      if (event.byte == 'Y' && event.intermediate == 0) vt52_address_bytes_ = 2;
      return;  // charset choices and the like show nothing
    case AnsiEvent::Kind::kCsi:
      return Csi(event);
  }
}

void TerminalEmulator::Print(char32_t glyph) {
  // A glyph written after the last column first wraps through a line feed, so filling the
  // bottom-right cell alone never scrolls.
  if (wrap_pending_) {
    wrap_pending_ = false;
    col_ = 1;
    Control('\n');
  }
  cells_[(row_ - 1) * columns_ + (col_ - 1)] = {glyph, pen_};
  rows_written_.insert(row_);
  if (col_ < columns_) {
    ++col_;
  } else {
    wrap_pending_ = true;
  }
}

void TerminalEmulator::Control(uint8_t byte) {
  if (byte == '\r') {
    col_ = 1;
  } else if (byte == '\n') {
    // A line feed scrolls only at the region's bottom. Below the region it moves down until the
    // last row and then stays there, and a scroll never moves the cursor.
    if (row_ == region_bottom_) {
      ScrollUp(region_top_, region_bottom_, 1);
    } else if (row_ < rows_) {
      ++row_;
    }
  } else if (byte == '\b' && col_ > 1) {
    --col_;
  }
  if (byte != 0x07) wrap_pending_ = false;
}

void TerminalEmulator::Csi(const AnsiEvent& event) {
  // A missing or zero count means one.
  const int count = std::max(event.Param(0, 1), 1);
  if (event.private_marker != 0) return;  // cursor visibility and other modes
  wrap_pending_ = false;
  switch (event.byte) {
    case 'H':
      row_ = std::clamp(event.Param(0, 1), 1, rows_);
      col_ = std::clamp(event.Param(1, 1), 1, columns_);
      return;
    case 'A':
      row_ = std::max(row_ - count, 1);
      return;
    case 'B':
      row_ = std::min(row_ + count, rows_);
      return;
    case 'C':
      col_ = std::min(col_ + count, columns_);
      return;
    case 'D':
      col_ = std::max(col_ - count, 1);
      return;
    case 'J':
      return Erase(event.Param(0, 0), 1, rows_);
    case 'K':
      return Erase(event.Param(0, 0), row_, row_);
    // Setting the region homes the cursor. A bottom above the top is raised to the top, so the
    // region always holds at least one row.
    case 'r':
      region_top_ = std::clamp(event.Param(0, 1), 1, rows_);
      region_bottom_ = std::clamp(event.Param(1, rows_), region_top_, rows_);
      row_ = col_ = 1;
      return;
    case 'S':
      return ScrollUp(region_top_, region_bottom_, count);
    case 'M':
      if (row_ >= region_top_ && row_ <= region_bottom_) ScrollUp(row_, region_bottom_, count);
      return;
    case 'L':
      if (row_ >= region_top_ && row_ <= region_bottom_) ScrollDown(row_, region_bottom_, count);
      return;
    case 'm':
      return Rendition(event);
  }
}

void TerminalEmulator::Rendition(const AnsiEvent& event) {
  // An SGR with no parameters runs once with code 0 and resets the pen.
  for (int i = 0; i < std::max<int>(event.param_count, 1); ++i) {
    const int code = event.Param(i, 0);
    if (code == 0) {
      pen_ = CellStyle{};
    } else if (code == 1) {
      pen_.bold = true;
    } else if (code == 5) {
      pen_.blink = true;
    } else if (code == 7) {
      pen_.reverse = true;
    } else if (code == 39) {
      pen_.foreground = CellStyle{}.foreground;
    } else if (code == 49) {
      pen_.background = CellStyle{}.background;
    } else if (code >= 30 && code <= 37) {
      pen_.foreground = static_cast<short>(code - 30);
    } else if (code >= 40 && code <= 47) {
      pen_.background = static_cast<short>(code - 40);
    } else if (code >= 90 && code <= 97) {
      pen_.foreground = static_cast<short>(code - 90 + 8);
    } else if (code >= 100 && code <= 107) {
      pen_.background = static_cast<short>(code - 100 + 8);
    } else if ((code == 38 || code == 48) && event.Param(i + 1, 0) == 5) {
      (code == 38 ? pen_.foreground : pen_.background) = static_cast<short>(event.Param(i + 2, 0));
      // The 256-colour form 38;5;n or 48;5;n takes the index and skips its two extra parameters. A
      // 38 or 48 followed by anything other than 5 is skipped as a single code.
      i += 2;
    }
  }
}

// Cells are indexed row by row. With 80 columns, erasing from column 79 to the end of row 3 fills
// indexes 238 and 239. Part 1 includes the cursor's cell, and any part other than 0 or 1 clears
// whole rows. Erased rows are not recorded as written.
void TerminalEmulator::Erase(int part, int first_row, int last_row) {
  const int cursor = (row_ - 1) * columns_ + (col_ - 1);
  const int from = part == 0 ? cursor : (first_row - 1) * columns_;
  const int to = part == 1 ? cursor + 1 : last_row * columns_;
  std::fill(cells_.begin() + from, cells_.begin() + to, Blank());
}

// Rows are filled top-down, so each source row, count rows below, is read before it is
// overwritten. The last count rows become blank, or every row does when count exceeds the range.
// Every row in the range is recorded as moved.
void TerminalEmulator::ScrollUp(int top, int bottom, int count) {
  for (int row = top; row <= bottom; ++row) {
    rows_moved_.insert(row);
    for (int col = 1; col <= columns_; ++col) {
      cells_[(row - 1) * columns_ + (col - 1)] =
          row + count <= bottom ? cells_[(row + count - 1) * columns_ + (col - 1)] : Blank();
    }
  }
}

// Filled bottom-up for the same reason, and the top count rows become blank.
void TerminalEmulator::ScrollDown(int top, int bottom, int count) {
  for (int row = bottom; row >= top; --row) {
    rows_moved_.insert(row);
    for (int col = 1; col <= columns_; ++col) {
      cells_[(row - 1) * columns_ + (col - 1)] =
          row - count >= top ? cells_[(row - count - 1) * columns_ + (col - 1)] : Blank();
    }
  }
}

}  // namespace ky
