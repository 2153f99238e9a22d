#pragma once
// A clock that moves only when a test moves it.
#include "platform/clock/clock.h"

namespace ky::testing {

class FakeClock final : public Clock {
 public:
  uint32_t Ticks() const override { return ticks_; }
  LocalTime Now() const override { return now_; }

  void SetTicks(uint32_t ticks) { ticks_ = ticks; }
  void AdvanceTicks(uint32_t ticks) { ticks_ += ticks; }
  // Moves the ticks by whole seconds at 18.2 per second, rounded up.
  void AdvanceSeconds(double seconds) { ticks_ += static_cast<uint32_t>(seconds * kTicksPerSecond + 0.999); }
  void SetNow(const LocalTime& now) { now_ = now; }
  void SetTime(int hour, int minute, int second = 0) {
    now_.hour = hour;
    now_.minute = minute;
    now_.second = second;
  }

 private:
  uint32_t ticks_ = 1000;
  LocalTime now_{2026, 12, 17, 12, 0, 0, 0};
};

}  // namespace ky::testing
