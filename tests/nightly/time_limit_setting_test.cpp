#include "nightly/time_limit_setting.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(TimeLimitSetting, UnsetValidAndInvalidValues) {
  struct {
    const char* value;  // null: unset
    TimeLimit limit;
    std::optional<std::string> warning;
  } cases[] = {
      {nullptr, {60, true}, std::nullopt},
      {"90", {90, false}, std::nullopt},
      {"5m", {5, true}, std::nullopt},
      {"0", {60, true},
       "NITEJOB_TIME_LIMIT=\"0\" is neither seconds (90) nor minutes (5m): each program may run for 60 minutes."},
      {"1h", {60, true},
       "NITEJOB_TIME_LIMIT=\"1h\" is neither seconds (90) nor minutes (5m): each program may run for 60 minutes."},
      {"", {60, true},
       "NITEJOB_TIME_LIMIT=\"\" is neither seconds (90) nor minutes (5m): each program may run for 60 minutes."},
  };
  for (const auto& c : cases) {
    const TimeLimitSetting setting = ReadTimeLimitSetting(c.value);
    EXPECT_EQ(setting.limit, c.limit) << (c.value ? c.value : "unset");
    EXPECT_EQ(setting.warning, c.warning) << (c.value ? c.value : "unset");
  }
}

}  // namespace
}  // namespace ky
