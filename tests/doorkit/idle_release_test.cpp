#include "doorkit/idle_release.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/line_stub.h"
#include "fakes/memory_port.h"
#include "fakes/recording_screen.h"
#include "fakes/scratch_dir.h"
#include "platform/line/hangup_signal.h"
#include "monitor/monitor_folder.h"
#include "monitor/monitor_protocol.h"

namespace ky {
namespace {

using testing::FakeClock;

class DescriptorKeyboard final : public Keyboard {
 public:
  DescriptorKeyboard(int keys, int resize) : keys_(keys), resize_(resize) {}
  bool KeyPressed() override { return false; }
  uint8_t ReadKey() override { return 0; }
  int WaitDescriptor() const override { return keys_; }
  int ResizeWaitDescriptor() const override { return resize_; }

 private:
  int keys_;
  int resize_;
};

// A line whose input arrives on one descriptor and whose output waits for
// room on another; a stalled one takes nothing, so that output stays queued.
class DescriptorLine final : public testing::LineStub {
 public:
  DescriptorLine(int in, int out) : in_(in), out_(out) {}
  LineIo Write(std::span<const uint8_t> bytes) override { return {stalled ? 0 : bytes.size(), {}}; }
  LineIo Read(std::span<uint8_t> into) override {
    if (!typed || into.empty()) return {};
    typed = false;
    into[0] = 'k';
    return {1, {}};
  }
  LineDescriptors Descriptors() const override { return {in_, out_}; }

  bool stalled = false;
  bool typed = false;

 private:
  int in_;
  int out_;
};

struct PollCall {
  std::vector<pollfd> descriptors;
  int timeout_ms;
};

// Records each call; `ready` sets the events of the descriptor it names
// and returns what poll() would (`result` when no descriptor is named).
PollFunction Recording(std::vector<PollCall>& calls, int ready_fd = -1, short events = 0, int result = 0) {
  return [&calls, ready_fd, events, result](pollfd* descriptors, nfds_t count, int timeout_ms) {
    calls.push_back({{descriptors, descriptors + count}, timeout_ms});
    if (result < 0) errno = EINTR;
    if (ready_fd < 0) return result;
    for (nfds_t i = 0; i < count; ++i) {
      if (descriptors[i].fd == ready_fd) descriptors[i].revents = events;
    }
    return 1;
  };
}

class IdleReleaseTest : public ::testing::Test {
 protected:
  IdleReleaseTest() {
    CatchHangupSignals();
    CallerInfo remote;
    remote.LocalMode = false;
    line.CommOpen(remote, screen);
  }

  // Output that the line did not take waits in the kit's queue.
  void QueueOutput() {
    port.stalled = true;
    line.SendChar('x');
  }

  FakeClock clock;
  DescriptorLine port{7, 8};
  ModemLine line{port, clock};
  testing::RecordingScreen screen;
  DescriptorKeyboard keyboard{3, 4};
};

TEST_F(IdleReleaseTest, SleepsUntilTheDeadlineOnEverythingThatCanEndTheWait) {
  std::vector<PollCall> calls;
  const IdleRelease release(line, &keyboard, Recording(calls));
  EXPECT_FALSE(release(61044));  // only the time ran out: nothing to read
  QueueOutput();
  EXPECT_FALSE(release(kNoTimeLimit));
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].timeout_ms, 61044);
  EXPECT_EQ(calls[1].timeout_ms, kNoTimeLimit);
  const auto waited = [](const PollCall& call) {
    std::vector<std::pair<int, short>> waits;
    for (const pollfd& d : call.descriptors) {
      if (d.fd >= 0) waits.emplace_back(d.fd, d.events);
    }
    return waits;
  };
  const int hangup = HangupWaitDescriptor();
  ASSERT_GE(hangup, 0);
  using Waits = std::vector<std::pair<int, short>>;
  EXPECT_EQ(waited(calls[0]), (Waits{{7, POLLIN}, {3, POLLIN}, {4, POLLIN}, {hangup, POLLIN}}));
  // Queued output waits for room on the line too.
  EXPECT_EQ(waited(calls[1]), (Waits{{7, POLLIN}, {8, POLLOUT}, {3, POLLIN}, {4, POLLIN}, {hangup, POLLIN}}));
}

TEST_F(IdleReleaseTest, AnythingButTheTimeoutSendsTheLoopToLook) {
  QueueOutput();
  const struct {
    const char* name;
    int fd;
    short events;
    int result;
    bool look;
  } cases[] = {
      {"the caller typed", 7, POLLIN, 0, true},
      {"the caller hung up", 7, POLLHUP, 0, true},
      {"room for queued output", 8, POLLOUT, 0, true},
      {"the sysop typed", 3, POLLIN, 0, true},
      {"the sysop's window changed size", 4, POLLIN, 0, true},
      {"a hang-up signal", HangupWaitDescriptor(), POLLIN, 0, true},
      {"interrupted by a signal", -1, 0, -1, true},
      {"the time ran out", -1, 0, 0, false},
  };
  for (const auto& c : cases) {
    std::vector<PollCall> calls;
    const IdleRelease release(line, &keyboard, Recording(calls, c.fd, c.events, c.result));
    EXPECT_EQ(release(60000), c.look) << c.name;
  }
}

// A poll() that fails for another reason than a signal (no memory) cannot
// say when to wake: the release sleeps towards the deadline on no
// descriptor, a second at most, and sends the loop to look, so that a wait
// without a time limit neither spins nor misses a hang-up for long.
TEST_F(IdleReleaseTest, AFailingPollSleepsTowardsTheDeadlineInsteadOfSpinning) {
  const struct {
    int timeout_ms;
    int error;
    std::vector<int> sleeps;  // the timeouts of the calls on no descriptor
  } cases[] = {
      {kNoTimeLimit, ENOMEM, {IdleRelease::kFailedPollSleepMs}},
      {60000, ENOMEM, {IdleRelease::kFailedPollSleepMs}},
      {300, EINVAL, {300}},
      {60000, EINTR, {}},  // a signal: the loop looks at once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<PollCall> calls;
    const IdleRelease release(line, &keyboard, [&](pollfd* descriptors, nfds_t count, int timeout_ms) {
      calls.push_back({{descriptors, descriptors + count}, timeout_ms});
      if (count == 0) return 0;
      errno = c.error;
      return -1;
    });
    EXPECT_TRUE(release(c.timeout_ms));
    std::vector<int> sleeps;
    for (const PollCall& call : calls) {
      if (call.descriptors.empty()) sleeps.push_back(call.timeout_ms);
    }
    EXPECT_EQ(sleeps, c.sleeps);
  }
}

TEST_F(IdleReleaseTest, APauseEndsEarlyOnlyForAHangUpSignal) {
  testing::FakeClock clock;
  std::vector<PollCall> calls;
  const IdleRelease quiet(line, &keyboard, [&](pollfd* descriptors, nfds_t count, int timeout_ms) {
    calls.push_back({{descriptors, descriptors + count}, timeout_ms});
    clock.AdvanceTicks(static_cast<uint32_t>(timeout_ms * kTicksPerSecond / 1000 + 1));
    return 0;
  });
  const uint32_t start = clock.Ticks();
  quiet.Sleep(clock, 1000);
  EXPECT_GE(clock.Ticks() - start, 18u);
  ASSERT_EQ(calls.size(), 1u);
  // The line and the keyboard are left for the wait after the pause.
  for (const pollfd& d : calls[0].descriptors) EXPECT_EQ(d.fd, HangupWaitDescriptor());

  calls.clear();
  const IdleRelease hung_up(line, &keyboard, Recording(calls, HangupWaitDescriptor(), POLLIN));
  hung_up.Sleep(clock, 1000);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(IdleReleaseTest, InputAlreadyTakenOffTheLineEndsTheWaitWithoutSleeping) {
  port.typed = true;
  ASSERT_TRUE(line.CarrierPresent());  // the look at the line takes the key off it
  std::vector<PollCall> calls;
  const IdleRelease release(line, &keyboard, Recording(calls));
  EXPECT_TRUE(release(60000));
  EXPECT_TRUE(calls.empty());
}

TEST_F(IdleReleaseTest, LocalModeWithoutKeyboardStillSleeps) {
  MemoryPort memory;
  FakeClock clock;
  ModemLine local(memory, clock);
  std::vector<PollCall> calls;
  const IdleRelease release(local, nullptr, Recording(calls));
  EXPECT_FALSE(release(1500));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].timeout_ms, 1500);
  for (const pollfd& d : calls[0].descriptors) {
    if (d.fd != HangupWaitDescriptor()) {
      EXPECT_LT(d.fd, 0);
    }
  }
}

// What a monitor does to the door's wait, on real sockets and the real
// poll() that never sleeps (what a wait would find at once): connecting
// and greeting are served without sending the loop to read its input; an
// attached monitor with nothing queued is waited on for its input only, so
// the door sleeps on; the monitor's keys end the wait.
TEST(IdleReleaseMonitorTest, AnAttachedMonitorLetsTheDoorSleepAndItsKeysEndTheWait) {
  testing::ScratchDir board(true);
  ScreenModel screen;
  testing::FakeClock clock;
  MonitorServer server(screen, clock);
  ASSERT_EQ(server.Open("1"), "");
  MemoryPort memory;
  ModemLine line(memory, clock);
  std::vector<PollCall> calls;
  int found = 0;
  const IdleRelease release(
      line, nullptr,
      [&](pollfd* descriptors, nfds_t count, int timeout_ms) {
        // The hang-up pipe is shared with the death test's child, which wrote it.
        for (nfds_t i = 0; i < count; ++i) {
          if (descriptors[i].fd == HangupWaitDescriptor()) descriptors[i].fd = -1;
        }
        calls.push_back({{descriptors, descriptors + count}, timeout_ms});
        return found = ::poll(descriptors, count, 0);
      },
      &server);
  const Descriptor monitor = ConnectToNode("1", Deadline(clock, 0));
  ASSERT_TRUE(monitor.Valid());
  const auto send_frame = [&monitor](FrameType type, const std::string& payload) {
    const std::string frame = EncodeFrame(type, payload);
    ASSERT_EQ(send(monitor.Get(), frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
  };

  send_frame(FrameType::kHello, EncodeMonitorHello({kMonitorProtocolVersion, MonitorRole::kAttach}));
  EXPECT_FALSE(release(60000));
  EXPECT_GT(found, 0);
  EXPECT_EQ(server.Attached(), 1u);

  EXPECT_FALSE(release(60000));
  EXPECT_EQ(found, 0);
  EXPECT_EQ(calls.back().timeout_ms, 60000);
  std::vector<short> monitor_waits;
  for (const pollfd& d : calls.back().descriptors) {
    if (d.fd >= 0) monitor_waits.push_back(d.events);
  }
  EXPECT_EQ(monitor_waits, (std::vector<short>{POLLIN, POLLIN}));  // the listening socket, the monitor

  send_frame(FrameType::kKeys, "x");
  EXPECT_TRUE(release(60000));
  ASSERT_TRUE(server.KeyWaiting());
  EXPECT_EQ(server.ReadKey(), 'x');
}

// A signal that comes before the wait begins is not lost: the real poll()
// returns at once instead of sleeping the whole minute. Nothing else is
// waited on, so only the signal can end the wait.
TEST_F(IdleReleaseTest, HangUpSignalBeforeTheWaitEndsItAtOnce) {
  EXPECT_EXIT(
      {
        std::raise(SIGHUP);
        MemoryPort memory;
        FakeClock clock;
        ModemLine quiet(memory, clock);
        const IdleRelease release(quiet, nullptr);
        std::exit(release(60000) && HangupSignalled() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ky
