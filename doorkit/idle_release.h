#pragma once
// Giving the processor away while the door waits for a key. There is no DOS
// multitasker to ask on Linux: the release waits in poll() on the caller's
// line, the sysop's keyboard and the monitor's sockets for one short slice
// and returns as soon as any has input.
#include <poll.h>

#include <cstdint>
#include <functional>

#include "doorkit/modem_line.h"
#include "platform/console/keyboard.h"
#include "platform/monitor/monitor_server.h"

namespace ky {

// poll(2) or a stand-in for tests.
using PollFunction = std::function<int(pollfd* descriptors, nfds_t count, int timeout_ms)>;

class IdleRelease {
 public:
  // Input on the line or the keyboard ends the wait at once; the slice only
  // bounds how late clock-driven work (the bell, the status clock, queued
  // output) runs. Five wakeups a second keep an idle door under 0.1% of a
  // core even on machines where a wakeup is costly.
  static constexpr int kSliceMs = 200;

  // `keyboard` and `monitor` may be null (no local keyboard, no monitor).
  IdleRelease(ModemLine& line, const Keyboard* keyboard, PollFunction poll = ::poll, MonitorServer* monitor = nullptr);

  // Waits at most one slice for input on the line, the keyboard or a
  // monitor, then serves the monitors what the wait found.
  void operator()() const;

 private:
  ModemLine& line_;
  const Keyboard* keyboard_;
  PollFunction poll_;
  MonitorServer* monitor_;
};

}  // namespace ky
