#include "platform/line/descriptor_line.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/line/exit_step.h"
#include "platform/line/hangup_signal.h"

namespace ky {

bool GatheringPays(int fd) { return fd >= 0 && !isatty(fd); }

void PauseMicroseconds(int us) {
  const timespec pause{us / 1000000, static_cast<long>(us % 1000000) * 1000};
  nanosleep(&pause, nullptr);
}

DescriptorLine::DescriptorLine(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd), gathers_(GatheringPays(in_fd)) {
  CatchHangupSignals();
  RegisterOpenPort(*this);
}

DescriptorLine::~DescriptorLine() { UnregisterOpenPort(*this); }

void DescriptorLine::ReleaseLine() {
  UnregisterOpenPort(*this);
  released_ = true;
}

bool DescriptorLine::Put(uint8_t byte) { return transmit_.Push(byte); }

uint8_t DescriptorLine::Get() { return receive_.Empty() ? 255 : receive_.Pop(); }

bool DescriptorLine::Carrier() {
  return !lost_ && !released_ && !HangupSignalled() && DeviceCarrier();
}

int DescriptorLine::OutputWaitDescriptor() const {
  return transmit_.Empty() || deactivated_ || released_ || lost_ ? -1 : out_fd_;
}

bool DescriptorLine::HasLineSpeed() const {
  int modem_lines = 0;
  return ioctl(in_fd_, TIOCMGET, &modem_lines) == 0;
}

void DescriptorLine::Lose() {
  lost_ = true;
  transmit_.Clear();  // nobody is left to take it
}

void DescriptorLine::Pump(int wait_ms) {
  if (!Moving()) return;
  // Bytes that went out are news enough: no wait after them.
  const bool wrote = WriteQueued();
  if (!input_waiting_) Poll(wrote ? 0 : wait_ms, false);
  ReadWaiting();
}

size_t DescriptorLine::Send(std::span<const uint8_t> bytes) {
  if (!Moving() || (!transmit_.Empty() && (WriteQueued(), !transmit_.Empty()))) return 0;
  // A device that took part may take more at once (a pseudo-terminal's
  // kernel side passes what it holds on to the reader meanwhile), so the
  // writes go on until it refuses.
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t written = write(out_fd_, bytes.data() + sent, bytes.size() - sent);
    ++write_calls_;
    if (written > 0) {
      sent += static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Lose();  // EPIPE, ECONNRESET, EIO: the other side is gone
      break;
    }
  }
  return sent;
}

size_t DescriptorLine::Take(std::span<uint8_t> into) {
  if (!receive_.Empty()) return receive_.PopInto(into);
  if (!input_waiting_ || !Moving() || into.empty()) return 0;
  return ReadOnce(into);
}

void DescriptorLine::Await(int wait_ms, bool for_room) {
  if (!Moving() || !receive_.Empty() || input_waiting_) return;
  Poll(wait_ms, for_room);
}

void DescriptorLine::Gather(int wait_us) {
  if (!gathers_) return Await((wait_us + 999) / 1000, false);
  if (!Moving() || !receive_.Empty() || input_waiting_) return;
  PauseMicroseconds(wait_us);
  input_waiting_ = true;  // the stream flows: the next read need not ask poll() first
}

void DescriptorLine::Poll(int wait_ms, bool for_room) {
  const short input = !input_waiting_ && receive_.Room() > 0 ? POLLIN | POLLRDHUP : 0;
  const short output = !transmit_.Empty() || for_room ? POLLOUT : 0;
  pollfd descriptors[2] = {{in_fd_, input, 0}, {out_fd_, output, 0}};
  nfds_t count = 2;
  if (in_fd_ == out_fd_) {
    descriptors[0].events = static_cast<short>(input | output);
    count = 1;
  }
  // A hang-up signal interrupts the wait (EINTR); the next Carrier() sees it.
  if (poll(descriptors, count, wait_ms) <= 0) return;
  const short in_events = descriptors[0].revents;
  const short out_events = descriptors[count - 1].revents;
  constexpr short kEnd = POLLHUP | POLLERR | POLLRDHUP;
  if ((in_events & (POLLIN | kEnd)) != 0) input_waiting_ = true;
  if ((in_events & kEnd) != 0) end_reported_ = true;
  if ((out_events & (POLLOUT | POLLHUP | POLLERR)) != 0 && !transmit_.Empty()) WriteQueued();
}

void DescriptorLine::ReadWaiting() {
  while (input_waiting_ && receive_.Room() > 0 && Moving()) receive_.Commit(ReadOnce(receive_.BackBlock()));
}

size_t DescriptorLine::ReadOnce(std::span<uint8_t> into) {
  for (;;) {
    const ssize_t got = read(in_fd_, into.data(), into.size());
    ++read_calls_;
    if (got > 0) {
      // A short read took all there was, unless the other side's end was
      // reported: that shows on a read of its own, at once.
      if (static_cast<size_t>(got) < into.size() && !end_reported_) input_waiting_ = false;
      return static_cast<size_t>(got);
    }
    if (got < 0 && errno == EINTR) continue;
    input_waiting_ = false;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    Lose();  // EOF, EIO, ECONNRESET
    return 0;
  }
}

bool DescriptorLine::WriteQueued() {
  bool moved = false;
  while (!transmit_.Empty()) {
    const auto block = transmit_.FrontBlock();
    const ssize_t written = write(out_fd_, block.data(), block.size());
    ++write_calls_;
    if (written > 0) {
      transmit_.Drop(static_cast<size_t>(written));
      moved = true;
      if (static_cast<size_t>(written) < block.size()) break;  // the device is full for now
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      Lose();  // EPIPE, ECONNRESET, EIO: the other side is gone
      break;
    }
  }
  return moved;
}

}  // namespace ky
