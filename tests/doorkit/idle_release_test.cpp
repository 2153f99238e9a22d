#include "doorkit/idle_release.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/recording_screen.h"
#include "fakes/memory_port.h"

namespace ky {
namespace {

class DescriptorKeyboard final : public Keyboard {
 public:
  explicit DescriptorKeyboard(int descriptor) : descriptor_(descriptor) {}
  bool KeyPressed() override { return false; }
  uint8_t ReadKey() override { return 0; }
  int WaitDescriptor() const override { return descriptor_; }

 private:
  int descriptor_;
};

// A port whose line input arrives on a descriptor.
class DescriptorPort final : public Port {
 public:
  explicit DescriptorPort(int descriptor) : descriptor_(descriptor) {}
  LineSettings ReadSettings() override { return {}; }
  void SetModemLines(bool, bool) override {}
  void EnableHardwareFlow(size_t, size_t) override {}
  void EnableSoftwareFlow(size_t, size_t) override {}
  bool Put(uint8_t) override { return true; }
  size_t TransmitRoom() override { return kTransmitBufferSize; }
  bool Ready() override { return false; }
  uint8_t Get() override { return 255; }
  bool Carrier() override { return true; }
  void FlushReceive() override {}
  void FlushTransmit() override {}
  void Pump(int) override {}
  int WaitDescriptor() const override { return descriptor_; }
  void Deactivate() override {}
  void Close() override {}

 private:
  int descriptor_;
};

struct PollCall {
  std::vector<pollfd> descriptors;
  int timeout_ms;
};

PollFunction Recording(std::vector<PollCall>& calls) {
  return [&calls](pollfd* descriptors, nfds_t count, int timeout_ms) {
    calls.push_back({{descriptors, descriptors + count}, timeout_ms});
    return 0;
  };
}

TEST(IdleReleaseTest, WaitsOneSliceOnTheLineAndTheKeyboard) {
  DescriptorPort port(7);
  ModemLine line(port);
  CallerInfo remote;
  remote.LocalMode = false;
  testing::RecordingScreen screen;
  line.CommOpen(remote, screen);
  DescriptorKeyboard keyboard(3);

  std::vector<PollCall> calls;
  IdleRelease release(line, &keyboard, Recording(calls));
  release();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].timeout_ms, IdleRelease::kSliceMs);
  ASSERT_EQ(calls[0].descriptors.size(), 2u);
  EXPECT_EQ(calls[0].descriptors[0].fd, 7);
  EXPECT_EQ(calls[0].descriptors[0].events, POLLIN);
  EXPECT_EQ(calls[0].descriptors[1].fd, 3);
  EXPECT_EQ(calls[0].descriptors[1].events, POLLIN);
}

TEST(IdleReleaseTest, LocalModeWithoutKeyboardStillGivesTheSliceAway) {
  MemoryPort port;
  ModemLine line(port);
  std::vector<PollCall> calls;
  IdleRelease release(line, nullptr, Recording(calls));
  release();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].timeout_ms, IdleRelease::kSliceMs);
  for (const pollfd& d : calls[0].descriptors) EXPECT_LT(d.fd, 0);
}

}  // namespace
}  // namespace ky
