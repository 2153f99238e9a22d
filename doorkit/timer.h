#pragma once
// Second timers on the 18.2 Hz tick count.
#include <cstdint>

#include "platform/clock/clock.h"

namespace ky {

struct Timer {
  uint32_t start_ticks = 0;
};

void StartTimer(Timer& timer, const Clock& clock);

// True when more than `seconds` whole seconds have passed since the start:
// with 60 it first holds 61 seconds after the start.
bool SecondsPassed(const Timer& timer, uint32_t seconds, const Clock& clock);

// How long `ticks` clock ticks last, in milliseconds rounded up: a wait of
// that long on the system's monotonic clock sees the tick count move on by
// at least `ticks`.
int MillisecondsForTicks(uint64_t ticks);

// Milliseconds from now until SecondsPassed(timer, seconds) first holds; 0
// when it holds already.
int MillisecondsUntilSecondsPassed(const Timer& timer, uint32_t seconds, const Clock& clock);

}  // namespace ky
