#include "monitor/attach_session.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/console/terminal_keyboard.h"
#include "platform/console/terminal_renderer.h"
#include "platform/files/descriptor.h"
#include "monitor/monitor_folder.h"
#include "monitor/monitor_protocol.h"
#include "monitor/watch_rights.h"

namespace ky {

namespace {

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// One attachment's session after the hello: the node's frames drawn on the
// sysop's terminal, the sysop's keys sent to the node. Each step returns the
// exit code once the session is over, with the reason in `ending`.
class Attachment {
 public:
  Attachment(const std::string& node, int fd, TerminalRenderer& terminal, ScreenModel& screen, std::string& ending)
      : node_(node), fd_(fd), terminal_(terminal), screen_(screen), keyboard_(terminal), ending_(ending) {}

  // What the node sent: its hello, then snapshots and changes of its screen.
  std::optional<int> TakeFromNode() {
    char buffer[16384];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) return std::nullopt;
    std::vector<Frame> frames;
    if (n <= 0 || !reader_.Feed(std::string_view(buffer, static_cast<size_t>(n)), frames)) {
      // A node closes on a monitor it may not serve before saying a word.
      if (!greeted_ && n <= 0) {
        ending_ = NotYoursToWatch();
        return kNotYoursToWatch;
      }
      ending_ = n <= 0 ? "kymon: node " + node_ + " has ended."
                       : "kymon: node " + node_ + " sent what is not the monitor protocol";
      return greeted_ && n <= 0 ? 0 : 1;
    }
    for (const Frame& frame : frames) {
      if (const auto end = Apply(frame)) return end;
    }
    if (shown_) {
      ShowImage(image_, screen_);
      terminal_.Refresh();
    }
    return std::nullopt;
  }

  // The keys the sysop typed, up to the detach key.
  std::optional<int> PassKeys() {
    std::string keys;
    bool detach = false;
    while (!detach && keys.size() < kMaxFramePayload / 2 && keyboard_.KeyPressed()) {
      const uint8_t key = keyboard_.ReadKey();
      detach = key == kDetachKey;
      if (!detach) keys += static_cast<char>(key);
    }
    if (detach) {
      if (!keys.empty()) SendAll(fd_, EncodeFrame(FrameType::kKeys, keys));
      ending_ = "kymon: detached from node " + node_ + ".";
      return 0;
    }
    // A resize read as no key: the whole screen again, placed anew.
    terminal_.Refresh();
    if (!keys.empty() && !SendAll(fd_, EncodeFrame(FrameType::kKeys, keys))) {
      ending_ = "kymon: node " + node_ + " has ended.";
      return 0;
    }
    return std::nullopt;
  }

 private:
  std::optional<int> Apply(const Frame& frame) {
    bool good = true;
    if (frame.type == FrameType::kHello) {
      const auto version = DecodeNodeHello(frame.payload);
      greeted_ = version.has_value();
      if (version && *version != kMonitorProtocolVersion) {
        ending_ = "kymon: node " + node_ + " speaks monitor protocol " + std::to_string(*version) + ", this kymon " +
                  std::to_string(kMonitorProtocolVersion);
        return 1;
      }
      good = greeted_;
    } else if (frame.type == FrameType::kSnapshot) {
      good = ApplySnapshot(frame.payload, image_);
      shown_ = good;
    } else if (frame.type == FrameType::kChanges) {
      good = shown_ && ApplyChanges(frame.payload, image_);
    }
    if (good) return std::nullopt;
    ending_ = "kymon: node " + node_ + " sent what is not the monitor protocol";
    return 1;
  }

  const std::string& node_;
  const int fd_;
  TerminalRenderer& terminal_;
  ScreenModel& screen_;
  TerminalKeyboard keyboard_;
  std::string& ending_;
  FrameReader reader_;
  ScreenImage image_;
  bool greeted_ = false;
  bool shown_ = false;
};

// Says hello to the node as a monitor that attaches; the exit code when
// that already ends the attempt, with the reason in `ending`.
std::optional<int> SendHello(int fd, const std::string& node, std::string& ending) {
  if (SendAll(fd, EncodeFrame(FrameType::kHello, EncodeMonitorHello({kMonitorProtocolVersion, MonitorRole::kAttach})))) {
    return std::nullopt;
  }
  // A node that will not have us may close before our hello is through.
  if (errno == EPIPE || errno == ECONNRESET) {
    ending = NotYoursToWatch();
    return kNotYoursToWatch;
  }
  ending = "kymon: node " + node + " refused the connection";
  return 1;
}

}  // namespace

int AttachToNode(const std::string& node, const Deadline& connecting, std::string& ending) {
  const Descriptor connection = ConnectToNode(node, connecting);
  const int fd = connection.Get();
  if (fd < 0 && (errno == EACCES || errno == EPERM)) {
    ending = NotYoursToWatch();
    return kNotYoursToWatch;
  }
  if (fd < 0) {
    ending = "kymon: node " + node + ": " +
             (errno == ENOENT || errno == ECONNREFUSED ? std::string("not running")
              : errno == ETIMEDOUT                     ? std::string("no answer")
                                                       : std::strerror(errno));
    return 1;
  }
  // A node that will not have us closes at once, which the hello may
  // already meet (as the listing takes it too).
  if (const auto end = SendHello(fd, node, ending)) return *end;
  // The node's first word, before the terminal is taken: a node that will
  // not have us closes at once, one that says nothing is given up.
  pollfd first{fd, POLLIN, 0};
  char peek;
  if (connecting.Poll(&first, 1, connecting.LeftMs()) <= 0) {
    ending = "kymon: node " + node + ": no answer";
    return 1;
  }
  if (recv(fd, &peek, 1, MSG_PEEK) <= 0) {
    ending = NotYoursToWatch();
    return kNotYoursToWatch;
  }

  ScreenModel screen;
  TerminalRenderer terminal(screen, LocalTerminal(false));
  if (!terminal.Active()) {
    ending = "kymon: attaching needs a terminal";
    return 1;
  }
  terminal.SetCentred(true);
  Attachment attachment(node, fd, terminal, screen, ending);
  for (;;) {
    // A change of the window's size is read with the keys: the screen is placed anew.
    pollfd waits[3] = {
        {fd, POLLIN, 0}, {terminal.InputDescriptor(), POLLIN, 0}, {terminal.ResizeDescriptor(), POLLIN, 0}};
    if (poll(waits, 3, -1) < 0 && errno != EINTR) break;
    if (waits[0].revents != 0) {
      if (const auto end = attachment.TakeFromNode()) return *end;
    }
    if (waits[1].revents != 0 || waits[2].revents != 0) {
      if (const auto end = attachment.PassKeys()) return *end;
    }
  }
  ending = "kymon: " + std::string(std::strerror(errno));
  return 1;
}

}  // namespace ky
