/*
 * Table-driven checks of the text helpers: trimming, making control bytes visible, wrapping at
 * blanks, reading on/off settings and converting short numbers to and from text. Each test runs
 * one helper over rows of input and expected output, and streams the input on failure. Bytes 0x80
 * and up count as characters throughout, never as blanks or controls.
 */
#include "platform/text/text_helpers.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(TrimRight, RemovesBlanksAndControls) {
  struct {
    // Strings rather than pointers so a case can hold a NUL; that case passes length 4 explicitly,
    // because the literal alone would end at the NUL.
    std::string in, out;
  } cases[] = {
      {"abc  ", "abc"}, {"     ", ""}, {"", ""}, {"a b\t", "a b"}, {std::string("x\0\r\n", 4), "x"}, {" a", " a"},
      {"a\xFF", "a\xFF"},  // high bytes are characters, not blanks
  };
  for (const auto& c : cases) {
    // TrimRight edits its argument in place, so each case trims a copy of the const input.
    std::string text = c.in;
    TrimRight(text);
    EXPECT_EQ(text, c.out);
  }
}

TEST(ShownText, ControlBytesBecomeQuestionMarksOthersStay) {
  struct {
    std::string in, out;
  } cases[] = {
      {"Bo\x1b[2J\r\n\x7f\x01", "Bo?[2J????"},
      {std::string("a\0b", 3), "a?b"},
      {"\x1f \x20", "? \x20"},
      {"Ren\xE9 \xFE\x80\xFF", "Ren\xE9 \xFE\x80\xFF"},  // code page 437 characters
      {"J\xC3\xBCrgen", "J\xC3\xBCrgen"},                      // UTF-8 sequences
      {"", ""},
  };
  // Each byte below 0x20, and 0x7f, becomes one '?', so the length never changes; the blank 0x20
  // stays as it is.
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.in), c.out) << c.in;
}

TEST(WrappedAtBlanks, BreaksAtTheLastBlankThatFitsAndKeepsTheIndent) {
  struct {
    const char* text;
    size_t width;
    const char* wrapped;
  } cases[] = {
      {"short enough", 12, "short enough"},
      {"short enough", 11, "short\r\nenough"},
      {" one two three", 8, " one two\r\n three"},
      {"  one  two three", 9, "  one\r\n  two\r\n  three"},  // blanks at a break go
      {"unbreakable word", 5, "unbreakable\r\nword"},         // too long: stays whole
      {"   deep   ", 2, "   deep   "},                        // the indent alone is wider
      {"a b c d", 3, "a b\r\nc d"},
      {"", 0, ""},
  };
  // Traced: "  one  two three" in 9 cannot keep "  one  two" (10 wide), so it breaks after "one",
  // drops the blanks there and starts "  two" with the same two-blank indent.
  for (const auto& c : cases) EXPECT_EQ(WrappedAtBlanks(c.text, c.width), c.wrapped) << c.text << " in " << c.width;
}

TEST(OnOffSetting, OnlyOnAndOffAsWrittenDecide) {
  EXPECT_EQ(OnOffSetting("on"), true);
  EXPECT_EQ(OnOffSetting("off"), false);
  for (const char* other : {static_cast<const char*>(nullptr), "", "ON", "yes", "1", "on "}) {
    EXPECT_EQ(OnOffSetting(other), std::nullopt) << (other != nullptr ? other : "unset");
  }
}

TEST(TwoDigits, PadsOnlySingleCharacters) {
  struct {
    int16_t n;
    const char* text;
  } cases[] = {{0, "00"}, {9, "09"}, {-5, "-5"}, {10, "10"}, {120, "120"}, {-32768, "-32768"}};
  for (const auto& c : cases) EXPECT_EQ(TwoDigits(c.n), c.text);
}

TEST(DigitsToInt, KeepsDigitsOnlyAndLow16Bits) {
  struct {
    std::string text;
    int16_t value;
  } cases[] = {
      {"", 0},          {"abc", 0},           {"1 2 3", 123},          {"-5", 5},
      {"42x", 42},      {"65535", -1},        {"65536", 0},            {"70000", 70000 - 65536},
      {"32768", -32768}, {"2147483647", -1},  {"2147483648", 0},       {"99999999999", 0},
      {"0007", 7},
  };
  // Digits are gathered wherever they stand, so the minus sign is dropped; the low 16 bits are
  // kept, so 70000 leaves 4464 and 65535 reads as -1, while values past 2147483647 give 0.
  for (const auto& c : cases) EXPECT_EQ(DigitsToInt(c.text), c.value) << c.text;
}

TEST(DigitsValue, TheNumberAsTypedUpTo32Bits) {
  struct {
    std::string text;
    int32_t value;
  } cases[] = {
      {"", 0},          {"x", 0},             {"1 2 3", 123},           {"-5", 5},
      {"32767", 32767}, {"32768", 32768},     {"65537", 65537},         {"999999", 999999},
      {"2147483647", 2147483647},             {"2147483648", 0},        {"0012", 12},
  };
  // The same gathering, kept whole up to 2147483647; one more gives 0.
  for (const auto& c : cases) EXPECT_EQ(DigitsValue(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace ky
