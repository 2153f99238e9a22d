#pragma once
// poll(2) as a value, so that a wait can be given a stand-in in tests (one
// that moves a fake clock instead of sleeping).
#include <poll.h>

#include <functional>

namespace ky {

using PollFunction = std::function<int(pollfd* descriptors, nfds_t count, int timeout_ms)>;

}  // namespace ky
