#include "platform/console/cp437.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(Cp437, GlyphsOfThePc) {
  struct {
    uint8_t byte;
    char32_t code;
    char ascii;
  } const cases[] = {
      {0x00, U' ', ' '},     {0x01, U'\u263A', '?'}, {0x18, U'\u2191', '?'}, {'A', U'A', 'A'},
      {0x7F, U'\u2302', '?'}, {0x80, U'\u00C7', '?'}, {0x82, U'\u00E9', '?'}, {0xB0, U'\u2591', '#'},
      {0xB3, U'\u2502', '|'}, {0xC4, U'\u2500', '-'}, {0xCD, U'\u2550', '-'}, {0xC9, U'\u2554', '+'},
      {0xD5, U'\u2552', '+'}, {0xDB, U'\u2588', '#'}, {0xE1, U'\u00DF', '?'}, {0xFF, U'\u00A0', '?'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.code) << int{c.byte};
    EXPECT_EQ(Cp437ToAscii(c.byte), c.ascii) << int{c.byte};
  }
}

TEST(Cp437, EveryGlyphFromTheHighHalfTypesBackAsItsByte) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(byte))), byte) << byte;
  }
}

TEST(Cp437, TypedAsciiIsItselfAndUnknownCharactersHaveNoByte) {
  EXPECT_EQ(UnicodeToCp437(U'\r'), 13);
  EXPECT_EQ(UnicodeToCp437(U'\x1b'), 27);
  EXPECT_EQ(UnicodeToCp437(U'z'), 'z');
  EXPECT_EQ(UnicodeToCp437(U'\u263A'), 1);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);  // euro sign
  EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), std::nullopt);
}

}  // namespace
}  // namespace ky
