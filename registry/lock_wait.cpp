#include "registry/lock_wait.h"

#include <sys/file.h>

#include <cerrno>

namespace ky {

namespace {

LockWait* lock_wait = nullptr;

}  // namespace

void SetLockWait(LockWait* wait) { lock_wait = wait; }

int TakeLock(int fd, int operation) {
  const int mode = lock_wait != nullptr ? operation | LOCK_NB : operation;
  for (int refusals = 0; flock(fd, mode) != 0;) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || lock_wait == nullptr) return errno;
    lock_wait->Pause(++refusals);
  }
  return 0;
}

}  // namespace ky
