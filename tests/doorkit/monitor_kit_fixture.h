#pragma once
// A door kit over fakes that serves the sysop's monitor on real sockets in
// a scratch board: its waits poll() the sockets without ever sleeping, and
// when nothing is there the fake clock moves on as the sleep would go (to
// the next thing the test scheduled, which runs then). Monitors of the
// test connect at the moments it names and read what the door served.
#include <poll.h>

#include <optional>
#include <stdexcept>

#include "doorkit/kit_fixture.h"
#include "doorkit/monitor_kit.h"
#include "fakes/scratch_dir.h"
#include "fakes/test_monitor.h"
#include "monitor/monitor_server.h"
#include "platform/line/hangup_signal.h"

namespace ky::testing {

class MonitorKitTest : public KitTest {
 protected:
  MonitorKitTest() {
    EXPECT_EQ(server.Open("1"), "");
    AttachMonitor(kit, server, [this](pollfd* descriptors, nfds_t count, int timeout_ms) {
      return Poll(descriptors, count, timeout_ms);
    });
  }

  int Poll(pollfd* descriptors, nfds_t count, int timeout_ms) {
    // The hang-up pipe is the process's own, written by other tests' children.
    for (nfds_t i = 0; i < count; ++i) {
      if (descriptors[i].fd == HangupWaitDescriptor()) descriptors[i].fd = -1;
    }
    const int ready = ::poll(descriptors, count, 0);
    // A wait that keeps finding its sockets ready without time passing
    // spins: what woke it was never handled.
    if (ready != 0 && ++polls_without_time_ > kSpinLimit) throw std::logic_error("a wait that spins");
    if (ready != 0 || timeout_ms == 0) return ready;
    polls_without_time_ = 0;
    PassTime(timeout_ms);
    return ::poll(descriptors, count, 0);
  }

  // Schedules a monitor attaching at `attach_at` and, a second later, a
  // look at whether it shows the door's screen as it is then.
  void AttachAt(double attach_at) {
    At(attach_at, [this] {
      monitor.emplace("1");
      monitor->Attach();
    });
    At(attach_at + 1, [this] {
      ASSERT_TRUE(monitor->Read());
      shown_in_time = monitor->shown && monitor->image == ImageOf(screen);
    });
  }

  ScratchDir board{true};
  MonitorServer server{screen, clock, [this](pollfd* descriptors, nfds_t count, int timeout_ms) {
                         return Poll(descriptors, count, timeout_ms);
                       }};
  std::optional<TestMonitor> monitor;
  bool shown_in_time = false;

 private:
  static constexpr int kSpinLimit = 1000;
  int polls_without_time_ = 0;
};

}  // namespace ky::testing
