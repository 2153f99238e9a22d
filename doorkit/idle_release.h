#pragma once
// Giving the processor away while the door waits for a key. There is no DOS
// multitasker to ask on Linux: the release sleeps in poll() on everything
// that can give a wait something to do (the caller's line, room on it for
// queued output, the sysop's keyboard and window size, a hang-up signal,
// the monitor's sockets) until the waiting loop's next deadline, which the
// loop computes from the clock; nothing is polled for on a timer.
#include <poll.h>

#include <cstdint>
#include <functional>

#include "doorkit/modem_line.h"
#include "platform/console/keyboard.h"
#include "monitor/monitor_server.h"

namespace ky {

// poll(2) or a stand-in for tests.
using PollFunction = std::function<int(pollfd* descriptors, nfds_t count, int timeout_ms)>;

// The timeout of a wait that only input ends.
inline constexpr int kNoTimeLimit = -1;

class IdleRelease {
 public:
  // `keyboard` and `monitor` may be null (no local keyboard, no monitor).
  IdleRelease(ModemLine& line, const Keyboard* keyboard, PollFunction poll = ::poll, MonitorServer* monitor = nullptr);

  // Returns at once when the line or a monitor holds input already; else
  // sleeps until the line has input or room for what is queued, the
  // keyboard has a key, the sysop's window changes size, a hang-up signal
  // arrives or a monitor types, or until `timeout_ms` pass (negative: no
  // limit); then serves the monitors what the wait found. True when the
  // waiting loop should look at its input and carrier again; false when
  // only the time ran out or only a monitor's own business (connecting,
  // asking, reading) woke it, so the loop reads nothing in vain.
  bool operator()(int timeout_ms) const;

 private:
  ModemLine& line_;
  const Keyboard* keyboard_;
  PollFunction poll_;
  MonitorServer* monitor_;
};

}  // namespace ky
