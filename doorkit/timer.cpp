#include "doorkit/timer.h"

namespace ky {

void StartTimer(Timer& timer, const Clock& clock) { timer.start_ticks = clock.Ticks(); }

bool SecondsPassed(const Timer& timer, uint32_t seconds, const Clock& clock) {
  // Unsigned subtraction keeps a correct distance across a wrap of the count.
  const uint32_t elapsed_ticks = clock.Ticks() - timer.start_ticks;
  const uint64_t whole_seconds = static_cast<uint64_t>(elapsed_ticks) * 10u / 182u;
  return whole_seconds > seconds;
}

}  // namespace ky
