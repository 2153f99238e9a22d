#pragma once
// poll() for tests that must not wait for the wall clock: what the
// descriptors hold is found at once, and when nothing is there the fake
// clock moves on by the timeout, as the sleep would have lasted.
#include <poll.h>

#include <stdexcept>
#include <vector>

#include "fakes/fake_clock.h"

namespace ky::testing {

class PollOnFakeClock {
 public:
  explicit PollOnFakeClock(FakeClock& clock) : clock_(clock) {}

  int operator()(pollfd* descriptors, nfds_t count, int timeout_ms) {
    timeouts.push_back(timeout_ms);
    const int ready = ::poll(descriptors, count, 0);
    if (ready != 0 || timeout_ms == 0) return ready;
    if (timeout_ms < 0) throw std::logic_error("a wait without time limit on a fake clock");
    clock_.AdvanceTicks(static_cast<uint32_t>((static_cast<uint64_t>(timeout_ms) * 182 + 9999) / 10000));
    return 0;
  }

  std::vector<int> timeouts;  // of every call, in milliseconds

 private:
  FakeClock& clock_;
};

}  // namespace ky::testing
