#pragma once
// The minutes the caller has left: shown by @TIMELEFT@ and the status line,
// never enforced.
#include <cstdint>

#include "doorkit/caller_info.h"
#include "platform/clock/clock.h"

namespace ky {

// TimeLimit + StartMinute - minute - 60 * (hour - StartHour), seconds
// ignored, as a signed 16-bit number that goes below zero once the limit has
// passed. A current time earlier in the day than the start counts as the
// next day's, so a visit across midnight keeps counting down.
int16_t TimeLeft(const CallerInfo& caller, const LocalTime& now);

}  // namespace ky
