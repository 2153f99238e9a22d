#include <gtest/gtest.h>

#include "zmodem/block_sizing.h"

namespace ky::zmodem {
namespace {

TEST(BlockSizingTest, LengthForTheGapBetweenErrors) {
  struct Case {
    uint64_t mean_gap;
    uint16_t largest;
    uint16_t length;
  };
  const Case cases[] = {
      {0, 1024, 1024},           // no error yet
      {0, 512, 512},             // the settings' length
      {1'000'000'000, 1024, 1024},  // errors so rare they do not count
      {1'000'000, 1024, 1024},   // about 1e-7 per bit
      {125'000, 1024, 768},      // 1e-6
      {12'500, 1024, 192},       // 1e-5
      {1'250, 1024, 128},        // 1e-4: the shortest
      {125, 1024, 128},          // 1e-3
      {12'500, 128, 128},        // never above the largest
      {1'000'000, 1000, 1000},   // a largest not in the list
      {12'500, 16, 16},          // below the shortest: the largest
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlockForErrorGap(c.mean_gap, c.largest), c.length) << c.mean_gap << " / " << c.largest;
  }
}

TEST(BlockSizingTest, ErrorGapAveragesAndFollowsALongCleanRun) {
  ErrorGap gap;
  EXPECT_EQ(gap.Current(), 0u);
  gap.Sent(8000);
  EXPECT_EQ(gap.Current(), 0u);  // no error yet
  gap.Error();
  EXPECT_EQ(gap.Current(), 8000u);
  gap.Sent(16000);
  EXPECT_EQ(gap.Current(), 16000u);  // the clean run, once longer
  gap.Error();
  EXPECT_EQ(gap.Current(), 8000u - 1000u + 2000u);  // an eighth of the new gap
  gap.Error();                                      // two errors in a row
  EXPECT_EQ(gap.Current(), 9000u - 1125u);
  gap.Sent(0);
  for (int i = 0; i < 100; ++i) gap.Error();
  EXPECT_GT(gap.Current(), 0u);  // never 0 once errors came: 0 means none
  EXPECT_LT(gap.Current(), 8u);
}

}  // namespace
}  // namespace ky::zmodem
