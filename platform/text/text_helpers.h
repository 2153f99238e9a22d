#pragma once
// Small text helpers shared by the door, the nightly runner and the monitor.
// Texts are byte strings in code page 437 (UTF-8 for the monitor).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ky {

// Removes trailing bytes with a code of 32 or less (blanks and controls).
void TrimRight(std::string& text);
std::string TrimmedRight(std::string_view text);

// The text with every control byte (0 to 31 and 127) shown as "?"; bytes
// from 128 up (code page 437 characters, UTF-8 sequences) are kept. Names
// and events from outside (drop files, registry entries, peers) pass here
// before they reach a terminal or a log, where a control byte could move
// the cursor, clear a screen, start an escape sequence or break a line.
std::string ShownText(std::string_view text);

// Plain text (no control sequences) broken into lines of at most `width`
// characters, each break at a blank, joined by CR LF; the lines after the
// first start with the first line's leading blanks. A word longer than a
// line stays whole.
std::string WrappedAtBlanks(std::string_view text, size_t width);

// A setting of the environment that is "on" or "off" (true, false); unset
// or anything else: none, and the program decides for itself.
std::optional<bool> OnOffSetting(const char* value);

// Decimal text of a signed 16-bit number, one-character results get a "0" in front.
std::string TwoDigits(int16_t number);

// The digits of the text (everything else dropped, the minus sign too) read
// as a signed 32-bit number, 0 when there are none or they overflow 32 bits:
// the number as typed, for range checks.
int32_t DigitsValue(std::string_view text);
// The low 16 bits of DigitsValue.
int16_t DigitsToInt(std::string_view text);

}  // namespace ky
