/*
 * Adapts two file descriptors to the Link interface for the session's lifetime. Construction saves
 * their status flags and adds O_NONBLOCK, and destruction puts the saved flags back. Wait blocks
 * in poll, while Read and Write never block; both clear up_ on end of input or on any error other
 * than EINTR and would-block.
 */
#include "zmodem/link.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/line/descriptor_line.h"

namespace ky::zmodem {

FdLink::FdLink(int in_fd, int out_fd)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      in_flags_(fcntl(in_fd, F_GETFL)),
      out_flags_(fcntl(out_fd, F_GETFL)),
      gathers_(GatheringPays(in_fd)) {
  // A negative flags value means F_GETFL failed, so that descriptor is neither changed here nor
  // restored later.
  if (in_flags_ >= 0) fcntl(in_fd_, F_SETFL, in_flags_ | O_NONBLOCK);
  if (out_flags_ >= 0) fcntl(out_fd_, F_SETFL, out_flags_ | O_NONBLOCK);
}

FdLink::~FdLink() {
  if (in_flags_ >= 0) fcntl(in_fd_, F_SETFL, in_flags_);
  if (out_flags_ >= 0) fcntl(out_fd_, F_SETFL, out_flags_);
}

void FdLink::Wait(int wait_ms, bool want_write) {
  pollfd fds[2] = {{in_fd_, POLLIN, 0}, {out_fd_, POLLOUT, 0}};
  // With want_write false the count is 1, so only the input descriptor is polled.
  poll(fds, want_write ? 2 : 1, wait_ms);
}

void FdLink::Gather(int wait_us) {
  if (gathers_) {
    PauseMicroseconds(wait_us);
  } else {
    Link::Gather(wait_us);
  }
}

size_t FdLink::Read(std::span<uint8_t> into) {
  for (;;) {
    const ssize_t n = read(in_fd_, into.data(), into.size());
    if (n > 0) return static_cast<size_t>(n);
    if (n == 0) {
      up_ = false;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) up_ = false;
    return 0;
  }
}

size_t FdLink::Write(std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) up_ = false;
    break;
  }
  return done;
}

}  // namespace ky::zmodem
