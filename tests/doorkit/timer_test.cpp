#include "doorkit/timer.h"

#include <gtest/gtest.h>

#include "fakes/fake_clock.h"

namespace ky {
namespace {

TEST(Timer, SixtySecondsHoldOnlyAfterSixtyOne) {
  testing::FakeClock clock;
  Timer timer;
  StartTimer(timer, clock);
  clock.AdvanceTicks(1110);  // 60.99 s
  EXPECT_FALSE(SecondsPassed(timer, 60, clock));
  clock.AdvanceTicks(1);  // 61.04 s
  EXPECT_TRUE(SecondsPassed(timer, 60, clock));
}

TEST(Timer, CountsAcrossWrapOfTheTickCounter) {
  testing::FakeClock clock;
  clock.SetTicks(0xFFFFFFF0u);
  Timer timer;
  StartTimer(timer, clock);
  clock.AdvanceTicks(0x20);
  EXPECT_TRUE(SecondsPassed(timer, 0, clock));
  EXPECT_FALSE(SecondsPassed(timer, 1, clock));
}

}  // namespace
}  // namespace ky
