#include "platform/clock/clock.h"

#include <ctime>

namespace ky {

uint32_t SystemClock::Ticks() const { return static_cast<uint32_t>(Microseconds() * 182u / 10'000'000u); }

uint64_t SystemClock::Microseconds() const {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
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
