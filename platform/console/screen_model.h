#pragma once
// The PC text screen as plain data: 80 x 25 cells of (CP437 byte, PC colour
// attribute), a cursor, the current colours and the current output window.
// Rows and columns count from 1 as on the PC. Output through Put scrolls
// only inside the window, so a status line outside it is never disturbed.
//
// A PC attribute byte: bits 0-2 foreground colour, bit 3 bright foreground,
// bits 4-6 background colour, bit 7 blink. Colours in PC order: 0 black,
// 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ky {

struct ScreenCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// A rectangle of the screen, inclusive, in screen coordinates.
struct ScreenRect {
  int left = 1;
  int top = 1;
  int right = 80;
  int bottom = 25;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// Cells of a rectangle as they were when it was saved, row by row.
struct SavedRect {
  ScreenRect area;
  std::vector<ScreenCell> cells;
};

class ScreenModel {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr uint8_t kDefaultAttribute = 0x07;  // light grey on black

  ScreenModel();

  // The output window in screen coordinates. An invalid window (outside the
  // screen, or empty) is ignored, as on the PC; a valid one homes the cursor.
  void SetWindow(int left, int top, int right, int bottom);
  ScreenRect Window() const { return window_; }

  // Cursor relative to the window; GotoXY clamps into the window.
  void GotoXY(int col, int row);
  int WhereX() const { return cursor_col_ - window_.left + 1; }
  int WhereY() const { return cursor_row_ - window_.top + 1; }

  void SetAttribute(uint8_t attr) { attr_ = attr; }
  uint8_t Attribute() const { return attr_; }

  void SetCursorVisible(bool visible);
  bool CursorVisible() const { return cursor_visible_; }

  // Prints one CP437 glyph at the cursor in the current colours and moves on;
  // past the window's right edge the cursor wraps at once to the next line,
  // and below its last line the window scrolls up.
  void Put(uint8_t ch);
  // Put for each glyph of a run.
  void PutText(std::string_view text);
  // Column 1 of the window.
  void CarriageReturn();
  // One line down, scrolling the window at its last line.
  void LineFeed();
  // Moves the cursor by a count, stopping at the window's edges.
  void MoveCursor(int cols, int rows);

  // Blanks in the current colours; none of these move the cursor except
  // ClearWindow, which homes it.
  void ClearToEol();
  void ClearLineToCursor();
  void ClearLine();
  void ClearWindow();
  void ClearWindowToEnd();
  void ClearWindowToCursor();
  // Scrolls the window up one line, the new last line blank.
  void ScrollUp();

  // Direct write in screen coordinates: neither moves the cursor nor
  // scrolls; text past column 80 is cut.
  void WriteAt(int row, int col, uint8_t attr, std::string_view text);

  // Save and restore of a rectangle in screen coordinates, clipped to the screen.
  SavedRect SaveRect(const ScreenRect& area) const;
  void RestoreRect(const SavedRect& saved);

  // Screen coordinates, 1-based; row and col must be on the screen.
  const ScreenCell& At(int row, int col) const { return cells_[Index(row, col)]; }
  int CursorRow() const { return cursor_row_; }
  int CursorColumn() const { return cursor_col_; }

  // Goes up whenever anything visible changes (a cell, the cursor or its
  // visibility), so a renderer knows when to compare.
  uint64_t Generation() const { return generation_; }

  // The given rows as text, blanks at the end of each row cut, each row
  // ending in a line feed.
  std::string Dump(int first_row = 1, int last_row = kRows) const;
  // The attributes of the given rows as runs "1F*3 07*77", one row a line.
  std::string DumpAttributes(int first_row = 1, int last_row = kRows) const;

 private:
  static int Index(int row, int col) { return (row - 1) * kColumns + (col - 1); }
  void Fill(int row, int first_col, int last_col, uint8_t attr);
  void Changed() { ++generation_; }

  std::array<ScreenCell, kRows * kColumns> cells_{};
  ScreenRect window_{};
  int cursor_col_ = 1;
  int cursor_row_ = 1;
  uint8_t attr_ = kDefaultAttribute;
  bool cursor_visible_ = true;
  uint64_t generation_ = 0;
};

}  // namespace ky
