#pragma once
// Every text for the caller: macros expanded, sent to the caller over the
// modem line (remote mode only) and drawn on the local screen by the local
// ANSI interpreter. Texts are cut to 255 characters before expansion.
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/kit.h"

namespace ky {

// The widest line the door writes to the caller: the 80th column would move
// the cursor of many terminals to the next line on its own.
inline constexpr size_t kCallerTextWidth = 79;

void SendText(Kit& kit, std::string_view text);
// The text, then a line end (CR LF) on both sides.
void SendLine(Kit& kit, std::string_view text);
void SendNewLine(Kit& kit);
// Clears the caller's screen and the local main window, cursor at the top.
void ClearScreen(Kit& kit);
void EchoChar(Kit& kit, uint8_t character);

// The macros of the text replaced with this run's values (macros.h).
void ExpandMacros(Kit& kit, std::string& text, size_t max_length);
// The minutes the caller has left, by the clock now.
int16_t TimeLeft(const Kit& kit);

}  // namespace ky
