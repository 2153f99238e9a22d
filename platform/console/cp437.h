#pragma once
// Code page 437, the PC's character set, to and from Unicode.
#include <cstdint>
#include <optional>

namespace ky {

// The glyph the PC shows for a byte, control bytes included (1 is a smiling face).
char32_t Cp437ToUnicode(uint8_t byte);
// The byte for a typed character: ASCII (controls included) as itself,
// others by their glyph; none when code page 437 has no such character.
std::optional<uint8_t> UnicodeToCp437(char32_t code);
// An ASCII stand-in for terminals without Unicode: lines, corners and blocks
// as - | + #, other glyphs as ?.
char Cp437ToAscii(uint8_t byte);

}  // namespace ky
