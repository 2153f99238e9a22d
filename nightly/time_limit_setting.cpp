#include "nightly/time_limit_setting.h"

namespace ky {

TimeLimitSetting ReadTimeLimitSetting(const char* value) {
  TimeLimitSetting setting;
  if (value == nullptr) return setting;
  if (const std::optional<TimeLimit> limit = ParseTimeLimit(value)) {
    setting.limit = *limit;
  } else {
    setting.warning = std::string(kTimeLimitVariable) + "=\"" + value +
                      "\" is neither seconds (90) nor minutes (5m): each program may run for " +
                      kDefaultTimeLimit.Text() + ".";
  }
  return setting;
}

}  // namespace ky
