#include "platform/process/stop_request.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace ky {

static_assert(std::atomic<int>::is_always_lock_free, "Raise runs in a signal handler");

StopRequest::StopRequest() {
  int ends[2];
  // Without the pipe the flag still works; a wait then notices it at its next wake.
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    read_end_.Reset(ends[0]);
    write_end_.Reset(ends[1]);
  }
}

void StopRequest::Raise(int signal) noexcept {
  int none = 0;
  signal_.compare_exchange_strong(none, signal);
  const int saved = errno;
  // A full pipe is readable already.
  if (write_end_.Valid()) static_cast<void>(write(write_end_.Get(), "", 1));
  errno = saved;
}

int EndBySignal(int signal) {
  struct sigaction by_default{};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  sigaction(signal, &by_default, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  return 128 + signal;
}

}  // namespace ky
