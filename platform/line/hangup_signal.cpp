#include "platform/line/hangup_signal.h"

#include <csignal>

namespace ky {
namespace {

volatile std::sig_atomic_t hangup_signalled = 0;

void OnHangup(int) { hangup_signalled = 1; }

}  // namespace

void CatchHangupSignals() {
  struct sigaction action {};
  action.sa_handler = OnHangup;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting poll() returns at once
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

bool HangupSignalled() { return hangup_signalled != 0; }

}  // namespace ky
