#pragma once
// The game-number prompt: the line editor with number rules, one key at a
// time on the line.
#include <cstddef>
#include <cstdint>

#include "doorkit/kit.h"
#include "doorkit/line_editor.h"

namespace ky {

// Only digits from 1 to `max_value` are taken ("0" never is), every other
// key but the editing keys is ignored without a signal, and Enter only
// finishes on a number from 1 to `max_value` (DigitsToInt of the text).
LineRules NumberRules(int16_t max_value);

// Reads keys until Enter on a number from 1 to `max_value`, then ends the
// line; returns early when the carrier is gone (never in local mode), with
// whatever was typed. The result is DigitsToInt of the text typed.
int16_t ReadNumber(Kit& kit, int16_t max_value, size_t max_length);

// Every game prompt of the door: 1 to 5, at most two places.
int16_t ReadGameNumber(Kit& kit);

}  // namespace ky
