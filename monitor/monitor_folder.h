#pragma once
// The folder of a board's node sockets, `.kymon/` in the board directory,
// and the sockets in it. The folder is the door user's alone (0700), unless
// the board directory is set-group-ID: then it belongs to that directory's
// group of sysops (0770). Sockets are named after their node, "NAME.sock".
// Paths are used relative to the board directory (the working directory),
// as a socket's address is limited to about a hundred bytes.
#include <optional>
#include <string>
#include <vector>

#include "platform/files/descriptor.h"
#include "monitor/deadline.h"
#include "monitor/monitor_access.h"

namespace ky {

inline constexpr const char* kMonitorFolder = ".kymon";

// "1" -> ".kymon/1.sock".
std::string NodeSocketPath(const std::string& node);

struct MonitorFolder {
  MonitorAccess access;
  std::string problem;  // empty when the folder is ready
};

// Makes the folder or checks the one there: a directory (not a link) of the
// door's user with the mode the access asks for; one of another user is
// accepted only in group mode, with the group's mode and no rights for others.
MonitorFolder PrepareMonitorFolder();

// The names of the nodes whose sockets are in the folder, sorted (numbers
// by value, before the other names); no folder is no node. `error` is the
// errno of a folder that cannot be read (EACCES: not the reader's to watch).
struct NodeNames {
  std::vector<std::string> names;
  int error = 0;
};
NodeNames ListNodeNames();

// A connected socket to the node (blocking, as a monitor uses it), or
// nothing with errno set: ECONNREFUSED for a socket that nobody answers,
// ENOENT when there is none, ETIMEDOUT when the node's queue of
// connections stayed full until the deadline (a live node that does not
// accept). Never waits past the deadline.
Descriptor ConnectToNode(const std::string& node, const Deadline& deadline);

}  // namespace ky
