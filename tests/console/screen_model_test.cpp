#include "platform/console/screen_model.h"

#include <gtest/gtest.h>

#include <string>

namespace ky {
namespace {

// The screen as the door uses it: main window rows 1 to 23.
class MainWindow : public ::testing::Test {
 protected:
  MainWindow() { screen.SetWindow(1, 1, 80, 23); }
  void Print(std::string_view text) {
    for (unsigned char ch : text) screen.Put(ch);
  }
  ScreenModel screen;
};

TEST_F(MainWindow, StartsBlankGreyOnBlackWithTheCursorHome) {
  EXPECT_EQ(screen.Dump(1, 2), "\n\n");
  EXPECT_EQ(screen.DumpAttributes(25, 25), "07*80\n");
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 1);
  EXPECT_TRUE(screen.CursorVisible());
}

TEST_F(MainWindow, PutWritesInTheCurrentColoursAndWrapsAtTheRightEdge) {
  screen.SetAttribute(0x1E);
  screen.GotoXY(79, 1);
  Print("abc");
  EXPECT_EQ(screen.Dump(1, 2), std::string(78, ' ') + "ab\nc\n");
  EXPECT_EQ(screen.DumpAttributes(1, 2), "07*78 1E*2\n1E*1 07*79\n");
  EXPECT_EQ(screen.WhereX(), 2);
  EXPECT_EQ(screen.WhereY(), 2);
}

TEST_F(MainWindow, ScrollingStaysInsideTheWindowAndLeavesTheStatusRowsAlone) {
  screen.WriteAt(24, 1, 0x4E, "status 24");
  screen.WriteAt(25, 1, 0x70, "status 25");
  for (int line = 1; line <= 30; ++line) {
    Print("line " + std::to_string(line));
    screen.CarriageReturn();
    screen.LineFeed();
  }
  EXPECT_EQ(screen.Dump(1, 1), "line 9\n");
  EXPECT_EQ(screen.Dump(22, 25), "line 30\n\nstatus 24\nstatus 25\n");
  EXPECT_EQ(screen.DumpAttributes(24, 25), "4E*9 07*71\n70*9 07*71\n");
  EXPECT_EQ(screen.WhereY(), 23);
}

TEST_F(MainWindow, WrapAtTheBottomRightScrollsAtOnce) {
  screen.GotoXY(80, 23);
  Print("x");
  EXPECT_EQ(screen.Dump(22, 23), std::string(79, ' ') + "x\n\n");
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 23);
}

TEST_F(MainWindow, ScrollFillsTheNewLineWithTheCurrentColours) {
  screen.SetAttribute(0x17);
  screen.ScrollUp();
  EXPECT_EQ(screen.DumpAttributes(23, 24), "17*80\n07*80\n");
}

TEST(ScreenModel, SmallWindowScrollsOnlyItsOwnRectangle) {
  ScreenModel screen;
  for (int row = 1; row <= 5; ++row) screen.WriteAt(row, 1, 0x07, std::string(10, static_cast<char>('@' + row)));
  screen.SetWindow(3, 2, 6, 4);
  screen.SetAttribute(0x20);
  screen.ScrollUp();
  EXPECT_EQ(screen.Dump(1, 5), "AAAAAAAAAA\nBBCCCCBBBB\nCCDDDDCCCC\nDD    DDDD\nEEEEEEEEEE\n");
  EXPECT_EQ(screen.DumpAttributes(4, 4), "07*2 20*4 07*74\n");
}

TEST(ScreenModel, GotoIsRelativeToTheWindowAndClamped) {
  ScreenModel screen;
  screen.SetWindow(11, 5, 20, 8);
  struct {
    int col, row, abs_col, abs_row;
  } const cases[] = {{1, 1, 11, 5}, {10, 4, 20, 8}, {0, 0, 11, 5}, {50, 50, 20, 8}, {-3, 2, 11, 6}};
  for (const auto& c : cases) {
    screen.GotoXY(c.col, c.row);
    EXPECT_EQ(screen.CursorColumn(), c.abs_col) << c.col << "," << c.row;
    EXPECT_EQ(screen.CursorRow(), c.abs_row) << c.col << "," << c.row;
  }
  screen.MoveCursor(-100, -100);
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 1);
}

TEST(ScreenModel, InvalidWindowIsIgnoredAndAValidOneHomesTheCursor) {
  ScreenModel screen;
  screen.SetWindow(1, 1, 80, 23);
  screen.GotoXY(5, 5);
  for (const ScreenRect& bad : {ScreenRect{0, 1, 80, 23}, ScreenRect{1, 1, 81, 23}, ScreenRect{1, 24, 80, 23},
                                ScreenRect{1, 1, 80, 26}, ScreenRect{10, 1, 9, 23}}) {
    screen.SetWindow(bad.left, bad.top, bad.right, bad.bottom);
    EXPECT_EQ(screen.Window(), (ScreenRect{1, 1, 80, 23}));
  }
  EXPECT_EQ(screen.WhereX(), 5);
  screen.SetWindow(1, 24, 80, 25);
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(ScreenModel, EraseVariantsUseTheCurrentColoursAndKeepTheCursor) {
  struct Case {
    const char* name;
    void (ScreenModel::*erase)();
    const char* rows;
  };
  const Case cases[] = {
      {"to end of line", &ScreenModel::ClearToEol, "abcde\nab\nabcde\n"},
      {"line to cursor", &ScreenModel::ClearLineToCursor, "abcde\n   de\nabcde\n"},
      {"whole line", &ScreenModel::ClearLine, "abcde\n\nabcde\n"},
      {"window to end", &ScreenModel::ClearWindowToEnd, "abcde\nab\n\n"},
      {"window to cursor", &ScreenModel::ClearWindowToCursor, "\n   de\nabcde\n"},
  };
  for (const Case& c : cases) {
    ScreenModel screen;
    for (int row = 1; row <= 3; ++row) screen.WriteAt(row, 1, 0x07, "abcde");
    screen.SetWindow(1, 1, 80, 3);
    screen.GotoXY(3, 2);
    screen.SetAttribute(0x40);
    (screen.*c.erase)();
    EXPECT_EQ(screen.Dump(1, 3), c.rows) << c.name;
    EXPECT_EQ(screen.At(2, 3).attr, 0x40) << c.name;
    EXPECT_EQ(screen.WhereX(), 3) << c.name;
    EXPECT_EQ(screen.WhereY(), 2) << c.name;
  }
}

TEST_F(MainWindow, ClearWindowBlanksOnlyTheWindowAndHomes) {
  screen.WriteAt(24, 1, 0x4E, "status");
  Print("text");
  screen.SetAttribute(0x1F);
  screen.ClearWindow();
  EXPECT_EQ(screen.Dump(1, 24), std::string(23, '\n') + "status\n");
  EXPECT_EQ(screen.DumpAttributes(23, 23), "1F*80\n");
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 1);
}

TEST_F(MainWindow, WriteAtNeitherMovesTheCursorNorScrolls) {
  screen.GotoXY(7, 9);
  screen.WriteAt(23, 75, 0x1E, "0123456789");  // cut at column 80, no wrap
  screen.WriteAt(3, -1, 0x1E, "xyz");          // starts off the left edge
  screen.WriteAt(26, 1, 0x1E, "nowhere");
  EXPECT_EQ(screen.Dump(23, 24), std::string(74, ' ') + "012345\n\n");
  EXPECT_EQ(screen.Dump(3, 3), "z\n");
  EXPECT_EQ(screen.DumpAttributes(23, 23), "07*74 1E*6\n");
  EXPECT_EQ(screen.WhereX(), 7);
  EXPECT_EQ(screen.WhereY(), 9);
}

TEST(ScreenModel, RestoreRectPutsBackCellsAndColoursExactly) {
  ScreenModel screen;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      screen.WriteAt(row, col, static_cast<uint8_t>(row * 7 + col), std::string(1, static_cast<char>(row + col)));
    }
  }
  const std::string text = screen.Dump();
  const std::string colours = screen.DumpAttributes();
  const SavedRect saved = screen.SaveRect({10, 3, 69, 21});
  EXPECT_EQ(saved.cells.size(), 60u * 19u);
  for (int row = 3; row <= 21; ++row) screen.WriteAt(row, 10, 0x1F, std::string(60, '\xcd'));
  ASSERT_NE(screen.Dump(), text);
  screen.RestoreRect(saved);
  EXPECT_EQ(screen.Dump(), text);
  EXPECT_EQ(screen.DumpAttributes(), colours);
}

TEST(ScreenModel, SaveRectClipsToTheScreen) {
  ScreenModel screen;
  screen.WriteAt(25, 80, 0x4F, "x");
  const SavedRect saved = screen.SaveRect({79, 24, 90, 30});
  EXPECT_EQ(saved.area, (ScreenRect{79, 24, 80, 25}));
  EXPECT_EQ(saved.cells.size(), 4u);
  screen.WriteAt(25, 80, 0x07, " ");
  screen.RestoreRect(saved);
  EXPECT_EQ(screen.At(25, 80), (ScreenCell{'x', 0x4F}));
}

TEST_F(MainWindow, GenerationMovesOnEveryVisibleChangeOnly) {
  uint64_t last = screen.Generation();
  auto changed = [&] {
    const bool moved = screen.Generation() != last;
    last = screen.Generation();
    return moved;
  };
  screen.SetAttribute(0x1F);
  EXPECT_FALSE(changed());  // colours alone show nothing yet
  screen.Put('a');
  EXPECT_TRUE(changed());
  screen.GotoXY(5, 5);
  EXPECT_TRUE(changed());
  screen.SetCursorVisible(false);
  EXPECT_TRUE(changed());
  screen.SetCursorVisible(false);
  EXPECT_FALSE(changed());
  screen.WriteAt(24, 1, 0x70, "x");
  EXPECT_TRUE(changed());
}

}  // namespace
}  // namespace ky
