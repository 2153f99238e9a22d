#include "platform/console/utf8.h"

#include <gtest/gtest.h>

#include "platform/console/cp437.h"

namespace ky {
namespace {

std::string Decode(std::string_view bytes) {
  Utf8KeyDecoder decoder;
  std::string keys;
  for (unsigned char byte : bytes) decoder.Feed(byte, keys);
  return keys;
}

// Every byte of the PC out as UTF-8 and typed back as UTF-8 is itself: the
// glyphs through the one table, the acting controls and ASCII as they are.
TEST(Utf8, EveryByteGoesOutAsItsGlyphAndComesBackAsItself) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const std::string out = Cp437ToUtf8(std::string(1, static_cast<char>(byte)));
    if (IsActingControl(byte) || (b >= 0x20 && b < 0x7F)) {
      EXPECT_EQ(out, std::string(1, static_cast<char>(byte))) << b;
    } else {
      std::string glyph;
      AppendUtf8(glyph, Cp437ToUnicode(byte));
      EXPECT_EQ(out, glyph) << b;
      EXPECT_GE(out.size(), 2u) << b;
    }
    EXPECT_EQ(Decode(out), std::string(1, static_cast<char>(byte))) << b;
  }
}

TEST(Utf8, FramesAndAccentsAsTheirCharacters) {
  EXPECT_EQ(Cp437ToUtf8("\xDA\xC4\xBF"), "┌─┐");
  EXPECT_EQ(Cp437ToUtf8("\xFE Menu"), "■ Menu");
  EXPECT_EQ(Cp437ToUtf8("Jos\x82 \x10\x7F"), "José ►⌂");
  std::string four;
  AppendUtf8(four, U'\U0001F600');
  EXPECT_EQ(four, "\xF0\x9F\x98\x80");
}

TEST(Utf8, ControlSequencesPassUntouched) {
  const std::string sequences = "\x1b[2J\x1b[H\x1b[1;31m\x1b[0m\x1b[6n\x1b[K\r\n\a\b\t\x0c";
  EXPECT_EQ(Cp437ToUtf8(sequences), sequences);
  EXPECT_EQ(Cp437ToUtf8("\x1b[1;33m\xB3\x1b[0m"), "\x1b[1;33m│\x1b[0m");
}

TEST(Utf8, TypedCharactersAsKeys) {
  struct {
    std::string_view typed;
    std::string_view keys;
  } const cases[] = {
      {"Jos\xC3\xA9", "Jos\x82"},                // é, two bytes
      {"\xE2\x96\x91", "\xB0"},                  // a shade, three bytes
      {"\xC2\xA0", "\xFF"},                      // no-break space
      {"\xE2\x82\xAC", "?"},                     // euro sign: not in code page 437
      {"\xF0\x9F\x98\x80!", "?!"},               // four bytes, no such glyph
      {"\x1b[A\r", "\x1b[A\r"},                  // an arrow key and Enter
      {"\xC3" "A", "?A"},                        // lead byte cut short
      {"\xE2\x96" "\r", "?\r"},                  // three-byte character cut short
      {"\xA9\xA9\xA9x", "?x"},                   // continuation bytes alone: one "?"
      {"\xC3\xA9\xA9", "\x82?"},                 // one continuation too many
      {"\xC0\xAF", "?"},                         // overlong "/"
      {"\xE0\x80\xAF", "?"},                     // overlong, three bytes
      {"\xED\xA0\x80", "?"},                     // a surrogate
      {"\xF4\x90\x80\x80", "?"},                 // beyond U+10FFFF
      {"\xFF" "a", "?a"},                        // never in UTF-8
      {"\xF8\x88\x80\x80\x80", "?"},             // the old five-byte form
      {"\xC3\xC3\xA9", "?\x82"},                 // a lead byte after a lead byte
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.typed), c.keys) << c.typed;
}

TEST(Utf8, ACharacterSplitAcrossReadsIsOneKeyWhenItsLastByteArrives) {
  Utf8KeyDecoder decoder;
  std::string keys;
  decoder.Feed(0xE2, keys);
  decoder.Feed(0x96, keys);
  EXPECT_EQ(keys, "");
  decoder.Feed(0x88, keys);  // U+2588, the full block
  EXPECT_EQ(keys, "\xDB");
}

}  // namespace
}  // namespace ky
