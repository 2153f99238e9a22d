#include "doorkit/macros.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

std::string Expanded(std::string text, const MacroValues& values = {"Kyran Board", "Jo Caller", 45},
                     size_t max = kMaxTextLength) {
  ExpandMacros(text, max, values);
  return text;
}

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ExpandMacros, ReplacesEachMacroOfTheTable) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"$RED$Hello$GRAY$", "\x1b[1;31mHello\x1b[0m"},
      {"$GREEN$$YELLOW$$BLUE$$MAGENTA$$CYAN$$WHITE$", "\x1b[1;32m\x1b[1;33m\x1b[1;34m\x1b[1;35m\x1b[1;36m\x1b[1;37m"},
      {"$DRED$$DGREEN$$DYELLO$$DBLUE$$DMAGENTA$$DCYAN$$BLACK$",
       "\x1b[0;31m\x1b[0;32m\x1b[0;33m\x1b[0;34m\x1b[0;35m\x1b[0;36m\x1b[40m"},
      {"@SYSDATE@ @SYSTIME@", "33 33"},
      {"Welcome to @BOARDNAME@, @USER@!", "Welcome to Kyran Board, Jo Caller!"},
      {"@TIMELEFT@ left", "45 left"},
      {"$red$ $RED $ $DYELLOW$ @user@", "$red$ $RED $ $DYELLOW$ @user@"},  // the macro is $DYELLO$
      {"costs $5 @ noon", "costs $5 @ noon"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Expanded(c.in), c.out) << c.in;
}

TEST(ExpandMacros, LaterMacrosReachIntoValuesEarlierOnesDoNot) {
  // The board name brings in @USER@, done later; the caller's $RED$ stays.
  EXPECT_EQ(Expanded("@BOARDNAME@", {"@USER@'s board", "$RED$Jo", 0}), "$RED$Jo's board");
}

TEST(ExpandMacros, ValuesLoseTrailingBlanksAndAreCutTo65) {
  EXPECT_EQ(Expanded("[@USER@]", {"", "Jo   ", 0}), "[Jo]");
  EXPECT_EQ(Expanded("@BOARDNAME@|", {std::string(70, 'b'), "", 0}), std::string(65, 'b') + "|");
}

TEST(ExpandMacros, ReplacesAMacroAtMostTenTimes) {
  EXPECT_EQ(Expanded(Repeat("$RED$", 11)), Repeat("\x1b[1;31m", 10) + "$RED$");
  // Ten times counted per macro, not per text.
  EXPECT_EQ(Expanded(Repeat("@SYSDATE@", 10) + Repeat("@SYSTIME@", 10)), Repeat("33", 20));
  // A value holding its own name is found again from the start: ten rounds.
  EXPECT_EQ(Expanded("@USER@", {"", "x@USER@", 0}), "xxxxxxxxxx@USER@");
}

TEST(ExpandMacros, CutsTheResultToTheMaximum) {
  EXPECT_EQ(Expanded("ab$RED$cd", {}, 6), "ab\x1b[1;");
  // The cut loses a macro that no longer fits whole; later ones see the rest.
  EXPECT_EQ(Expanded(std::string(250, '.') + "$RED$@USER@"), std::string(250, '.') + "\x1b[1;3");
}

TEST(ExpandMacros, TimeLeftForms) {
  struct {
    int16_t minutes;
    const char* out;
  } cases[] = {{5, "05"}, {0, "00"}, {120, "120"}, {-2, "-2"}, {-870, "-870"}};
  for (const auto& c : cases) EXPECT_EQ(Expanded("@TIMELEFT@", {"", "", c.minutes}), c.out);
}

TEST(MayHoldMacros, OnlyDollarAndAtCount) {
  EXPECT_FALSE(MayHoldMacros("plain text"));
  EXPECT_TRUE(MayHoldMacros("a$"));
  EXPECT_TRUE(MayHoldMacros("@"));
}

}  // namespace
}  // namespace ky
