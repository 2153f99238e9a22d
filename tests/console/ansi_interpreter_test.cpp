#include "platform/console/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <string>

namespace ky {
namespace {

using namespace std::string_view_literals;

// The door's layout: output in the main window, rows 1 to 23, and a status
// line in rows 24 and 25 that the interpreter must never touch.
class Interpreter : public ::testing::Test {
 protected:
  Interpreter() {
    screen.WriteAt(24, 1, 0x4E, "status line 24");
    screen.WriteAt(25, 1, 0x70, "status line 25");
    screen.SetWindow(1, 1, 80, 23);
  }
  void ExpectStatusRowsUntouched() {
    EXPECT_EQ(screen.Dump(24, 25), "status line 24\nstatus line 25\n");
    EXPECT_EQ(screen.DumpAttributes(24, 25), "4E*14 07*66\n70*14 07*66\n");
  }
  ScreenModel screen;
  int bells = 0;
  AnsiInterpreter ansi{screen, [this] { ++bells; }};
};

TEST_F(Interpreter, SgrCombinationsGiveTheirPcAttributes) {
  struct {
    const char* bytes;
    uint8_t attr;
  } const cases[] = {
      {"", 0x07},
      {"\x1b[1;31m", 0x0C},           // bright red
      {"\x1b[0;32m", 0x02},           // green
      {"\x1b[1;33;44m", 0x1E},        // yellow on blue
      {"\x1b[1;37m\x1b[40m", 0x0F},   // black background keeps the foreground
      {"\x1b[4;36m", 0x0B},           // underline shows as bright
      {"\x1b[5;35m", 0x85},           // blink
      {"\x1b[7m", 0x70},              // reverse
      {"\x1b[1;7m", 0x78},            // reverse keeps bright on the foreground
      {"\x1b[33;41m\x1b[7m", 0x64},   // reverse swaps the colours
      {"\x1b[7m\x1b[27m", 0x07},      // reverse off
      {"\x1b[34;43;8m", 0x66},        // concealed: foreground = background
      {"\x1b[1;31;39;49;22m", 0x0C},  // codes outside the subset are ignored
      {"\x1b[1;31m\x1b[m", 0x07},     // empty SGR resets
      {"\x1b[1;31m\x1b[;32m", 0x02},  // an empty parameter is 0
      {"\x1b[5;1;34;47;0m", 0x07},
  };
  for (const auto& c : cases) {
    ScreenModel fresh;
    AnsiInterpreter interpreter(fresh);
    interpreter.Feed(c.bytes);
    interpreter.Feed("x");
    EXPECT_EQ(fresh.Attribute(), c.attr) << c.bytes;
    EXPECT_EQ(fresh.At(1, 1), (ScreenCell{'x', c.attr})) << c.bytes;
  }
}

TEST_F(Interpreter, SgrStartsFromColoursSetOnTheModelDirectly) {
  ansi.Feed("\x1b[7m");
  screen.SetAttribute(0x4E);  // yellow on red, as a status line sets it
  ansi.Feed("\x1b[34m");
  EXPECT_EQ(screen.Attribute(), 0x49);
}

TEST_F(Interpreter, CursorMovesStopAtTheWindowEdges) {
  struct {
    const char* bytes;
    int x, y;
  } const cases[] = {
      {"\x1b[5A", 10, 5},     {"\x1b[20A", 10, 1},    {"\x1b[A", 10, 9},      {"\x1b[0A", 10, 9},
      {"\x1b[100B", 10, 23},  {"\x1b[2B", 10, 12},    {"\x1b[100C", 80, 10},  {"\x1b[3C", 13, 10},
      {"\x1b[100D", 1, 10},   {"\x1b[D", 9, 10},      {"\x1b[5;7H", 7, 5},    {"\x1b[H", 1, 1},
      {"\x1b[30;90f", 80, 23}, {"\x1b[;5H", 5, 1},   {"\x1b[0;0H", 1, 1},    {"\x08", 9, 10},
      {"\r", 1, 10},          {"\n", 10, 11},         {"\t", 17, 10},         {"\x1b[75C\t", 80, 10},
  };
  for (const auto& c : cases) {
    screen.GotoXY(10, 10);
    ansi.Feed(c.bytes);
    EXPECT_EQ(screen.WhereX(), c.x) << c.bytes;
    EXPECT_EQ(screen.WhereY(), c.y) << c.bytes;
  }
  ExpectStatusRowsUntouched();
}

TEST_F(Interpreter, CursorPositionIsRelativeToTheWindow) {
  screen.SetWindow(11, 5, 30, 10);
  ansi.Feed("\x1b[2;3HA");
  EXPECT_EQ(screen.At(6, 13).ch, 'A');
  ansi.Feed("\x1b[99;99HB");  // the window's last cell: printing there scrolls it
  EXPECT_EQ(screen.At(9, 30).ch, 'B');
  EXPECT_EQ(screen.At(5, 13).ch, 'A');
  EXPECT_EQ(screen.Dump(11, 11), "\n");
}

TEST_F(Interpreter, SaveAndRestoreCursor) {
  ansi.Feed("\x1b[5;6H\x1b[s\x1b[10;10Hx\x1b[u");
  EXPECT_EQ(screen.WhereX(), 6);
  EXPECT_EQ(screen.WhereY(), 5);
  ansi.Feed("\x1b" "7\x1b[20;20H\x1b" "8");
  EXPECT_EQ(screen.WhereX(), 6);
  EXPECT_EQ(screen.WhereY(), 5);
}

TEST_F(Interpreter, EraseVariants) {
  struct {
    const char* bytes;
    const char* rows;
    int x, y;
  } const cases[] = {
      {"\x1b[K", "abcde\nab\nabcde\n", 3, 2},
      {"\x1b[0K", "abcde\nab\nabcde\n", 3, 2},
      {"\x1b[1K", "abcde\n   de\nabcde\n", 3, 2},
      {"\x1b[2K", "abcde\n\nabcde\n", 3, 2},
      {"\x1b[J", "abcde\nab\n\n", 3, 2},
      {"\x1b[1J", "\n   de\nabcde\n", 3, 2},
      {"\x1b[2J", "\n\n\n", 1, 1},
      {"\x0c", "\n\n\n", 1, 1},
      {"\x1b[3J", "abcde\nabcde\nabcde\n", 3, 2},  // not in the subset: ignored
  };
  for (const auto& c : cases) {
    ansi.Feed("\x1b[2J\x1b[0mabcde\r\nabcde\r\nabcde\x1b[2;3H\x1b[44m");
    ansi.Feed(c.bytes);
    EXPECT_EQ(screen.Dump(1, 3), c.rows) << c.bytes;
    EXPECT_EQ(screen.WhereX(), c.x) << c.bytes;
    EXPECT_EQ(screen.WhereY(), c.y) << c.bytes;
    ExpectStatusRowsUntouched();
  }
  ansi.Feed("\x1b[2J");
  EXPECT_EQ(screen.DumpAttributes(1, 1), "17*80\n");  // cleared in the current colours
}

TEST_F(Interpreter, ScrollingKeepsToRowsOneToTwentyThree) {
  for (int line = 1; line <= 40; ++line) ansi.Feed("\x1b[1;3" + std::to_string(line % 8) + "mline " + std::to_string(line) + "\r\n");
  EXPECT_EQ(screen.Dump(1, 1), "line 19\n");
  EXPECT_EQ(screen.Dump(22, 23), "line 40\n\n");
  EXPECT_EQ(screen.WhereY(), 23);
  ExpectStatusRowsUntouched();
}

TEST_F(Interpreter, LongLinesWrapAndScroll) {
  ansi.Feed("\x1b[23;1H" + std::string(85, '#'));
  EXPECT_EQ(screen.Dump(22, 23), std::string(80, '#') + "\n#####\n");
  ExpectStatusRowsUntouched();
}

TEST_F(Interpreter, ControlsBellAndGlyphs) {
  ansi.Feed("a\x07" "b\x00" "c\x18\x01\x7f"sv);
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(screen.Dump(1, 1), "abc\x18\x01\x7f\n");
}

TEST_F(Interpreter, SequenceSplitOverTwoWrites) {
  ansi.Feed("\x1b[1;3");
  ansi.Feed("1mX\x1b");
  ansi.Feed("[0mY");
  EXPECT_EQ(screen.At(1, 1), (ScreenCell{'X', 0x0C}));
  EXPECT_EQ(screen.At(1, 2), (ScreenCell{'Y', 0x07}));
}

TEST_F(Interpreter, UnknownSequencesAreReadToTheirEndAndIgnored) {
  ansi.Feed("\x1b[?25lA\x1b[6nB\x1b]0;title\x07" "C\x1b(BD\x1b[1;2:3mE\x1b[>1;2cF");
  EXPECT_EQ(screen.Dump(1, 1), "ABCDEF\n");
  EXPECT_EQ(screen.DumpAttributes(1, 1), "07*80\n");
}

TEST_F(Interpreter, DrawsAColouredScreen) {
  ansi.Feed("\x1b[2J\x1b[1;37;44m Kyran Stars \x1b[0m\r\n\r\n\x1b[0;36m1\x1b[1;33m) \x1b[0mJoin\x1b[5;20H\x1b[1;31mX");
  EXPECT_EQ(screen.Dump(1, 5), " Kyran Stars\n\n1) Join\n\n                   X\n");
  EXPECT_EQ(screen.DumpAttributes(1, 5), "1F*13 07*67\n07*80\n03*1 0E*2 07*77\n07*80\n07*19 0C*1 07*60\n");
  ExpectStatusRowsUntouched();
}

}  // namespace
}  // namespace ky
