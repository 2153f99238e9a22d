#pragma once
// `kymon NODE`: the sysop's terminal attached to one node. The node's
// screen is drawn with the local console's renderer, centred on a larger
// terminal and clipped on a smaller one; the sysop's keys go to the node as
// its local keyboard's would (F10 chat, F8 kick), except the detach key,
// which leaves the node as it was.
#include <string>

#include "monitor/deadline.h"

namespace ky {

inline constexpr unsigned char kDetachKey = 0x1D;  // Ctrl-]

// Runs until the sysop detaches or the node ends; returns the exit code and
// says why in `ending` (printed once the terminal is given back). A node
// that takes no connection by `connecting`'s deadline is given up.
int AttachToNode(const std::string& node, const Deadline& connecting, std::string& ending);

}  // namespace ky
