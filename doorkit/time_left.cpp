#include "doorkit/time_left.h"

namespace ky {

int16_t TimeLeft(const CallerInfo& caller, const LocalTime& now) {
  constexpr int32_t kMinutesPerDay = 24 * 60;
  const int32_t start = caller.StartHour * 60 + caller.StartMinute;
  int32_t current = now.hour * 60 + now.minute;
  if (current < start) current += kMinutesPerDay;
  // Wraps to 16 bits like the rest of the record's numbers.
  return static_cast<int16_t>(caller.TimeLimit + start - current);
}

}  // namespace ky
