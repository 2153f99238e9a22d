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
  // Lets about `wait_us` pass without waking for the bytes that arrive in
  // the meantime, so that a fast stream is read in larger pieces: a reader
  // that sleeps on the line between the sender's writes costs the sender a
  // wakeup for each. A link that cannot do that waits as Wait() does.
  virtual void Gather(int wait_us) { Wait((wait_us + 999) / 1000, false); }
};

// Two descriptors, switched to non-blocking for the session and put back
// as they were afterwards. Gathering pauses only where it pays (not on a
// terminal).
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
  void Gather(int wait_us) override;

 private:
  int in_fd_;
  int out_fd_;
  int in_flags_;
  int out_flags_;
  bool gathers_;
  bool up_ = true;
};

// The door's modem line, used as kyzm uses its descriptors: the port's bulk
// operations write as much as the device takes, until it refuses, and read only
// what it has said waits. The sender's window, measured from what the
// receiver confirms, bounds what is in flight.
class PortLink final : public Link {
 public:
  explicit PortLink(Port& port) : port_(port) {}

  void Wait(int wait_ms, bool want_write) override { port_.Await(wait_ms, want_write); }
  size_t Read(std::span<uint8_t> into) override { return port_.Take(into); }
  size_t Write(std::span<const uint8_t> bytes) override { return port_.Send(bytes); }
  void Gather(int wait_us) override { port_.Gather(wait_us); }
  bool Up() const override { return port_.Carrier(); }
  // Bytes queued in the port (a telnet line's answers, the piece of a
  // doubled byte) are still on their way.
  bool Holding() const override { return port_.TransmitRoom() < Port::kTransmitBufferSize; }

 private:
  Port& port_;
};

}  // namespace ky::zmodem
