#include <gtest/gtest.h>

#include "zmodem/send_window.h"

namespace ky::zmodem {
namespace {

// 1024-byte ZACKs every `interval_us` from `start_us`, `count` of them.
void ConfirmEvery(SendWindow& window, uint64_t start_us, uint64_t interval_us, int count) {
  window.Resumed(start_us);
  for (int i = 1; i <= count; ++i) window.Confirmed(1024, start_us + i * interval_us);
}

TEST(SendWindowTest, EightKilobytesUntilTheRateIsKnown) {
  SendWindow window;
  EXPECT_EQ(window.BytesFor(1024), 8192u);
  EXPECT_EQ(window.BytesFor(8192), 16384u);  // still two blocks
  window.RoundTrip(50'000, 2048);             // a round trip alone tells no rate
  EXPECT_EQ(window.BytesFor(1024), 8192u);
}

// Two blocks (and a sixteenth for escapes and CRCs), plus the line's rate
// over twice the return time: the round trip less the line time of what
// was unconfirmed ahead of the ZCRCQ.
TEST(SendWindowTest, TwoBlocksAndTheReturnTimesData) {
  struct Case {
    uint64_t ack_interval_us;  // 1024 bytes confirmed this often
    uint64_t round_trip_us;
    uint32_t ahead;
    uint32_t block;
    uint32_t window;
  };
  const Case cases[] = {
      // 115200 bps (11520 bytes/s at 1024 per 88.9 ms).
      {88'889, 187'777, 2048, 1024, 2176 + 230},  // 10 ms return: 2 x 10 ms of data
      {88'889, 177'777, 2048, 1024, 2176},        // the whole round trip was the queue
      {88'889, 100'000, 2048, 1024, 2176},        // less than the queue's line time: none
      {88'889, 187'777, 2048, 256, 544 + 230},    // shorter subpackets, the same return
      // 2400 bps: a block is nearly half a second.
      {4'266'666, 4'300'000, 1024, 1024, 2176 + 16},
      // 128 KiB/s: under the rate kept an eighth of a second.
      {7'812, 16'624, 1024, 1024, 2176 + 2310},  // 8.8 ms return
      // 1 MiB/s: an eighth of a second.
      {977, 3'000, 4096, 1024, 131072},
      // 16 GiB/s: no more than 64 MiB.
      {0 + 1, 1'000'000, 4096, 1024, 64u << 20},
  };
  for (const Case& c : cases) {
    SendWindow window;
    ConfirmEvery(window, 1'000'000, c.ack_interval_us, 2 + static_cast<int>(8000 / c.ack_interval_us));
    window.RoundTrip(c.round_trip_us, c.ahead);
    EXPECT_NEAR(window.BytesFor(c.block), c.window, c.window / 100 + 2)
        << c.ack_interval_us << " us per KiB, round trip " << c.round_trip_us;
  }
}

TEST(SendWindowTest, ZacksReadTogetherAreMeasuredTogether) {
  SendWindow window;
  window.Resumed(0);
  // Three ZACKs read at once after 90 ms: one measure of 3 KiB.
  for (int i = 0; i < 3; ++i) window.Confirmed(1024, 90'000);
  const uint64_t first = 3072u * 1'000'000 / 90'000;
  EXPECT_EQ(window.rate(), first);
  // One a millisecond later: too soon to measure alone.
  window.Confirmed(1024, 91'000);
  EXPECT_EQ(window.rate(), first);
  // With the next, 89 ms after the three: 2 KiB in 89 ms.
  window.Confirmed(1024, 179'000);
  const uint64_t second = 2048u * 1'000'000 / 89'000;
  EXPECT_EQ(window.rate(), first - (first - second) / 8);
}

TEST(SendWindowTest, APauseIsNoMeasureOfTheLine) {
  SendWindow window;
  ConfirmEvery(window, 0, 88'889, 20);
  const uint64_t rate = window.rate();
  EXPECT_NEAR(static_cast<double>(rate), 11520.0, 20.0);
  // An error: nothing confirmed for a second, then streaming again.
  window.Resumed(20 * 88'889 + 1'000'000);
  window.Confirmed(1024, 20 * 88'889 + 1'000'000 + 88'889);
  EXPECT_NEAR(static_cast<double>(window.rate()), 11520.0, 20.0);
}

TEST(SendWindowTest, ReturnTimeIsSmoothedAndNeverNegativeInUse) {
  SendWindow window;
  ConfirmEvery(window, 0, 88'889, 10);
  window.RoundTrip(177'777 + 40'000, 2048);  // 40 ms
  EXPECT_NEAR(static_cast<double>(window.return_us()), 40'000.0, 100.0);
  window.RoundTrip(177'777 - 40'000, 2048);  // -40 ms: the ticks' scatter
  EXPECT_NEAR(static_cast<double>(window.return_us()), 30'000.0, 100.0);
  for (int i = 0; i < 40; ++i) window.RoundTrip(100'000, 2048);
  EXPECT_EQ(window.return_us(), 0u);
  EXPECT_EQ(window.BytesFor(1024), 2176u);
  EXPECT_GT(window.round_trip_us(), 100'000u);
}

}  // namespace
}  // namespace ky::zmodem
