#include "nightly/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <string>

#include "platform/files/dos_path.h"
#include "platform/process/runtime_error.h"

namespace ky {

std::optional<RunLock> RunLock::Take() {
  Descriptor fd(open(LocatePath(kRunLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644));
  if (!fd.Valid()) throw RuntimeError(IoErrorFromErrno(errno), std::string("RunLock, ") + kRunLockFileName);
  while (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return std::nullopt;
    throw RuntimeError(IoErrorFromErrno(errno), std::string("RunLock, ") + kRunLockFileName);
  }
  return RunLock(std::move(fd));
}

}  // namespace ky
