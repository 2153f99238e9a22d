#include "nightly/arguments.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(NightlyArguments, ThresholdAndLimit) {
  using Args = std::vector<std::string>;
  struct {
    Args args;
    int threshold;
    int limit;
    bool invalid;
  } cases[] = {
      {{}, 9, 5, false},
      {{"0", "3"}, 9, 3, true},
      {{"abc"}, 9, 5, true},
      {{"15"}, 11, 5, false},
      {{"4x"}, 4, 5, false},
      {{"1", "0"}, 1, 0, false},
      {{"11", "x"}, 11, 0, false},
      {{"7", "300"}, 7, 300, false},
      {{"7", "2", "extra"}, 7, 2, false},
  };
  for (const auto& c : cases) {
    const NightlyArguments parsed = ParseNightlyArguments(c.args);
    EXPECT_EQ(parsed.start_threshold, c.threshold) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.inactivity_limit, c.limit) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.threshold_invalid, c.invalid) << ::testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace ky
