#include "platform/clock/clock.h"

#include <ctime>

namespace ky {

uint32_t SystemClock::Ticks() const {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms * 182u / 10000u);
}

LocalTime LocalTimeAt(int64_t seconds_since_epoch) {
  const time_t moment = static_cast<time_t>(seconds_since_epoch);
  tm parts{};
  localtime_r(&moment, &parts);
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  return t;
}

LocalTime SystemClock::Now() const {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  LocalTime t = LocalTimeAt(now.tv_sec);
  t.hundredths = static_cast<int>(now.tv_nsec / 10000000);
  return t;
}

Clock& DefaultClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace ky
