#pragma once
// Small text helpers shared by the door and the nightly runner. Texts are
// byte strings in code page 437.
#include <cstdint>
#include <string>
#include <string_view>

namespace ky {

// Removes trailing bytes with a code of 32 or less (blanks and controls).
void TrimRight(std::string& text);
std::string TrimmedRight(std::string_view text);

// Decimal text of a signed 16-bit number, one-character results get a "0" in front.
std::string TwoDigits(int16_t number);

// The digits of the text (everything else dropped, the minus sign too) read
// as a signed 32-bit number, 0 when there are none or they overflow 32 bits:
// the number as typed, for range checks.
int32_t DigitsValue(std::string_view text);
// The low 16 bits of DigitsValue.
int16_t DigitsToInt(std::string_view text);

}  // namespace ky
