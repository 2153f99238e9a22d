#include "door/empire_table.h"

#include <gtest/gtest.h>

#include "registry/faction_names.h"

namespace ky {
namespace {

TEST(EmpireTable, RowsLineUpTheNumbersOnTheRight) {
  EXPECT_EQ(EmpireRow(1, "Ann"), "   \x1b[37m1   \x1b[32m" + std::string(FactionName(1)) +
                                      "\x1b[03C\x1b[35m     Ann\x1b[31m   ");
  EXPECT_EQ(EmpireRow(9, "x").substr(0, 4), "   \x1b");
  EXPECT_EQ(EmpireRow(10, "x").substr(0, 10), "  \x1b[37m10 ");
  EXPECT_EQ(EmpireRow(11, "x").substr(0, 10), "  \x1b[37m11 ");
}

TEST(EmpireTable, FramesAndElevenRows) {
  const ScreenText table = EmpireTable(DefaultPlayerNames(), DefaultPlayerOptions(), false);
  ASSERT_EQ(table.size(), 15u);
  EXPECT_EQ(table[0], Text("\x1b[30m\xDA \x1b[0m## \x1b[1;30m\xC2 \x1b[0mEmpire \x1b[1;30m" + std::string(17, '\xC4') +
                           "\xC2 \x1b[0mPlayer"));
  EXPECT_EQ(table[1], Line(" \x1b[1;30m" + std::string(32, '\xC4') + "\xBF"));
  EXPECT_EQ(table[2], Line("\xC0" + std::string(4, '\xC4') + "\xC1" + std::string(25, '\xC4') + "\xC1" +
                           std::string(40, '\xC4') + "\xD9"));
  for (int m = 1; m <= 11; ++m) EXPECT_EQ(table[2 + m], Line(EmpireRow(m, "NO PLAYER YET"))) << m;
  EXPECT_EQ(table[14], Line("\x1b[30m" + std::string(73, '\xC4')));
}

TEST(EmpireTable, RowsShowAliasesUnlessSwitchedOffAndNeverControlBytes) {
  PlayerNameRecord names = DefaultPlayerNames();
  PlayerOptionRecord options = DefaultPlayerOptions();
  names.Names[0] = "Ann Example";
  options.Entries[0].Alias = "Star Queen";
  names.Names[1] = "Bo\x1b[2J\x07";
  options.Entries[2].Alias = "";  // an alias that was emptied is shown empty
  names.Names[2] = "Cy Caller";
  const ScreenText with_aliases = EmpireTable(names, options, false);
  EXPECT_EQ(with_aliases[3].text, EmpireRow(1, "Star Queen"));
  EXPECT_EQ(with_aliases[4].text, EmpireRow(2, "Bo?[2J?"));
  EXPECT_EQ(with_aliases[5].text, EmpireRow(3, ""));
  const ScreenText aliases_off = EmpireTable(names, options, true);
  EXPECT_EQ(aliases_off[3].text, EmpireRow(1, "Ann Example"));
  EXPECT_EQ(aliases_off[5].text, EmpireRow(3, "Cy Caller"));
}

}  // namespace
}  // namespace ky
