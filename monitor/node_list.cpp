/*
 * Builds kymon's list of nodes. Each node named in the monitor folder is connected to in turn,
 * sent a hello as a lister, and read until it gives its description, another protocol version or a
 * refusal, or until the deadline passes. AskNode sorts the outcome into a NodeAnswer kind, and
 * ListNodes turns each kind into a line and a count. Column and IdleText lay the values out in
 * fixed-width columns.
 */
#include "monitor/node_list.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/descriptor.h"
#include "platform/text/text_helpers.h"
#include "monitor/monitor_folder.h"

namespace ky {

namespace {

// A text cut or padded to `width` characters of UTF-8. Control bytes from a
// file name or a peer never reach the terminal, not even inside a broken
// UTF-8 sequence.
std::string Column(const std::string& text, size_t width) {
  // Each pass takes one character. Its lead byte gives its length: 4 from 0xF0, 3 from 0xE0, 2
  // from 0xC0, otherwise 1. A stray continuation byte therefore counts as a character of its own,
  // and substr stops at the end of a sequence that is cut short.
  const std::string safe = ShownText(text);
  std::string out;
  size_t shown = 0;
  for (size_t i = 0; i < safe.size() && shown < width; ++shown) {
    size_t length = 1;
    const auto lead = static_cast<uint8_t>(safe[i]);
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    out += safe.substr(i, length);
    i += length;
  }
  // shown never goes past width, so the padding cannot underflow: "NODE" at width 6 takes 4
  // characters and gets 2 spaces.
  return out + std::string(width - shown, ' ');
}

std::string IdleText(uint32_t seconds) {
  char text[32];
  // These values always fit the buffer (and snprintf cuts rather than overruns), so the count needs no check.
  if (seconds >= 3600) {
    // 3725 seconds gives 1:02:05; under an hour there is no hour field, so 125 gives 2:05.
    std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
  }
  return text;
}

}  // namespace

NodeAnswer AskNode(const std::string& node, const Deadline& deadline) {
  NodeAnswer answer;
  const Descriptor connection = ConnectToNode(node, deadline);
  const int fd = connection.Get();
  if (fd < 0) {
    // No socket, or nobody listening on it, means a dead node; a timeout means no answer within
    // the deadline; any other failure counts as refused.
    answer.kind = errno == ECONNREFUSED || errno == ENOENT ? NodeAnswer::Kind::kDead
                  : errno == ETIMEDOUT                     ? NodeAnswer::Kind::kNoAnswer
                                                           : NodeAnswer::Kind::kRefused;
    return answer;
  }
  // Asking as a lister makes the node send its hello and description and then end the connection
  // instead of attaching.
  const std::string hello = EncodeFrame(FrameType::kHello, EncodeMonitorHello({kMonitorProtocolVersion, MonitorRole::kList}));
  if (send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hello.size())) {
    answer.kind = NodeAnswer::Kind::kRefused;
    return answer;
  }
  FrameReader reader;
  std::vector<Frame> frames;
  bool greeted = false;
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    // Each pass waits only for what is left of the one deadline; a wait that ends with nothing
    // read keeps the kind set so far, which is kNoAnswer by default.
    const int ready = deadline.Poll(&wait, 1, deadline.LeftMs());
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      // Closed before a word: the node would not have us.
      if (!greeted) answer.kind = NodeAnswer::Kind::kRefused;
      break;
    }
    if (!reader.Feed(std::string_view(buffer, static_cast<size_t>(n)), frames)) break;
    for (const Frame& frame : frames) {
      if (frame.type == FrameType::kHello) {
        const auto version = DecodeNodeHello(frame.payload);
        greeted = version.has_value();
        if (version && *version != kMonitorProtocolVersion) {
          answer.kind = NodeAnswer::Kind::kOtherVersion;
          answer.version = *version;
        }
      } else if (frame.type == FrameType::kNodeInfo && greeted) {
        if (const auto info = DecodeNodeInfo(frame.payload)) {
          answer.kind = NodeAnswer::Kind::kInfo;
          answer.info = *info;
        }
      }
    }
    frames.clear();
    if (answer.kind == NodeAnswer::Kind::kInfo || answer.kind == NodeAnswer::Kind::kOtherVersion) break;
  }
  return answer;
}

std::string NodeListHeading() {
  // The widths 6, 25, 18, 5, 7 and 40, with one space between, make a row of 106 characters before
  // the newline; NodeListLine uses the same widths.
  return Column("NODE", 6) + " " + Column("CALLER", 25) + " " + Column("GAME", 18) + " " + Column("LEFT", 5) + " " +
         Column("IDLE", 7) + " " + Column("DOING", 40) + "\n";
}

std::string NodeListLine(const NodeInfo& info) {
  return Column(info.node, 6) + " " + Column(info.caller, 25) + " " + Column(info.game, 18) + " " +
         Column(std::to_string(info.minutes_left), 5) + " " + Column(IdleText(info.idle_seconds), 7) + " " +
         Column(info.activity, 40) + "\n";
}

NodeListing ListNodes(const Clock& clock, int timeout_ms, const PollFunction& poll) {
  NodeListing listing;
  const NodeNames nodes = ListNodeNames();
  listing.folder_error = nodes.error;
  std::string lines;
  for (const std::string& node : nodes.names) {
    // Each node gets a fresh deadline of timeout_ms, so a slow node does not shorten the time of
    // those after it.
    const NodeAnswer answer = AskNode(node, Deadline(clock, timeout_ms, poll));
    switch (answer.kind) {
      case NodeAnswer::Kind::kInfo:
        lines += NodeListLine(answer.info);
        ++listing.live;
        break;
      case NodeAnswer::Kind::kDead: break;  // a node that died; its successor replaces the socket
      case NodeAnswer::Kind::kRefused:
        lines += Column(node, 6) + " (not yours to watch)\n";
        ++listing.refused;
        break;
      case NodeAnswer::Kind::kOtherVersion:
        lines += Column(node, 6) + " (speaks monitor protocol " + std::to_string(answer.version) + ")\n";
        ++listing.live;
        break;
      // A silent node gets a line but counts neither as live nor as refused.
      case NodeAnswer::Kind::kNoAnswer: lines += Column(node, 6) + " (no answer)\n"; break;
    }
  }
  // When the folder cannot be read, the text stays empty and only the errno is reported; when no
  // line was made, one sentence replaces the heading.
  if (listing.folder_error != 0) return listing;
  listing.text = lines.empty() ? "No door node is running here.\n" : NodeListHeading() + lines;
  return listing;
}

}  // namespace ky
