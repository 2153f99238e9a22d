#pragma once
// A request to stop the program, raised by a signal handler (SIGTERM,
// SIGHUP, SIGINT) and seen by whoever waits: a flag for the checks between
// steps, and a descriptor that becomes readable, so that a wait in poll()
// wakes at once and a signal that came just before the wait is not missed.
#include <atomic>

#include "platform/files/descriptor.h"

namespace ky {

class StopRequest {
 public:
  StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // Async-signal-safe. The first signal is the one kept.
  void Raise(int signal) noexcept;
  // The signal that asked to stop, or 0.
  int Signal() const noexcept { return signal_.load(); }
  // Readable once a stop was raised (never read from: it stays readable).
  int Fd() const { return read_end_.Get(); }

 private:
  std::atomic<int> signal_{0};
  Descriptor read_end_;
  Descriptor write_end_;
};

// Ends the program as if `signal` had ended it at once (default action), so
// the one that started it sees the signal; returns 128 + signal where that
// does not happen.
int EndBySignal(int signal);

}  // namespace ky
