#pragma once
// The line a Zmodem session runs over, as the driver sees it: wait, read
// what has arrived, write what fits. Two sides: file descriptors (kyzm on
// its standard streams) and the door's modem line (ky::Port).
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/line/port.h"

namespace ky::zmodem {

class Link {
 public:
  virtual ~Link() = default;
  // Waits at most `wait_ms` for received bytes, or with `want_write` for
  // room to send.
  virtual void Wait(int wait_ms, bool want_write) = 0;
  // Takes received bytes; 0 when none wait.
  virtual size_t Read(std::span<uint8_t> into) = 0;
  // Sends what fits without waiting; the count taken.
  virtual size_t Write(std::span<const uint8_t> bytes) = 0;
  // False once the line is gone (end of input, hang-up, broken pipe).
  virtual bool Up() const = 0;
  // True while bytes that Write() took have not reached the line yet; an
  // empty Write() moves them on.
  virtual bool Holding() const { return false; }
};

// Two descriptors, switched to non-blocking for the session and put back
// as they were afterwards.
class FdLink final : public Link {
 public:
  FdLink(int in_fd, int out_fd);
  ~FdLink() override;
  FdLink(const FdLink&) = delete;
  FdLink& operator=(const FdLink&) = delete;

  void Wait(int wait_ms, bool want_write) override;
  size_t Read(std::span<uint8_t> into) override;
  size_t Write(std::span<const uint8_t> bytes) override;
  bool Up() const override { return up_; }

 private:
  int in_fd_;
  int out_fd_;
  int in_flags_;
  int out_flags_;
  bool up_ = true;
};

// The door's modem line. Keeps no more than about a quarter second of data
// (at the line's speed) in the port's transmit queue, so that what is in
// flight when the receiver asks for a repeat stays small; but never less
// than four blocks, so that a fast line is fed a few KiB per system call
// (the sender's window, measured from what the receiver confirms, bounds
// what is in flight once the transfer runs).
class PortLink final : public Link {
 public:
  static constexpr size_t kLeastQueue = 4096;

  explicit PortLink(Port& port);

  void Wait(int wait_ms, bool want_write) override;
  size_t Read(std::span<uint8_t> into) override;
  size_t Write(std::span<const uint8_t> bytes) override;
  bool Up() const override { return port_.Carrier(); }

 private:
  size_t Queued() const;

  Port& port_;
  size_t queue_limit_;
};

}  // namespace ky::zmodem
