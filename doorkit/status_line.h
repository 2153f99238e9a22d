#pragma once
// The status line in rows 24 and 25 of the local screen (never sent to the
// caller) and the end of the visit that the watch on the caller makes.
#include "doorkit/kit.h"

namespace ky {

// Draws both rows in full.
void DrawStatusLine(Kit& kit);
// Rewrites only the minutes left and the clock.
void RefreshStatusLine(Kit& kit);

// Ends the visit: a bell line for the caller when asked, the reason on the
// local screen ("Carrier lost." or "No input for over 2 minutes!!", by the
// carrier now), the line let go, then DoorExit with code 0. Never returns.
[[noreturn]] void EndDoor(Kit& kit, bool bell);

}  // namespace ky
