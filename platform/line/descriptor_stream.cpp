#include "platform/line/descriptor_stream.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/line/exit_step.h"
#include "platform/line/hangup_signal.h"

namespace ky {
namespace {

std::error_code ErrnoCode() { return {errno, std::generic_category()}; }

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

}  // namespace

bool GatheringPays(int fd) { return fd >= 0 && !isatty(fd); }

void PauseMicroseconds(int us) {
  const timespec pause{us / 1000000, static_cast<long>(us % 1000000) * 1000};
  nanosleep(&pause, nullptr);
}

std::error_code TakeNonBlocking(int fd, int& flags) {
  flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return ErrnoCode();
  return {};
}

void PutFlagsBack(int fd, int flags) {
  // At the end nothing is left to act on a refusal: the descriptor goes back as far as it lets us.
  (void)fcntl(fd, F_SETFL, flags);
}

DescriptorStream::DescriptorStream(int in_fd, int out_fd, int in_flags, int out_flags)
    : in_fd_(in_fd), out_fd_(out_fd), in_flags_(in_flags), out_flags_(out_flags), gathers_(GatheringPays(in_fd)) {
  RegisterOpenLine(*this);
}

DescriptorStream::~DescriptorStream() { UnregisterOpenLine(*this); }

void DescriptorStream::ReleaseLine() {
  UnregisterOpenLine(*this);
  released_ = true;
  PutFlagsBack(in_fd_, in_flags_);
  if (out_fd_ != in_fd_) PutFlagsBack(out_fd_, out_flags_);
}

bool DescriptorStream::HasLineSpeed() const {
  int modem_lines = 0;
  return ioctl(in_fd_, TIOCMGET, &modem_lines) == 0;
}

bool DescriptorStream::Carrier() const { return !lost_ && !released_ && !HangupSignalled() && DeviceCarrier(); }

std::error_code DescriptorStream::Lose(std::error_code error) {
  lost_ = true;
  input_waiting_ = false;
  return error;
}

LineIo DescriptorStream::Write(std::span<const uint8_t> bytes) {
  LineIo io;
  if (!Moving()) return io;
  // A device that took part may take more at once (a pseudo-terminal's
  // kernel side passes what it holds on to the reader meanwhile), so the
  // writes go on until it refuses.
  while (io.count < bytes.size()) {
    const ssize_t written = write(out_fd_, bytes.data() + io.count, bytes.size() - io.count);
    ++write_calls_;
    if (written > 0) {
      io.count += static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      // EPIPE, ECONNRESET, EIO: the other side is gone.
      if (written < 0 && !WouldBlock()) io.error = Lose(ErrnoCode());
      break;
    }
  }
  return io;
}

LineIo DescriptorStream::Read(std::span<uint8_t> into) {
  LineIo io;
  if (!Moving() || into.empty()) return io;
  if (!input_waiting_) {
    io.error = Poll(0, kWaitForInput);
    if (!input_waiting_) return io;
  }
  for (;;) {
    const ssize_t got = read(in_fd_, into.data(), into.size());
    ++read_calls_;
    if (got > 0) {
      io.count = static_cast<size_t>(got);
      // A short read took all there was, unless the other side's end was
      // reported: that shows on a read of its own, at once.
      if (io.count < into.size() && !end_reported_) input_waiting_ = false;
      return io;
    }
    if (got < 0 && errno == EINTR) continue;
    input_waiting_ = false;
    if (got < 0 && WouldBlock()) return io;
    io.error = Lose(got == 0 ? LineEnded() : ErrnoCode());  // EOF, EIO, ECONNRESET
    return io;
  }
}

std::error_code DescriptorStream::Wait(int wait_ms, WaitFor what) {
  if (!Moving()) return {};
  if ((what & kWaitForInput) != 0 && input_waiting_) return {};
  return Poll(wait_ms, what);
}

void DescriptorStream::Gather(int wait_us) {
  if (!gathers_) return LineStream::Gather(wait_us);
  if (!Moving() || input_waiting_) return;
  PauseMicroseconds(wait_us);
  input_waiting_ = true;  // the stream flows: the next read need not ask poll() first
}

std::error_code DescriptorStream::Poll(int wait_ms, WaitFor what) {
  const short input = (what & kWaitForInput) != 0 ? POLLIN | POLLRDHUP : 0;
  const short output = (what & kWaitForRoom) != 0 ? POLLOUT : 0;
  // The hang-up signal's descriptor ends any wait: a caller who is gone
  // sends nothing and takes nothing.
  pollfd descriptors[3] = {{in_fd_, input, 0}, {out_fd_, output, 0}, {HangupWaitDescriptor(), POLLIN, 0}};
  if (in_fd_ == out_fd_) {
    descriptors[0].events = static_cast<short>(input | output);
    descriptors[1].fd = -1;
  }
  // A signal interrupts the wait (EINTR): the next Carrier() looks at it.
  const int ready = poll_(descriptors, 3, wait_ms);
  if (ready < 0) return errno == EINTR ? std::error_code() : ErrnoCode();
  constexpr short kEnd = POLLHUP | POLLERR | POLLRDHUP;
  const short in_events = descriptors[0].revents;
  if ((in_events & kEnd) != 0) end_reported_ = true;
  if (end_reported_ || (input != 0 && (in_events & POLLIN) != 0)) input_waiting_ = true;
  // A wait for room alone never reads: a hang-up seen there ends the line
  // at once, or the wait would wake for it again and again.
  if (input == 0 && (in_events & (POLLHUP | POLLERR)) != 0) return Lose(LineEnded());
  return {};
}

}  // namespace ky
