#pragma once
// The date and time a turn or result file was last changed, as the list
// command shows them: "2026/03/07   21:05:09".
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock/clock.h"

namespace ky {

// Year in full, the other parts with two digits; three blanks between the
// date and the time.
std::string StampText(const LocalTime& time);

// The local modification time of the file, when it can be opened for
// reading; nothing otherwise.
std::optional<std::string> FileStamp(std::string_view name);

}  // namespace ky
