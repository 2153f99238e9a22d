#pragma once
// The status line in rows 24 and 25 of the local screen (never sent to the
// caller) and the end of the visit that the watch on the caller makes.
#include "doorkit/kit.h"

namespace ky {

// Draws both rows in full.
void DrawStatusLine(Kit& kit);
// Rewrites only the minutes left and the clock.
void RefreshStatusLine(Kit& kit);

// Milliseconds until the clock's minute next turns, as `now` tells it.
int MillisecondsToNextMinute(const LocalTime& now);

// Keeps the status line's clock and minutes left on the minute while a wait
// goes on, without waking the door more than once a minute for it.
class StatusClock {
 public:
  explicit StatusClock(Kit& kit);
  // Refreshes the status line when the minute has turned since the last
  // look; returns how long until it next turns.
  int Follow();

 private:
  Kit& kit_;
  int shown_minute_;  // of the day
};

// Ends the visit: a bell line for the caller when asked, the reason on the
// local screen ("Carrier lost." or "No input for over 2 minutes!!", by the
// carrier now), the line let go, then DoorExit with code 0. Never returns.
[[noreturn]] void EndDoor(Kit& kit, bool bell);

}  // namespace ky
