#include "platform/zmodem/link.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ky::zmodem {

FdLink::FdLink(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd), in_flags_(fcntl(in_fd, F_GETFL)), out_flags_(fcntl(out_fd, F_GETFL)) {
  if (in_flags_ >= 0) fcntl(in_fd_, F_SETFL, in_flags_ | O_NONBLOCK);
  if (out_flags_ >= 0) fcntl(out_fd_, F_SETFL, out_flags_ | O_NONBLOCK);
}

FdLink::~FdLink() {
  if (in_flags_ >= 0) fcntl(in_fd_, F_SETFL, in_flags_);
  if (out_flags_ >= 0) fcntl(out_fd_, F_SETFL, out_flags_);
}

void FdLink::Wait(int wait_ms, bool want_write) {
  pollfd fds[2] = {{in_fd_, POLLIN, 0}, {out_fd_, POLLOUT, 0}};
  poll(fds, want_write ? 2 : 1, wait_ms);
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

PortLink::PortLink(Port& port) : port_(port) {
  const uint32_t speed = port.ReadSettings().speed;
  queue_limit_ = std::clamp<size_t>(speed / 40, kLeastQueue, Port::kTransmitBufferSize);
}

void PortLink::Wait(int wait_ms, bool want_write) {
  // Bytes taken in while writing already wait in the port: the descriptor
  // has nothing more to say about them, so a wait would sleep its full time
  // with the answer at hand. Below the in-flight limit the engine may write
  // on at once: waiting here would cost a pause for every queueful on a fast
  // line.
  if (port_.Ready() || (want_write && Queued() < queue_limit_)) {
    port_.Pump(0);
    return;
  }
  // The port moves queued bytes out while it waits for input.
  port_.Pump(want_write ? std::min(wait_ms, 5) : wait_ms);
}

size_t PortLink::Read(std::span<uint8_t> into) {
  size_t n = 0;
  while (n < into.size() && port_.Ready()) into[n++] = port_.Get();
  return n;
}

size_t PortLink::Queued() const {
  return Port::kTransmitBufferSize - std::min(port_.TransmitRoom(), Port::kTransmitBufferSize);
}

size_t PortLink::Write(std::span<const uint8_t> bytes) {
  const size_t queued = Queued();
  if (queued >= queue_limit_) return 0;
  const size_t can = std::min(bytes.size(), queue_limit_ - queued);
  size_t n = 0;
  while (n < can && port_.Put(bytes[n])) ++n;
  port_.Pump(0);
  return n;
}

}  // namespace ky::zmodem
