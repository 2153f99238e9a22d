#pragma once
// `kymon` without a node: one line for every live node of the board.
#include <cstdio>
#include <optional>
#include <string>

#include "monitor/deadline.h"
#include "monitor/monitor_protocol.h"

namespace ky {

// What asking a node for its description came to.
struct NodeAnswer {
  enum class Kind { kInfo, kDead, kRefused, kOtherVersion, kNoAnswer } kind = Kind::kNoAnswer;
  NodeInfo info;
  uint8_t version = 0;  // the node's, for kOtherVersion
};

// Connects to the node's socket and asks; gives up at the deadline (a
// node that takes no connection or gives no answer until then: kNoAnswer).
NodeAnswer AskNode(const std::string& node, const Deadline& deadline);

// The list's heading and one node's line in its columns.
std::string NodeListHeading();
std::string NodeListLine(const NodeInfo& info);

// The list of the board's nodes, each asked with `timeout_ms` of its own.
struct NodeListing {
  std::string text;  // the heading and a line a node, or that none runs
  int live = 0;      // nodes that answered
  int refused = 0;   // nodes that would not have us
  int folder_error = 0;  // errno of a monitor folder that cannot be read
};
NodeListing ListNodes(const Clock& clock, int timeout_ms, const PollFunction& poll = ::poll);

}  // namespace ky
