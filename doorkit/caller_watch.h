#pragma once
// The watch on the caller while the door waits for a key.
#include "doorkit/kit.h"

namespace ky {

inline constexpr uint32_t kBellAfterSeconds = 60;
inline constexpr uint32_t kEndAfterSeconds = 120;

// Remote mode: returns when a local key or a character from the caller
// waits. Silence rings the caller (a bell line, then the status line is
// refreshed) after one minute and ends the visit after two; a lost carrier
// ends it at once (EndDoor). Every pass without input gives a slice away.
// Local mode: returns when a local key waits; there is no watch.
void WaitForInput(Kit& kit);

}  // namespace ky
