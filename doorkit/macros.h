#pragma once
// Text macros of the door's output: fifteen colour macros between dollar
// signs that become ANSI colour sequences, and five information macros
// between at signs. Names match exactly, upper case included.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ky {

// The output operations work on texts of at most this many characters.
inline constexpr size_t kMaxTextLength = 255;
// A macro's value is cut to this many characters before it is put in.
inline constexpr size_t kMaxMacroValueLength = 65;
// Each macro is replaced at most this many times per text.
inline constexpr int kMaxReplacementsPerMacro = 10;

// The values of the information macros.
struct MacroValues {
  std::string_view board_name;  // @BOARDNAME@
  std::string_view user;        // @USER@
  int16_t minutes_left = 0;     // @TIMELEFT@
};

// True when the text holds a "$" or a "@", i.e. might hold a macro.
bool MayHoldMacros(std::string_view text);

// Replaces the macros in place, one macro after another in table order,
// each at most ten times, always from the start of the text; the text is
// cut to `max_length` after every replacement. A value can therefore bring
// in a macro that a later one replaces, never one that an earlier one would.
void ExpandMacros(std::string& text, size_t max_length, const MacroValues& values);

}  // namespace ky
