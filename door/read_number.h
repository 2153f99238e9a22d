#pragma once
// The game-number prompt (number_field.h) on the line: one key at a time.
#include <cstddef>
#include <cstdint>

#include "doorkit/kit.h"

namespace ky {

// Reads keys until Enter on a number from 1 to `max_value`, then ends the
// line; returns early when the carrier is gone (never in local mode), with
// whatever was typed. The result is DigitsToInt of the text typed.
int16_t ReadNumber(Kit& kit, int16_t max_value, size_t max_length);

// Every game prompt of the door: 1 to 5, at most two places.
int16_t ReadGameNumber(Kit& kit);

}  // namespace ky
