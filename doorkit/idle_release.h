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
#include <vector>

#include "doorkit/modem_line.h"
#include "platform/clock/clock.h"
#include "platform/console/keyboard.h"
#include "monitor/deadline.h"
#include "monitor/monitor_server.h"

namespace ky {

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
  // Should poll() itself fail (not a signal: no memory, say), nothing can
  // tell when to wake: it sleeps towards the timeout, at most
  // kFailedPollSleepMs, and returns true, so that the loop looks at its
  // input and carrier again without spinning.
  bool operator()(int timeout_ms) const;

  // A pause of `timeout_ms` by `clock` that serves the monitors meanwhile
  // and ends early only on a hang-up signal (for the waiting loop to look
  // at the carrier); the line and the keyboard are left for later.
  void Sleep(const Clock& clock, int timeout_ms) const;

  static constexpr int kFailedPollSleepMs = 1000;

 private:
  // poll() with the failure handled as operator() says: -1 then.
  int Poll(std::vector<pollfd>& descriptors, int timeout_ms) const;

  ModemLine& line_;
  const Keyboard* keyboard_;
  PollFunction poll_;
  MonitorServer* monitor_;
};

}  // namespace ky
