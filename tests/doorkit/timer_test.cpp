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

// A wait of the milliseconds given, on a clock whose ticks count as the
// system's do, ends exactly on the first tick at which SecondsPassed holds.
TEST(Timer, MillisecondsUntilSecondsPassedEndOnTheFirstTickThatHolds) {
  const struct {
    uint32_t start;
    uint32_t elapsed;
  } cases[] = {{1000, 0}, {1000, 1}, {1000, 600}, {1000, 1110}, {0xFFFFFF00u, 700}};
  for (const auto& c : cases) {
    testing::FakeClock clock;
    clock.SetTicks(c.start);
    Timer timer;
    StartTimer(timer, clock);
    clock.AdvanceTicks(c.elapsed);
    const int ms = MillisecondsUntilSecondsPassed(timer, 60, clock);
    const uint32_t ticks = static_cast<uint32_t>(static_cast<uint64_t>(ms) * 182u / 10000u);
    clock.AdvanceTicks(ticks - 1);
    EXPECT_FALSE(SecondsPassed(timer, 60, clock)) << c.elapsed;
    clock.AdvanceTicks(1);
    EXPECT_TRUE(SecondsPassed(timer, 60, clock)) << c.elapsed;
  }
}

TEST(Timer, NoWaitOnceSecondsHavePassed) {
  testing::FakeClock clock;
  Timer timer;
  StartTimer(timer, clock);
  clock.AdvanceTicks(1111);
  EXPECT_EQ(MillisecondsUntilSecondsPassed(timer, 60, clock), 0);
  clock.AdvanceTicks(5000);
  EXPECT_EQ(MillisecondsUntilSecondsPassed(timer, 60, clock), 0);
}

}  // namespace
}  // namespace ky
