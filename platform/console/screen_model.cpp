/*
 * Keeps 80 x 25 cells in one row-major array, the cursor in screen coordinates and the output
 * window as a rectangle. Glyph output, line feeds, cursor moves, clears and scrolling all stay
 * inside the window. WriteAt, SaveRect and RestoreRect work in screen coordinates and ignore the
 * window. Every method that changes a cell or the cursor raises the generation counter, so a
 * renderer comparing generations sees any change. Dump and DumpAttributes give text views of rows
 * for checks.
 */
#include "platform/console/screen_model.h"

#include <algorithm>
#include <cstdio>

namespace ky {

ScreenModel::ScreenModel() = default;

void ScreenModel::SetWindow(int left, int top, int right, int bottom) {
  // When the window is rejected, both the window and the cursor stay as they were.
  if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom) return;
  window_ = {left, top, right, bottom};
  cursor_col_ = left;
  cursor_row_ = top;
  Changed();
}

void ScreenModel::GotoXY(int col, int row) {
  // The window's coordinates are added before clamping: with a window whose left is 10 and top is
  // 5, GotoXY(1, 1) puts the cursor at column 10, row 5, and GotoXY(200, 1) stops it at the
  // window's right column.
  cursor_col_ = std::clamp(window_.left + col - 1, window_.left, window_.right);
  cursor_row_ = std::clamp(window_.top + row - 1, window_.top, window_.bottom);
  Changed();
}

void ScreenModel::SetCursorVisible(bool visible) {
  if (cursor_visible_ == visible) return;
  cursor_visible_ = visible;
  Changed();
}

void ScreenModel::Put(uint8_t ch) { PutText(std::string_view(reinterpret_cast<const char*>(&ch), 1)); }

void ScreenModel::PutText(std::string_view text) {
  for (unsigned char ch : text) {
    cells_[Index(cursor_row_, cursor_col_)] = {ch, attr_};
    // There is no pending-wrap state. A glyph in the window's last column moves the cursor at
    // once, and on the window's bottom line that scrolls the window before anything else is
    // printed.
    if (cursor_col_ < window_.right) {
      ++cursor_col_;
    } else {
      cursor_col_ = window_.left;
      LineFeed();
    }
  }
  Changed();
}

void ScreenModel::CarriageReturn() {
  cursor_col_ = window_.left;
  Changed();
}

void ScreenModel::LineFeed() {
  if (cursor_row_ < window_.bottom) {
    ++cursor_row_;
  } else {
    // On the bottom line the cursor stays where it is and the contents move up instead.
    ScrollUp();
  }
  Changed();
}

void ScreenModel::MoveCursor(int cols, int rows) {
  cursor_col_ = std::clamp(cursor_col_ + cols, window_.left, window_.right);
  cursor_row_ = std::clamp(cursor_row_ + rows, window_.top, window_.bottom);
  Changed();
}

void ScreenModel::Fill(int row, int first_col, int last_col, uint8_t attr) {
  // There is no bounds check here, so callers must pass columns inside the screen.
  for (int col = first_col; col <= last_col; ++col) cells_[Index(row, col)] = {' ', attr};
  Changed();
}

void ScreenModel::ClearToEol() { Fill(cursor_row_, cursor_col_, window_.right, attr_); }

void ScreenModel::ClearLineToCursor() { Fill(cursor_row_, window_.left, cursor_col_, attr_); }

void ScreenModel::ClearLine() { Fill(cursor_row_, window_.left, window_.right, attr_); }

void ScreenModel::ClearWindow() {
  for (int row = window_.top; row <= window_.bottom; ++row) Fill(row, window_.left, window_.right, attr_);
  cursor_col_ = window_.left;
  cursor_row_ = window_.top;
}

void ScreenModel::ClearWindowToEnd() {
  // The cursor's own cell is cleared too, then every whole row below it in the window.
  ClearToEol();
  for (int row = cursor_row_ + 1; row <= window_.bottom; ++row) Fill(row, window_.left, window_.right, attr_);
}

void ScreenModel::ClearWindowToCursor() {
  for (int row = window_.top; row < cursor_row_; ++row) Fill(row, window_.left, window_.right, attr_);
  // The rows above the cursor are cleared whole, and the cursor's row is cleared up to and
  // including the cursor.
  ClearLineToCursor();
}

void ScreenModel::ScrollUp() {
  const int width = window_.right - window_.left + 1;
  for (int row = window_.top; row < window_.bottom; ++row) {
    // Only the window's columns move, so cells beside a narrowed window on those rows keep their
    // contents.
    std::copy_n(&cells_[Index(row + 1, window_.left)], width, &cells_[Index(row, window_.left)]);
  }
  Fill(window_.bottom, window_.left, window_.right, attr_);
}

void ScreenModel::WriteAt(int row, int col, uint8_t attr, std::string_view text) {
  // A col below 1 is still stepped through: with col -1, "abc" leaves only 'c', in column 1.
  if (row < 1 || row > kRows || col > kColumns) return;
  for (unsigned char ch : text) {
    if (col >= 1) cells_[Index(row, col)] = {ch, attr};
    if (++col > kColumns) break;
  }
  Changed();
}

SavedRect ScreenModel::SaveRect(const ScreenRect& area) const {
  SavedRect saved;
  saved.area = {std::max(area.left, 1), std::max(area.top, 1), std::min(area.right, kColumns),
                std::min(area.bottom, kRows)};
  for (int row = saved.area.top; row <= saved.area.bottom; ++row) {
    for (int col = saved.area.left; col <= saved.area.right; ++col) saved.cells.push_back(At(row, col));
  }
  return saved;
}

void ScreenModel::RestoreRect(const SavedRect& saved) {
  const ScreenRect& area = saved.area;
  const int width = area.right - area.left + 1;
  const int height = area.bottom - area.top + 1;
  // A SavedRect whose cell count does not match its area is ignored, as is an empty one.
  if (width <= 0 || height <= 0 || saved.cells.size() != static_cast<size_t>(width * height)) return;
  auto cell = saved.cells.begin();
  for (int row = area.top; row <= area.bottom; ++row) {
    for (int col = area.left; col <= area.right; ++col) cells_[Index(row, col)] = *cell++;
  }
  Changed();
}

std::string ScreenModel::Dump(int first_row, int last_row) const {
  std::string out;
  for (int row = std::max(first_row, 1); row <= std::min(last_row, kRows); ++row) {
    std::string line;
    for (int col = 1; col <= kColumns; ++col) line.push_back(static_cast<char>(At(row, col).ch));
    // When a row is all blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out.push_back('\n');
  }
  return out;
}

std::string ScreenModel::DumpAttributes(int first_row, int last_row) const {
  std::string out;
  for (int row = std::max(first_row, 1); row <= std::min(last_row, kRows); ++row) {
    int col = 1;
    while (col <= kColumns) {
      const uint8_t attr = At(row, col).attr;
      int run = 0;
      while (col <= kColumns && At(row, col).attr == attr) ++col, ++run;
      char text[16];
      // These values always fit the buffer (and snprintf cuts rather than overruns), so the count needs no check.
      std::snprintf(text, sizeof text, "%s%02X*%d", out.empty() || out.back() == '\n' ? "" : " ", attr, run);
      out += text;
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace ky
