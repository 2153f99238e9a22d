#include "platform/console/terminal_renderer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

#include "terminal/pipe_terminal.h"

// ncurses keeps the block it allocates before a screen exists when newterm
// fails (an unknown terminal type); one per process, not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:new_prescr\n"; }

namespace ky {
namespace {

TEST(TerminalRenderer, UnknownTerminalTypeIsHeadless) {
  PipeTerminal terminal("no-such-terminal-type");
  EXPECT_FALSE(terminal.renderer().Active());
}

TEST(TerminalRenderer, LocalTerminalIsNeverTheCallersLine) {
  EXPECT_FALSE(LocalTerminal(true).has_value());
}

void NoteSignal(int) {}

TEST(TerminalRenderer, CloseLeavesSignalsClaimedSinceOpenAlone) {
  signal(SIGHUP, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  auto terminal = std::make_unique<PipeTerminal>("xterm");
  ASSERT_TRUE(terminal->renderer().Active());
  struct sigaction action {};
  sigaction(SIGTERM, nullptr, &action);
  EXPECT_NE(action.sa_handler, SIG_DFL);  // the renderer's, to give the terminal back
  signal(SIGHUP, NoteSignal);             // as the line layer claims carrier-loss signals
  terminal.reset();
  sigaction(SIGHUP, nullptr, &action);
  EXPECT_EQ(action.sa_handler, NoteSignal);
  sigaction(SIGTERM, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
}

TEST(TerminalRenderer, RefreshWritesOnlyWhatChanged) {
  PipeTerminal terminal("xterm");
  terminal.model.WriteAt(1, 1, 0x1E, "Kyran Stars");
  terminal.model.WriteAt(25, 80, 0x07, "\xdb");
  terminal.renderer().Refresh();
  const std::string first = terminal.Drain();
  EXPECT_NE(first.find("Kyran Stars"), std::string::npos);
  EXPECT_NE(first.find("\xe2\x96\x88"), std::string::npos);  // the full block in UTF-8
  terminal.renderer().Refresh();
  EXPECT_EQ(terminal.Drain(), "");  // nothing changed, nothing written
  terminal.model.WriteAt(12, 40, 0x07, "\x01");
  terminal.renderer().Refresh();
  const std::string second = terminal.Drain();
  EXPECT_NE(second.find("\xe2\x98\xba"), std::string::npos);  // CP437 1 is a smiling face
  EXPECT_LT(second.size(), 40u);
  EXPECT_EQ(second.find("Kyran"), std::string::npos);
}

TEST(TerminalRenderer, CentredOnALargerTerminalAndCutOnASmallerOne) {
  struct Case {
    int rows, columns;
    const char* first_row;  // where row 1, column 1 is drawn
    const char* last_row;   // where row 25 (or the terminal's last) begins
    const char* beyond;     // a row that must not be drawn, or null
    bool last_cell_shown;
  };
  const Case cases[] = {
      {30, 100, "\x1b[3;11H", "\x1b[27;11H", "\x1b[28;", true},
      {20, 60, "\x1b[1;1H", "\x1b[20;1H", "\x1b[21;", false},
  };
  for (const Case& c : cases) {
    PipeTerminal terminal("xterm", c.rows, c.columns);
    terminal.renderer().SetCentred(true);
    terminal.Drain();
    terminal.model.WriteAt(1, 1, 0x07, "A");
    terminal.model.WriteAt(25, 79, 0x07, "Z");
    terminal.renderer().Refresh();
    const std::string drawn = terminal.Drain();
    EXPECT_NE(drawn.find(c.first_row), std::string::npos) << c.rows;
    EXPECT_NE(drawn.find(c.last_row), std::string::npos) << c.rows;
    EXPECT_EQ(drawn.find(c.beyond), std::string::npos) << c.rows;
    EXPECT_EQ(drawn.find('Z') != std::string::npos, c.last_cell_shown) << c.rows;
  }
}

}  // namespace
}  // namespace ky
