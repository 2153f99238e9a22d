#include "nightly/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/dos_path.h"
#include "platform/process/runtime_error.h"

namespace ky {

std::optional<RunLock> RunLock::Take() {
  const int fd = open(LocatePath(kRunLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) throw RuntimeError(IoErrorFromErrno(errno), std::string("RunLock, ") + kRunLockFileName);
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    close(fd);
    if (err == EWOULDBLOCK) return std::nullopt;
    throw RuntimeError(IoErrorFromErrno(err), std::string("RunLock, ") + kRunLockFileName);
  }
  return RunLock(fd);
}

RunLock::~RunLock() {
  if (fd_ >= 0) close(fd_);  // closing lets go of the lock
}

RunLock::RunLock(RunLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

}  // namespace ky
