#include "door/fixed_screens.h"

#include <gtest/gtest.h>

#include <string>

#include "door/door_texts.h"

namespace ky {
namespace {

bool StartsWithThreeOrSixBlanks(std::string_view line) {
  if (line.substr(0, 7) == "$WHITE$") line.remove_prefix(7);
  if (line == " ") return true;
  const size_t blanks = line.find_first_not_of(' ');
  return (blanks == 3 || blanks == 6) && line.size() < 80;
}

TEST(FixedScreens, HelpPagesHaveTheirShape) {
  const ScreenText page1 = HelpPage1();
  ASSERT_EQ(page1.size(), 22u);
  EXPECT_EQ(page1[0], Line("$CYAN$  "));
  EXPECT_EQ(page1[2], Line(" "));
  EXPECT_EQ(page1[3].text.substr(0, 7), "$WHITE$");
  EXPECT_EQ(page1[12], Line(" "));
  EXPECT_EQ(page1[21], Line(" "));
  const ScreenText page2 = HelpPage2();
  ASSERT_EQ(page2.size(), 23u);
  EXPECT_EQ(page2[0], Line("\x1b[0m $WHITE$"));
  for (size_t blank : {10u, 15u, 22u}) EXPECT_EQ(page2[blank], Line(" ")) << blank;
  for (const auto* page : {&page1, &page2}) {
    for (size_t i = 1; i < page->size(); ++i) {
      if (page == &page1 && i == 1) continue;  // the title
      EXPECT_TRUE(StartsWithThreeOrSixBlanks((*page)[i].text)) << (*page)[i].text;
    }
  }
}

TEST(FixedScreens, IntroBoxIsTwentySevenColumnsInside) {
  const ScreenText intro = IntroScreen();
  ASSERT_EQ(intro.size(), 7u + 6 + 2 + 6 + 2);
  EXPECT_EQ(intro[7].text, "\x1b[39m\x1b[24C\x1b[0;1;34m\xDE\x1b[44m\xDA" + std::string(27, '\xC4') + "\xBF\x1b[40m\xDD");
  EXPECT_EQ(intro[8].text, "\x1b[24C\xDE\x1b[44m\xB3  \x1b[36m" + std::string(kLogoArt[0]) + "   \x1b[34m\xB3\x1b[40m\xDD");
  EXPECT_EQ(intro[11].text, "\x1b[24C\xDE\x1b[44m\xB3   \x1b[33mDoor Interface v1.40    \x1b[34m\xB3\x1b[40m\xDD");
  EXPECT_EQ(intro[14], Line("\x1b[27C\x1b[37m(Press a key to continue)"));
  EXPECT_EQ(intro[21], Text("\x1b[45C" + std::string(kIntroBanner)));
  EXPECT_EQ(intro[22], Text("\x1b[0m\x1b[255D "));
}

TEST(FixedScreens, CreditsEndInAConcealedField) {
  const ScreenText credits = CreditsScreen();
  ASSERT_EQ(credits.size(), 3u + 4 + 3 + 2 + 10 + 2);
  EXPECT_EQ(credits[0].text.substr(0, 9), "\x1b[0;1;31m");
  EXPECT_NE(credits[1].text.find("  Door Interface v1.40"), std::string::npos);
  EXPECT_EQ(credits[2].text.substr(0, 7), "\x1b[0;31m");
  EXPECT_EQ(credits[15], Line(std::string(kCreditOwnLines[0])));
  EXPECT_EQ(credits[18], Line(std::string(kCreditOwnLines[1])));
  EXPECT_EQ(credits[12], Line(std::string(59, ' ')));
  EXPECT_EQ(credits[22], Text(std::string(27, ' ')));
  EXPECT_EQ(credits[23], Text("\x1b[8m          \x1b[10D"));
}

}  // namespace
}  // namespace ky
