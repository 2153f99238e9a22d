#include "platform/line/hangup_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <signal.h>

namespace ky {
namespace {

volatile std::sig_atomic_t hangup_signalled = 0;
// The pipe the handler writes one byte into; nothing ever reads it.
int wake_pipe[2] = {-1, -1};

void OnHangup(int) {
  const int saved_errno = errno;
  hangup_signalled = 1;
  if (wake_pipe[1] >= 0) {
    const char byte = 1;
    // A full pipe is as ready as one byte makes it: nothing to do on failure.
    (void)!write(wake_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

}  // namespace

void CatchHangupSignals() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnHangup;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting poll() returns at once
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool HangupSignalled() { return hangup_signalled != 0; }

int HangupWaitDescriptor() { return wake_pipe[0]; }

}  // namespace ky
