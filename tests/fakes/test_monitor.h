#pragma once
// A sysop's monitor as a test drives it: its end of a node's socket, frames
// sent by hand, and what arrived read without waiting into the node's
// screen as the monitor would show it.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "monitor/monitor_folder.h"
#include "monitor/monitor_protocol.h"

namespace ky::testing {

class TestMonitor {
 public:
  explicit TestMonitor(const std::string& node) : fd_(ConnectToNode(node, Deadline(clock_, 0))) {}
  ~TestMonitor() { Hang(); }
  bool Connected() const { return fd_.Valid(); }
  void Hang() { fd_.Reset(); }
  void Send(FrameType type, const std::string& payload) { SendBytes(EncodeFrame(type, payload)); }
  void SendBytes(const std::string& bytes) {
    ASSERT_EQ(send(fd_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  void Attach() { Send(FrameType::kHello, EncodeMonitorHello({kMonitorProtocolVersion, MonitorRole::kAttach})); }
  void List() { Send(FrameType::kHello, EncodeMonitorHello({kMonitorProtocolVersion, MonitorRole::kList})); }
  // Takes what has arrived; false once the node has ended the connection.
  bool Read() {
    char buffer[65536];
    for (;;) {
      const ssize_t n = recv(fd_.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) return false;
      if (n < 0) return errno == EAGAIN;
      std::vector<Frame> got;
      EXPECT_TRUE(reader_.Feed(std::string_view(buffer, static_cast<size_t>(n)), got));
      for (Frame& frame : got) {
        if (frame.type == FrameType::kSnapshot) {
          EXPECT_TRUE(ApplySnapshot(frame.payload, image));
          shown = true;
        } else if (frame.type == FrameType::kChanges) {
          EXPECT_TRUE(ApplyChanges(frame.payload, image));
        } else if (frame.type == FrameType::kNodeInfo) {
          if (const auto decoded = DecodeNodeInfo(frame.payload)) info = *decoded;
        }
        frames.push_back(std::move(frame));
      }
    }
  }
  std::vector<FrameType> Types() const {
    std::vector<FrameType> types;
    for (const Frame& frame : frames) types.push_back(frame.type);
    return types;
  }

  std::vector<Frame> frames;
  ScreenImage image;
  bool shown = false;  // a snapshot has come
  NodeInfo info;       // the last description the node gave

 private:
  FakeClock clock_;
  Descriptor fd_;
  FrameReader reader_;
};

}  // namespace ky::testing
