#include "platform/files/background_sync.h"

#include <fcntl.h>

#include <cerrno>

namespace ky {

bool BackgroundSync::Start(int fd) {
  if (Running()) return false;
  request_ = aiocb{};
  request_.aio_fildes = fd;
  request_.aio_sigevent.sigev_notify = SIGEV_NONE;
  if (aio_fsync(O_DSYNC, &request_) == 0) {
    started_ = true;
    return true;
  }
  // Without the resources for it now the final sync does all the work;
  // anything else is a descriptor no sync can serve.
  if (errno != EAGAIN && failure_ == 0) failure_ = errno;
  return false;
}

bool BackgroundSync::Running() {
  if (!started_) return false;
  if (aio_error(&request_) == EINPROGRESS) return true;
  Collect();
  return false;
}

void BackgroundSync::Collect() {
  const int error = aio_error(&request_);
  const ssize_t result = aio_return(&request_);
  started_ = false;
  if (result != 0 && failure_ == 0) failure_ = error > 0 ? error : EIO;
}

int BackgroundSync::Finish() {
  if (started_) {
    const aiocb* const list[] = {&request_};
    while (aio_error(&request_) == EINPROGRESS) aio_suspend(list, 1, nullptr);
    Collect();
  }
  const int failure = failure_;
  failure_ = 0;
  return failure;
}

}  // namespace ky
