#include "platform/process/time_limit.h"

namespace ky {

namespace {
constexpr size_t kMostDigits = 8;
}

std::string TimeLimit::Text() const {
  const char* unit = minutes ? " minute" : " second";
  return std::to_string(count) + unit + (count == 1 ? "" : "s");
}

std::optional<TimeLimit> ParseTimeLimit(std::string_view text) {
  TimeLimit limit;
  limit.minutes = !text.empty() && text.back() == 'm';
  if (limit.minutes) text.remove_suffix(1);
  if (text.empty() || text.size() > kMostDigits) return std::nullopt;
  uint32_t count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count * 10 + static_cast<uint32_t>(c - '0');
  }
  if (count == 0) return std::nullopt;
  limit.count = count;
  return limit;
}

}  // namespace ky
