#pragma once
// What the start-up read, as lines for the sysop's screen.
#include <string>
#include <vector>

#include "doorkit/caller_info.h"

namespace ky {

// Bytes of the drop file that are not printable ASCII are shown as "?", so
// that a name cannot send control sequences to the sysop's terminal.
std::vector<std::string> CallerSummary(const CallerInfo& caller);

}  // namespace ky
