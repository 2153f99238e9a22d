#pragma once
// How long a program may run: whole seconds or whole minutes, as the sysop
// wrote it ("90" or "5m"), and said back in the same unit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ky {

struct TimeLimit {
  uint32_t count = 60;
  bool minutes = true;

  uint64_t Microseconds() const { return uint64_t{count} * (minutes ? 60 : 1) * 1'000'000u; }
  // "60 minutes", "1 minute", "90 seconds".
  std::string Text() const;
  bool operator==(const TimeLimit&) const = default;
};

// "90" is 90 seconds, "5m" 5 minutes: 1 to 99999999 of either. Anything else
// (empty, 0, a sign, blanks, another unit) is nothing.
std::optional<TimeLimit> ParseTimeLimit(std::string_view text);

}  // namespace ky
