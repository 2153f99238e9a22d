#pragma once
// A small terminal emulator for tests: what an xterm-like, ANSI or VT52
// terminal shows after the bytes a renderer (or the door, to a caller) sent
// it. It knows the sequences terminfo gives for those terminals (cursor
// addressing and moves, scrolling region, scroll, insert and delete line,
// erase in display and in line, SGR with the terminal's own colours as -1,
// cursor visibility) and decodes UTF-8.
// Which rows received glyphs and which rows moved is recorded, to show what
// a frame touched.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/ansi_parser.h"
#include "platform/console/terminal_colours.h"

namespace ky {

class TerminalEmulator final : private AnsiSink {
 public:
  struct Cell {
    char32_t glyph = U' ';
    CellStyle style;
  };

  // `erases_in_colour`: new blank lines take the background set (bce).
  TerminalEmulator(int rows, int columns, bool erases_in_colour);

  void Feed(std::string_view bytes);
  const Cell& At(int row, int col) const { return cells_[(row - 1) * columns_ + (col - 1)]; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return col_; }
  // Rows glyphs were written to since the last call.
  std::set<int> TakeRowsWritten();
  // Rows a scroll, an insertion or a deletion moved since the last call.
  std::set<int> TakeRowsMoved();

 private:
  void OnEvent(const AnsiEvent& event) override;
  void Print(char32_t glyph);
  void Control(uint8_t byte);
  void Csi(const AnsiEvent& event);
  void Rendition(const AnsiEvent& event);
  // Erase in display or line: `part` 0 from the cursor on, 1 up to it, 2
  // all of rows `first_row` to `last_row`.
  void Erase(int part, int first_row, int last_row);
  void ScrollUp(int top, int bottom, int count);
  void ScrollDown(int top, int bottom, int count);
  Cell Blank() const;

  int rows_;
  int columns_;
  bool erases_in_colour_;
  std::vector<Cell> cells_;
  AnsiParser parser_;
  CellStyle pen_;
  int row_ = 1;
  int col_ = 1;
  bool wrap_pending_ = false;
  int region_top_ = 1;
  int region_bottom_;
  int vt52_address_bytes_ = -1;  // after ESC Y: the row and column bytes still to come
  int vt52_row_ = 0;
  char32_t utf8_code_ = 0;
  int utf8_needed_ = 0;
  std::set<int> rows_written_;
  std::set<int> rows_moved_;
};

}  // namespace ky
