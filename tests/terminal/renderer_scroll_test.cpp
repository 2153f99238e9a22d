// The renderer's frames read back through a terminal emulator: whatever the
// terminal can do (a scrolling region, insert and delete line, or neither),
// the terminal ends up showing the model, and a scroll of the door's window
// costs a scroll rather than the window's rows again. The status line below
// the window is left alone; a terminal nobody reads holds nothing up and
// catches up whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/console/ansi_interpreter.h"
#include "platform/console/cp437.h"
#include "terminal/pipe_terminal.h"
#include "terminal/terminal_emulator.h"

// Last: its macros (bell, lines) would rename what the headers above declare.
#include <term.h>

namespace ky {
namespace {

constexpr int kWindowBottom = 23;  // rows 24 and 25 hold the status line

// Where the terminal differs from the model ("" when it shows it): glyphs,
// and the colours when the terminal has any (a blank's only by what fills
// it). The last cell is left out on a terminal that would scroll if it were
// written.
std::string Differences(const TerminalEmulator& terminal, const ScreenModel& model, ColourDepth depth,
                        bool last_cell_drawn) {
  std::string differences;
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int col = 1; col <= ScreenModel::kColumns; ++col) {
      if (row == ScreenModel::kRows && col == ScreenModel::kColumns && !last_cell_drawn) continue;
      const ScreenCell& cell = model.At(row, col);
      const TerminalEmulator::Cell& shown = terminal.At(row, col);
      const CellStyle want = StyleForAttribute(cell.attr, depth);
      const bool blank = cell.ch == ' ';
      bool same = shown.glyph == Cp437ToUnicode(cell.ch);
      if (depth != ColourDepth::kNone && blank) {
        same = same && shown.style.reverse == want.reverse && shown.style.background == want.background;
      } else if (depth != ColourDepth::kNone) {
        same = same && shown.style == want;
      }
      if (!same) differences += "row " + std::to_string(row) + " col " + std::to_string(col) + "; ";
    }
  }
  if (terminal.CursorRow() != model.CursorRow() || terminal.CursorColumn() != model.CursorColumn()) {
    differences += "cursor";
  }
  return differences;
}

// A door screen on a terminal: the window full of lines above a status line.
class DoorScreen {
 public:
  DoorScreen(const char* term, bool erases_in_colour)
      : pipe_(term), emulator_(ScreenModel::kRows, ScreenModel::kColumns, erases_in_colour), ansi_(pipe_.model) {
    // The renderer's terminal is curses' current one.
    last_cell_drawn_ = tigetflag("am") != 1 || tigetflag("xenl") == 1;
    model().WriteAt(24, 1, 0x1F, std::string(80, ' '));
    model().WriteAt(24, 2, 0x1F, "Demo Caller               Kyran Stars               Time left: 59");
    model().WriteAt(25, 1, 0x70, std::string(79, ' '));
    model().SetWindow(1, 1, ScreenModel::kColumns, kWindowBottom);
    PrintLines(kWindowBottom - 1);
    Frame();
    emulator_.TakeRowsWritten();
    emulator_.TakeRowsMoved();
  }
  ScreenModel& model() { return pipe_.model; }
  // Lines of text as a door lists them, each in a colour of its own.
  void PrintLines(int count) {
    static const char* const colours[] = {"1;33", "0;36", "1;37;44", "0", "1;32"};
    for (int i = 0; i < count; ++i, ++printed_) {
      ansi_.Feed(std::string("\x1b[") + colours[printed_ % 5] + "mTurn " + std::to_string(printed_) +
                 ": orders received from empire " + std::to_string(printed_ % 11) + "\x1b[K\x1b[0m\r\n");
    }
  }
  // What the renderer sent for the changes since the last frame.
  std::string Frame() {
    pipe_.renderer().Refresh();
    const std::string bytes = pipe_.Drain();
    emulator_.Feed(bytes);
    return bytes;
  }
  // A frame the terminal is not reading yet.
  void FrameUnread() { pipe_.renderer().Refresh(); }
  // Reads what the terminal was sent until frames bring nothing more.
  void CatchUp() {
    for (std::string bytes = pipe_.Drain(); !bytes.empty(); bytes = pipe_.Drain()) {
      emulator_.Feed(bytes);
      pipe_.renderer().Refresh();
    }
  }
  PipeTerminal& pipe() { return pipe_; }
  std::string Differences() {
    return ky::Differences(emulator_, model(), pipe_.renderer().Depth(), last_cell_drawn_);
  }
  std::set<int> RowsWritten() { return emulator_.TakeRowsWritten(); }
  std::set<int> RowsMoved() { return emulator_.TakeRowsMoved(); }

 private:
  PipeTerminal pipe_;
  TerminalEmulator emulator_;
  AnsiInterpreter ansi_;
  int printed_ = 0;
  bool last_cell_drawn_ = true;
};

TEST(RendererScroll, TheTerminalScrollsAndShowsTheModel) {
  struct Case {
    const char* name;
    const char* term;
    bool erases_in_colour;
    std::function<void(DoorScreen&)> change;
    bool scrolls;             // the terminal scrolls rather than getting the rows again
    bool status_line_moves;  // for a moment (deleted and inserted lines)
    size_t most_bytes;       // the frame's size at most (the window's rows again: over 1000)
    std::set<int> status_rows_written;
  };
  const Case cases[] = {
      {"one line", "xterm", true, [](DoorScreen& s) { s.PrintLines(1); }, true, false, 160, {}},
      {"three lines", "xterm", true, [](DoorScreen& s) { s.PrintLines(3); }, true, false, 300, {}},
      {"while the status line changes", "xterm", true,
       [](DoorScreen& s) {
         s.PrintLines(2);
         s.model().WriteAt(24, 69, 0x1F, "58");
       },
       true, false, 260, {24}},
      {"a terminal that fills new lines with its own colours", "screen", false, [](DoorScreen& s) { s.PrintLines(2); },
       true, false, 300, {}},
      {"a terminal without csr deletes and inserts lines", "ansi", false, [](DoorScreen& s) { s.PrintLines(2); },
       true, true, 300, {}},
      {"a terminal without csr, il and dl gets the rows again", "vt52", false, [](DoorScreen& s) { s.PrintLines(1); },
       false, false, 2000, {}},
      {"more lines than the window holds", "xterm", true, [](DoorScreen& s) { s.PrintLines(30); }, false, false, 1500, {}},
  };
  for (const Case& c : cases) {
    DoorScreen screen(c.term, c.erases_in_colour);
    ASSERT_EQ(screen.Differences(), "") << c.name << ": the first frame";
    c.change(screen);
    const std::string frame = screen.Frame();
    EXPECT_EQ(screen.Differences(), "") << c.name;
    const std::set<int> moved = screen.RowsMoved();
    EXPECT_EQ(!moved.empty(), c.scrolls) << c.name;
    EXPECT_EQ(moved.contains(24) || moved.contains(25), c.status_line_moves) << c.name;
    EXPECT_LE(frame.size(), c.most_bytes) << c.name;
    std::set<int> status_rows;
    for (int row : screen.RowsWritten()) {
      if (row > kWindowBottom) status_rows.insert(row);
    }
    EXPECT_EQ(status_rows, c.status_rows_written) << c.name;
  }
}

TEST(RendererScroll, ScrollingEveryFrameStaysTrueToTheModel) {
  for (const char* term : {"xterm", "xterm-256color", "screen", "ansi", "vt52"}) {
    const bool erases_in_colour = std::string(term).starts_with("xterm");
    DoorScreen screen(term, erases_in_colour);
    for (int frame = 0; frame < 40; ++frame) {
      screen.PrintLines(frame % 4);
      if (frame % 7 == 0) screen.model().WriteAt(24, 2, 0x1F, "Frame " + std::to_string(frame));
      screen.Frame();
      ASSERT_EQ(screen.Differences(), "") << term << " frame " << frame;
    }
  }
}

TEST(RendererScroll, ATerminalNobodyReadsHoldsNothingUpAndCatchesUpWhole) {
  DoorScreen screen("xterm", true);
  screen.pipe().LimitOutput(4096);
  // Far more than the pipe holds: every Refresh returns at once all the same.
  for (int frame = 0; frame < 60; ++frame) {
    screen.PrintLines(23);
    screen.model().WriteAt(24, 2, 0x1F, "Frame " + std::to_string(frame));
    screen.FrameUnread();
  }
  EXPECT_NE(screen.Differences(), "");
  screen.CatchUp();
  EXPECT_EQ(screen.Differences(), "");
}

TEST(RendererScroll, ClosingOnATerminalNobodyReadsNeverWaits) {
  // The door ends while the sysop's terminal holds what it was sent, full or
  // with only a little room: curses' own last writes must not wait for it.
  for (const int room : {0, 24}) {
    DoorScreen screen("xterm", true);
    screen.pipe().LimitOutput(4096);
    screen.PrintLines(23);
    screen.FrameUnread();
    screen.CatchUp();
    screen.pipe().Refill(room);
    screen.pipe().renderer().Close();
    EXPECT_FALSE(screen.pipe().renderer().Active()) << room;
  }
}

}  // namespace
}  // namespace ky
