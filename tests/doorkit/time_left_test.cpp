#include "doorkit/time_left.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(TimeLeft, CountsDownFromTheStart) {
  struct {
    int16_t limit;
    uint16_t start_hour, start_minute;
    int hour, minute;
    int16_t left;
  } cases[] = {
      {60, 14, 0, 14, 0, 60},      // just started
      {60, 14, 10, 14, 55, 15},
      {60, 14, 10, 15, 20, -10},   // past the limit: negative, not clamped
      {30, 23, 50, 0, 10, 10},     // across midnight from the 23rd hour
      {60, 22, 50, 0, 10, -20},    // across midnight from earlier hours
      {120, 23, 30, 1, 5, 25},
      {0, 0, 0, 14, 30, -870},     // no drop file: minus the minutes since midnight
      {32767, 0, 0, 0, 0, 32767},
  };
  for (const auto& c : cases) {
    CallerInfo caller;
    caller.TimeLimit = c.limit;
    caller.StartHour = c.start_hour;
    caller.StartMinute = c.start_minute;
    LocalTime now;
    now.hour = c.hour;
    now.minute = c.minute;
    now.second = 59;  // seconds are ignored
    EXPECT_EQ(TimeLeft(caller, now), c.left) << c.start_hour << ":" << c.start_minute << " to " << c.hour << ":"
                                             << c.minute;
  }
}

}  // namespace
}  // namespace ky
