#pragma once
// The time sources of both programs: a tick count at the PC rate of 18.2 per
// second for inactivity limits (with microseconds for finer measures), and the
// local wall-clock date and time.
#include <cstdint>

namespace ky {

inline constexpr double kTicksPerSecond = 18.2;

struct LocalTime {
  int year = 1980;    // all digits, e.g. 2026
  int month = 1;      // 1..12
  int day = 1;        // 1..31
  int hour = 0;       // 0..23
  int minute = 0;     // 0..59
  int second = 0;     // 0..59
  int hundredths = 0; // 0..99
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Ticks since an arbitrary start; never jumps back and never wraps at midnight.
  virtual uint32_t Ticks() const = 0;
  // Microseconds on the same time line as Ticks(), for measuring what is
  // shorter than a tick (a round trip on the line); a clock that has
  // nothing finer gives the start of the current tick.
  virtual uint64_t Microseconds() const { return uint64_t{Ticks()} * 10'000'000u / 182u; }
  virtual LocalTime Now() const = 0;
};

// The real clock: ticks from the monotonic clock, date and time from local time.
class SystemClock final : public Clock {
 public:
  uint32_t Ticks() const override;
  uint64_t Microseconds() const override;
  LocalTime Now() const override;
};

// Local date and time of a moment in seconds since the epoch (a file's
// modification time, say).
LocalTime LocalTimeAt(int64_t seconds_since_epoch);

// The clock of the running program; tests pass their own.
Clock& DefaultClock();

}  // namespace ky
