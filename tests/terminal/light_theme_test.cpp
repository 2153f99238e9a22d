// The door's screens as a caller's UTF-8 terminal with a light theme shows
// them: its own colours (-1 here) are dark text on white, so a cell left in
// them is a white patch among black ones, and light text on it vanishes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/door.h"
#include "door/fixed_screens.h"
#include "door/listing_commands.h"
#include "door/menu.h"
#include "doorkit/kit_fixture.h"
#include "doorkit/output.h"
#include "fakes/scratch_dir.h"
#include "registry/registry_files.h"
#include "terminal/terminal_emulator.h"

namespace ky {
namespace {

constexpr int kRows = 24;
constexpr int kColumns = 80;
constexpr short kTerminalsOwn = CellStyle{}.background;
constexpr short kBlack = 0;
constexpr short kLightGrey = 7;

class LightThemeTest : public testing::KitTest {
 protected:
  LightThemeTest() {
    Remote();
    kit.caller_text.SetCharset(CallerCharset::kUtf8);
  }

  // The screen after what the door sent since the last look.
  const TerminalEmulator& Shown() {
    terminal.Feed(port.Sent());
    port.ClearSent();
    return terminal;
  }

  // Cells in the terminal's own colours: a background anywhere (every
  // screen starts with a clear, so the door drew every cell), a foreground
  // where there is a glyph.
  std::vector<std::string> CellsInOwnColours() {
    const TerminalEmulator& shown = Shown();
    std::vector<std::string> cells;
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kColumns; ++col) {
        const TerminalEmulator::Cell& cell = shown.At(row, col);
        const bool own = cell.style.background == kTerminalsOwn ||
                         (cell.glyph != U' ' && cell.style.foreground == kTerminalsOwn);
        if (own) cells.push_back(std::to_string(row) + "," + std::to_string(col));
      }
    }
    return cells;
  }

  testing::ScratchDir dir{true};
  Door door{kit, {}};
  TerminalEmulator terminal{kRows, kColumns, true};
};

TEST_F(LightThemeTest, EveryScreenIsDrawnInThePcsColours) {
  struct {
    const char* name;
    ScreenText (*screen)();
  } const screens[] = {
      {"opening", IntroScreen}, {"menu", MenuBox}, {"credits", CreditsScreen},
      {"help 1", HelpPage1},    {"help 2", HelpPage2},
  };
  for (const auto& s : screens) {
    ClearScreen(kit);
    Send(kit, s.screen());
    SendText(kit, kMenuPrompt);
    EXPECT_EQ(CellsInOwnColours(), std::vector<std::string>{}) << s.name;
  }
}

TEST_F(LightThemeTest, TheGameListShowsTheEmpireNumbers) {
  EnsureAndReadGame(1, [] {});  // as the welcome scan leaves the board
  ClearScreen(kit);
  port.Feed("q\r");
  ListGames(door);
  EXPECT_EQ(CellsInOwnColours(), std::vector<std::string>{});
  // The numbers 1 to 11 down the table, light grey on black.
  int numbers = 0;
  for (int row = 1; row <= kRows; ++row) {
    const TerminalEmulator::Cell& units = terminal.At(row, 4);
    const bool number_row = units.glyph >= U'0' && units.glyph <= U'9' && terminal.At(row, 5).glyph == U' ';
    if (!number_row) continue;
    ++numbers;
    EXPECT_EQ(units.style.foreground, kLightGrey) << row;
    EXPECT_EQ(units.style.background, kBlack) << row;
  }
  EXPECT_EQ(numbers, 11);
}

// The resets within the door's sequences: whatever follows a reset, the
// background stays black and the text light grey unless set otherwise.
TEST_F(LightThemeTest, ResetsOfEveryFormKeepThePcsColours) {
  struct {
    const char* text;
    short foreground;
    short background;
  } const cases[] = {
      {"$GRAY$x", kLightGrey, kBlack},
      {"\x1b[mx", kLightGrey, kBlack},
      {"\x1b[44m\x1b[0;1;33mx", 3, kBlack},
      {"\x1b[44m\x1b[;33mx", 3, kBlack},
      {"\x1b[32;44m\x1b[0;41mx", kLightGrey, 1},
      {"\x1b[32;44m\x1b[39;49mx", kLightGrey, kBlack},
      {"$BLACK$\x1b[1;34mx", 4, kBlack},
  };
  for (const auto& c : cases) {
    ClearScreen(kit);
    SendText(kit, c.text);
    const TerminalEmulator& shown = Shown();
    EXPECT_EQ(shown.At(1, 1).glyph, U'x') << c.text;
    EXPECT_EQ(shown.At(1, 1).style.foreground, c.foreground) << c.text;
    EXPECT_EQ(shown.At(1, 1).style.background, c.background) << c.text;
  }
}

}  // namespace
}  // namespace ky
