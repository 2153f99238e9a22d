#pragma once
// `kymon` without a node: one line for every live node of the board.
#include <cstdio>
#include <optional>
#include <string>

#include "monitor/monitor_protocol.h"

namespace ky {

// What asking a node for its description came to.
struct NodeAnswer {
  enum class Kind { kInfo, kDead, kRefused, kOtherVersion, kNoAnswer } kind = Kind::kNoAnswer;
  NodeInfo info;
  uint8_t version = 0;  // the node's, for kOtherVersion
};

// Connects to the node's socket and asks; waits at most `timeout_ms` for the answer.
NodeAnswer AskNode(const std::string& node, int timeout_ms);

// The list's heading and one node's line in its columns.
std::string NodeListHeading();
std::string NodeListLine(const NodeInfo& info);

// Prints the list to `out`; returns the number of live nodes.
int ListNodes(std::FILE* out, int timeout_ms);

}  // namespace ky
