#include "doorkit/timer.h"

#include <algorithm>
#include <climits>

namespace ky {

void StartTimer(Timer& timer, const Clock& clock) { timer.start_ticks = clock.Ticks(); }

bool SecondsPassed(const Timer& timer, uint32_t seconds, const Clock& clock) {
  // Unsigned subtraction keeps a correct distance across a wrap of the count.
  const uint32_t elapsed_ticks = clock.Ticks() - timer.start_ticks;
  const uint64_t whole_seconds = static_cast<uint64_t>(elapsed_ticks) * 10u / 182u;
  return whole_seconds > seconds;
}

int MillisecondsForTicks(uint64_t ticks) {
  return static_cast<int>(std::min<uint64_t>((ticks * 10000u + 181u) / 182u, INT_MAX));
}

int MillisecondsUntilSecondsPassed(const Timer& timer, uint32_t seconds, const Clock& clock) {
  // SecondsPassed holds from the first tick of second seconds + 1 on.
  const uint64_t needed_ticks = (static_cast<uint64_t>(seconds + 1) * 182u + 9u) / 10u;
  const uint32_t elapsed_ticks = clock.Ticks() - timer.start_ticks;
  if (elapsed_ticks >= needed_ticks) return 0;
  return MillisecondsForTicks(needed_ticks - elapsed_ticks);
}

}  // namespace ky
