#include "doorkit/transfer_figures.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(TransferFigures, TextFormats) {
  EXPECT_EQ(RightAligned("42", 8), "      42");
  EXPECT_EQ(RightAligned("", 8), "        ");
  EXPECT_EQ(RightAligned("123456789", 8), "123456789");  // longer: whole
  EXPECT_EQ(BlankWhenZero(0), "");
  EXPECT_EQ(BlankWhenZero(2048), "2048");
  const struct {
    uint32_t seconds;
    const char* text;
  } times[] = {{0, "0:00"}, {9, "0:09"}, {60, "1:00"}, {185, "3:05"}, {200, "3:20"}, {6000, "100:00"}};
  for (const auto& t : times) EXPECT_EQ(MinutesSeconds(t.seconds), t.text) << t.seconds;
}

TEST(TransferFigures, TicksToSeconds) {
  const struct {
    uint32_t ticks;
    uint32_t seconds;
  } cases[] = {{0, 0}, {9, 0}, {10, 1}, {18, 1}, {182, 10}, {1092, 60}, {4294967295u, 235902681}};
  for (const auto& c : cases) EXPECT_EQ(TicksToSeconds(c.ticks), c.seconds) << c.ticks;
}

TEST(TransferFigures, EstimateSeconds) {
  const struct {
    uint32_t bytes;
    uint32_t speed;
    uint32_t seconds;
  } cases[] = {
      {235 * 200, 2400, 200},   // 240 cps line, 98 % after framing: 235 cps
      {235 * 200 - 1, 2400, 199},
      {0, 2400, 0},
      {100000, 0, 0},           // no speed: no estimate
      {100000, 9, 0},           // line rate 0
      {1048576, 115200, 92},    // 11520 * 98 / 100 = 11289 cps
      {4294967295u, 4000000000u, 10},
  };
  for (const auto& c : cases) EXPECT_EQ(EstimateSeconds(c.bytes, c.speed), c.seconds) << c.bytes << " " << c.speed;
}

TEST(TransferFigures, Blocks) {
  const struct {
    uint32_t size;
    uint32_t transferred;
    uint16_t block;
    uint32_t remaining;
    uint16_t total;
    uint16_t left;
    uint32_t number;
  } cases[] = {
      {2048, 0, 1024, 2048, 3, 2, 0},  // an exact multiple still counts one more
      {2049, 1024, 1024, 1025, 3, 2, 1},
      {1, 0, 1024, 1, 1, 1, 0},
      {0, 0, 1024, 0, 0, 0, 0},        // size not known yet
      {1000, 1500, 1024, 0, 1, 0, 1},  // never below 0
      {100000000, 0, 1024, 100000000, 32121, 32121, 0},  // 97657 kept to 16 bits
      {5000, 0, 0, 5000, 0, 0, 0},     // no block size: no division
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const uint32_t remaining = BytesRemaining(c.size, c.transferred);
    EXPECT_EQ(remaining, c.remaining);
    EXPECT_EQ(TotalBlocks(c.size, c.block), c.total);
    EXPECT_EQ(BlocksRemaining(remaining, c.block), c.left);
    EXPECT_EQ(BlockNumber(c.transferred, c.block), c.number);
  }
}

TEST(TransferFigures, ProgressFilled) {
  const struct {
    uint32_t size;
    uint32_t remaining;
    int cells;
  } cases[] = {{0, 0, 0},      {1000, 1000, 0}, {1000, 976, 0}, {1000, 975, 1},   {2048, 1024, 20},
               {1000, 1, 39},  {1000, 0, 40},   {3, 2, 13},     {4294967295u, 0, 40}};
  for (const auto& c : cases) EXPECT_EQ(ProgressFilled(c.size, c.remaining), c.cells) << c.size << " " << c.remaining;
}

TEST(TransferFigures, ThroughputAndEfficiency) {
  const struct {
    uint32_t transferred;
    uint32_t initial;
    uint32_t ticks;
    uint32_t speed;
    const char* throughput;
    const char* efficiency;
  } cases[] = {
      {0, 0, 0, 2400, "    0 CPS", "      0%"},        // nothing elapsed yet
      {10000, 0, 182, 2400, " 1000 CPS", "    417%"},  // 1000 cps on a 240 cps line
      {2300, 0, 182, 2400, "  230 CPS", "     96%"},   // 95.83 rounds up
      {11000, 1000, 182, 2400, " 1000 CPS", "    417%"},  // the resumed part does not count
      {2350, 0, 182, 0, "  235 CPS", "      0%"},       // no speed
      {2355, 0, 182, 2400, "  235 CPS", "     98%"},      // 235.5 cps: cut for CPS, rounded for %
      {200000000, 0, 18, 19200, "202222222 CPS", "10532407%"},  // longer than its field: whole
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.throughput);
    const double cps = CharactersPerSecond(c.transferred, c.initial, c.ticks);
    EXPECT_EQ(ThroughputText(cps), c.throughput);
    EXPECT_EQ(EfficiencyText(cps, c.speed), c.efficiency);
  }
}

// A socket or a pseudo-terminal reports a speed it does not keep to: the
// window goes by the measured rate there and shows no efficiency at all.
TEST(TransferFigures, WithoutALineSpeedTheMeasuredRateCounts) {
  const struct {
    double cps;
    uint32_t line_speed;
    bool has_speed;
    uint32_t window_speed;
    const char* efficiency;
  } cases[] = {
      {230, 2400, true, 2400, "     96%"},
      {1000, 2400, true, 2400, "    417%"},  // a serial line's figure is shown as it is
      {9440.5, 19200, false, 94405, "        "},  // was 4917% against the made-up 19200
      {0, 19200, false, 0, "        "},
      {1e12, 19200, false, 4000000000u, "        "},  // kept to 32 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cps);
    EXPECT_EQ(WindowSpeed(c.line_speed, c.has_speed, c.cps), c.window_speed);
    EXPECT_EQ(EfficiencyField(c.cps, c.line_speed, c.has_speed), c.efficiency);
  }
}

TEST(TransferFigures, Names) {
  const char* checks[] = {"No check ", "Checksum ", "Checksum2", "Crc16    ", "Crc32    ", "CrcKermit"};
  for (uint8_t i = 0; i < 6; ++i) EXPECT_EQ(BlockCheckName(i), checks[i]);
  const char* parities[] = {"None", "Odd", "Even", "Mark", "Space"};
  for (uint8_t i = 0; i < 5; ++i) EXPECT_EQ(ParityName(i), parities[i]);
  EXPECT_EQ(FlowText(true), "On ");
  EXPECT_EQ(FlowText(false), "Off");
  EXPECT_EQ(WindowFileName("GAME2\\player5.trn"), "PLAYER5.TRN ");
  EXPECT_EQ(WindowFileName("/srv/ks/KS300.zip"), "KS300.ZIP   ");
  EXPECT_EQ(WindowFileName("averylongname.text"), "AVERYLONGNAME.TEXT");
  EXPECT_EQ(WindowFileName(""), "            ");
}

}  // namespace
}  // namespace ky
