#include "monitor/attach_session.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/console/terminal_keyboard.h"
#include "platform/console/terminal_renderer.h"
#include "platform/files/descriptor.h"
#include "platform/monitor/monitor_folder.h"
#include "platform/monitor/monitor_protocol.h"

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

}  // namespace

int AttachToNode(const std::string& node, std::string& ending) {
  const Descriptor connection = ConnectToNode(node);
  const int fd = connection.Get();
  if (fd < 0) {
    ending = "kymon: node " + node + ": " +
             (errno == ENOENT || errno == ECONNREFUSED ? std::string("not running") : std::strerror(errno));
    return 1;
  }
  if (!SendAll(fd, EncodeFrame(FrameType::kHello, EncodeMonitorHello({kMonitorProtocolVersion, MonitorRole::kAttach})))) {
    ending = "kymon: node " + node + " refused the connection";
    return 1;
  }

  ScreenModel screen;
  ScreenImage image;
  TerminalRenderer terminal(screen, LocalTerminal(false));
  if (!terminal.Active()) {
    ending = "kymon: attaching needs a terminal";
    return 1;
  }
  terminal.SetCentred(true);
  TerminalKeyboard keyboard(terminal);
  FrameReader reader;
  bool greeted = false;
  bool shown = false;
  for (;;) {
    pollfd waits[2] = {{fd, POLLIN, 0}, {terminal.InputDescriptor(), POLLIN, 0}};
    if (poll(waits, 2, -1) < 0 && errno != EINTR) break;
    if (waits[0].revents != 0) {
      char buffer[16384];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      std::vector<Frame> frames;
      if (n <= 0 || !reader.Feed(std::string_view(buffer, static_cast<size_t>(n)), frames)) {
        ending = !greeted ? "kymon: node " + node + " refused the connection (only its own user, root or the "
                            "sysops' group may watch)"
                 : n <= 0 ? "kymon: node " + node + " has ended."
                          : "kymon: node " + node + " sent what is not the monitor protocol";
        return greeted && n <= 0 ? 0 : 1;
      }
      for (const Frame& frame : frames) {
        bool good = true;
        if (frame.type == FrameType::kHello) {
          const auto version = DecodeNodeHello(frame.payload);
          greeted = version.has_value();
          if (version && *version != kMonitorProtocolVersion) {
            ending = "kymon: node " + node + " speaks monitor protocol " + std::to_string(*version) + ", this kymon " +
                     std::to_string(kMonitorProtocolVersion);
            return 1;
          }
          good = greeted;
        } else if (frame.type == FrameType::kSnapshot) {
          good = ApplySnapshot(frame.payload, image);
          shown = good;
        } else if (frame.type == FrameType::kChanges) {
          good = shown && ApplyChanges(frame.payload, image);
        }
        if (!good) {
          ending = "kymon: node " + node + " sent what is not the monitor protocol";
          return 1;
        }
      }
      if (shown) {
        ShowImage(image, screen);
        terminal.Refresh();
      }
    }
    if (waits[1].revents != 0) {
      std::string keys;
      bool detach = false;
      while (!detach && keys.size() < kMaxFramePayload / 2 && keyboard.KeyPressed()) {
        const uint8_t key = keyboard.ReadKey();
        detach = key == kDetachKey;
        if (!detach) keys += static_cast<char>(key);
      }
      if (detach) {
        if (!keys.empty()) SendAll(fd, EncodeFrame(FrameType::kKeys, keys));
        ending = "kymon: detached from node " + node + ".";
        return 0;
      }
      // A resize read as no key: the whole screen again, placed anew.
      terminal.Refresh();
      if (!keys.empty() && !SendAll(fd, EncodeFrame(FrameType::kKeys, keys))) {
        ending = "kymon: node " + node + " has ended.";
        return 0;
      }
    }
  }
  ending = "kymon: " + std::string(std::strerror(errno));
  return 1;
}

}  // namespace ky
