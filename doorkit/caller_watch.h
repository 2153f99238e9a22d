#pragma once
// The watch on the caller while the door waits for a key.
#include "doorkit/kit.h"

namespace ky {

inline constexpr uint32_t kBellAfterSeconds = 60;
inline constexpr uint32_t kEndAfterSeconds = 120;

// Remote mode: returns when a local key or a character from the caller
// waits. Silence rings the caller (a bell line, then the status line is
// refreshed) after one minute and ends the visit after two; a lost carrier
// ends it at once (EndDoor). Between looks the door sleeps (IdlePass) until
// input comes or the next deadline: the bell, the end, or the minute on the
// status line's clock, which follows the minute meanwhile.
// Local mode: returns when a local key waits; there is no watch.
void WaitForInput(Kit& kit);

}  // namespace ky
