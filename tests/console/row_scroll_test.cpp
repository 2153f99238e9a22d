#include "platform/console/row_scroll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ky {
namespace {

// One letter a row: rows with the same letter are the same row.
std::vector<uint64_t> Rows(const std::string& letters) { return {letters.begin(), letters.end()}; }

TEST(FindRowScroll, TheBlockThatMovedUp) {
  struct Case {
    const char* was;
    const char* now;
    std::optional<RowScroll> scroll;
  } const cases[] = {
      {"abcde", "abcde", std::nullopt},             // nothing changed
      {"abcde", "abXde", std::nullopt},             // one row rewritten in place
      {"abcde", "bcdeX", RowScroll{0, 4, 1}},       // the whole screen, one line
      {"abcdeST", "cdeXYST", RowScroll{0, 4, 2}},   // a window above a status line
      {"abcdST", "bcdxST", RowScroll{0, 3, 1}},     // the new line already written
      {"TabcdS", "TbcdeS", RowScroll{1, 4, 1}},     // a window between fixed rows
      {"abcdefgh", "defghXYZ", RowScroll{0, 7, 3}},  // the shift that puts the most rows back
      {"abcd", "bbcd", std::nullopt},               // would push out a row that is right
      {"    ", "    ", std::nullopt},               // blank rows: nothing to gain
      {"ab  ", "b   ", RowScroll{0, 3, 1}},         // the blank rows below come along
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindRowScroll(Rows(c.was), Rows(c.now)), c.scroll) << c.was << " -> " << c.now;
  }
}

TEST(RowKey, TellsRowsApartByGlyphAndColour) {
  ScreenCell row[3] = {{'a', 0x07}, {'b', 0x07}, {'c', 0x07}};
  const uint64_t key = RowKey(row, 3);
  EXPECT_EQ(RowKey(row, 3), key);
  row[2].attr = 0x1F;
  EXPECT_NE(RowKey(row, 3), key);
  row[2] = {'d', 0x07};
  EXPECT_NE(RowKey(row, 3), key);
}

}  // namespace
}  // namespace ky
