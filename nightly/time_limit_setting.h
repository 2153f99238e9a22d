#pragma once
// NITEJOB_TIME_LIMIT: how long each of the game's programs may run before
// NITEJOB ends it ("90" seconds, "5m" minutes; 60 minutes when unset).
#include <optional>
#include <string>

#include "platform/process/time_limit.h"

namespace ky {

inline constexpr const char* kTimeLimitVariable = "NITEJOB_TIME_LIMIT";
inline constexpr TimeLimit kDefaultTimeLimit{60, true};

struct TimeLimitSetting {
  TimeLimit limit = kDefaultTimeLimit;
  std::optional<std::string> warning;  // the console line for a value that is not a limit
};

// From the variable's value (null when unset).
TimeLimitSetting ReadTimeLimitSetting(const char* value);

}  // namespace ky
