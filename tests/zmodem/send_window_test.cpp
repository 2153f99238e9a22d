#include <gtest/gtest.h>

#include "platform/zmodem/send_window.h"

namespace ky::zmodem {
namespace {

TEST(SendWindowTest, StartsAtEightKilobytes) { EXPECT_EQ(SendWindow{}.bytes(), 8192u); }

// One measurement from the start: the window is an eighth of a second of the
// rate the receiver confirmed (18.2 ticks a second), within its bounds.
TEST(SendWindowTest, FirstMeasurementSetsAnEighthOfASecond) {
  struct Case {
    uint64_t confirmed;
    uint32_t ticks;
    uint16_t block;
    uint32_t window;
  };
  const Case cases[] = {
      {18200, 1, 1024, 41405},        // 331240 bytes/s
      {36400, 2, 1024, 41405},        // the same rate over two ticks
      {182000, 10, 1024, 41405},      // and over ten
      {13, 1, 1024, 2048},            // 2400 bps: two blocks at the least
      {13, 1, 256, 512},              // two of the smaller blocks
      {0, 1, 1024, 2048},             // nothing confirmed
      {400000000, 1, 1024, 64u << 20},  // no more than 64 MiB
  };
  for (const Case& c : cases) {
    SendWindow window;
    window.Measure(c.confirmed, c.ticks, c.block);
    EXPECT_EQ(window.bytes(), c.window) << c.confirmed << " in " << c.ticks;
  }
}

TEST(SendWindowTest, OpensAtOnceAndNarrowsWithTheAverage) {
  SendWindow window;
  // A fast line: the first tick's rate opens the window fully at once.
  window.Measure(18200, 1, 1024);
  EXPECT_EQ(window.bytes(), 41405u);
  EXPECT_EQ(window.average_rate(), 331240u / 4);
  for (int i = 0; i < 30; ++i) window.Measure(18200, 1, 1024);
  EXPECT_EQ(window.bytes(), 41405u);
  EXPECT_GT(window.average_rate(), 331240u * 99 / 100);
  // Errors stop the confirmations: the window follows the falling average
  // (three quarters of it each tick) down to two blocks.
  const uint64_t before = window.average_rate();
  window.Measure(0, 1, 1024);
  EXPECT_EQ(window.average_rate(), before * 3 / 4);
  EXPECT_EQ(window.bytes(), before * 3 / 4 / 8);
  for (int i = 0; i < 40; ++i) window.Measure(0, 1, 1024);
  EXPECT_EQ(window.bytes(), 2048u);
}

}  // namespace
}  // namespace ky::zmodem
