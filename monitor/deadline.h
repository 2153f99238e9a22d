#pragma once
// How long the monitor's side may wait on something that is not its own
// (another node's socket, the folder's lock): a deadline on a clock, and the
// poll() that sleeps towards it. Tests give a fake clock and a poll() that
// moves it, so that nothing waits for the wall clock.
#include <poll.h>

#include <cstdint>
#include <functional>

#include "platform/clock/clock.h"
#include "platform/files/poll_function.h"

namespace ky {

class Deadline {
 public:
  Deadline(const Clock& clock, int timeout_ms, PollFunction poll = ::poll);

  // Milliseconds left, 0 once the deadline has passed.
  int LeftMs() const;
  // poll() on `descriptors` for at most `wait_ms`, never past the deadline.
  int Poll(pollfd* descriptors, nfds_t count, int wait_ms) const;
  // Sleeps `wait_ms`, never past the deadline.
  void Sleep(int wait_ms) const { Poll(nullptr, 0, wait_ms); }

 private:
  const Clock& clock_;
  uint64_t end_us_;
  PollFunction poll_;
};

}  // namespace ky
