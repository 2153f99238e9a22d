/*
 * Turns a timeout into an absolute end on the given clock and caps each wait at the time still
 * left.
 */
#include "monitor/deadline.h"

#include <algorithm>

namespace ky {

Deadline::Deadline(const Clock& clock, int timeout_ms, PollFunction poll)
    : clock_(clock), end_us_(clock.Microseconds() + static_cast<uint64_t>(std::max(timeout_ms, 0)) * 1000),
      poll_(std::move(poll)) {}

int Deadline::LeftMs() const {
  const uint64_t now = clock_.Microseconds();
  // Rounds up, so 1 µs left reads as 1 ms rather than 0, which callers take as expired.
  return now >= end_us_ ? 0 : static_cast<int>((end_us_ - now + 999) / 1000);
}

int Deadline::Poll(pollfd* descriptors, nfds_t count, int wait_ms) const {
  return poll_(descriptors, count, std::min(wait_ms, LeftMs()));
}

}  // namespace ky
