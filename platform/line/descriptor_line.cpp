#include "platform/line/descriptor_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/line/exit_step.h"
#include "platform/line/hangup_signal.h"

namespace ky {

DescriptorLine::DescriptorLine(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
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

void DescriptorLine::Lose() {
  lost_ = true;
  transmit_.Clear();  // nobody is left to take it
}

void DescriptorLine::Pump(int wait_ms) {
  if (deactivated_ || released_ || lost_) return;
  if (Transfer() || wait_ms <= 0 || lost_) return;

  const short input = receive_.Room() > 0 ? POLLIN : 0;
  const short output = transmit_.Empty() ? 0 : POLLOUT;
  pollfd descriptors[2] = {{in_fd_, input, 0}, {out_fd_, output, 0}};
  nfds_t count = 2;
  if (in_fd_ == out_fd_) {
    descriptors[0].events = input | output;
    count = 1;
  }
  // A hang-up signal interrupts the wait (EINTR); the next Carrier() sees it.
  if (poll(descriptors, count, wait_ms) > 0) Transfer();
}

bool DescriptorLine::Transfer() {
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
      return moved;
    }
  }
  while (receive_.Room() > 0) {
    const auto block = receive_.BackBlock();
    const ssize_t got = read(in_fd_, block.data(), block.size());
    if (got > 0) {
      receive_.Commit(static_cast<size_t>(got));  // read on: an end right behind the bytes shows now
      moved = true;
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      Lose();  // EOF, EIO, ECONNRESET
      break;
    }
  }
  return moved;
}

}  // namespace ky
