#pragma once
// What every device layer shares: the line on one or two non-blocking
// descriptors (input and output; the layer's opener makes them so with
// TakeNonBlocking), whose flags are put back as found when the line is let go. Writes go on until the device
// refuses more; a read takes what waits in one read(), and is made only
// where poll() has said that input (or the line's end) waits; every wait
// sleeps in poll() on exactly what it is for, and on the hang-up signal.
// The carrier is lost on EOF, EIO, HUP, ECONNRESET, EPIPE or a hang-up
// signal. Creating one registers it with the exit step; the layer's
// Close() must call ReleaseLine().
#include <poll.h>

#include <cstdint>
#include <functional>

#include "platform/files/poll_function.h"
#include "platform/line/line_stream.h"

namespace ky {

// Whether a pause before reading `fd` lets a fast stream gather into larger
// reads. Not on a terminal: its input holds 4 KiB and stops the writer when
// full, so a pause there only holds the sender up.
bool GatheringPays(int fd);
// Sleeps about `us` microseconds.
void PauseMicroseconds(int us);
// Notes the descriptor's status flags in `flags` and makes it
// non-blocking; an error (nothing changed) when either fails.
std::error_code TakeNonBlocking(int fd, int& flags);
// Puts the flags noted by TakeNonBlocking back.
void PutFlagsBack(int fd, int flags);

class DescriptorStream : public LineStream {
 public:
  ~DescriptorStream() override;

  LineIo Write(std::span<const uint8_t> bytes) override;
  LineIo Read(std::span<uint8_t> into) override;
  std::error_code Wait(int wait_ms, WaitFor what) override;
  void Gather(int wait_us) override;
  bool Carrier() const override;
  LineDescriptors Descriptors() const override { return {in_fd_, out_fd_}; }
  // A device with modem lines is a serial line.
  bool HasLineSpeed() const override;
  void Deactivate() override { deactivated_ = true; }

  // Replaces poll(2), for tests.
  void SetPoll(PollFunction poll) { poll_ = std::move(poll); }
  // write() and read() calls so far, for the benchmarks and tests.
  uint64_t WriteCalls() const { return write_calls_; }
  uint64_t ReadCalls() const { return read_calls_; }

 protected:
  // `in_flags` and `out_flags`: the descriptors' flags as TakeNonBlocking
  // found them, put back by ReleaseLine().
  DescriptorStream(int in_fd, int out_fd, int in_flags, int out_flags);

  int InDescriptor() const { return in_fd_; }
  bool IsReleased() const { return released_; }
  // Leaves the exit step's table, puts the descriptors' flags back and
  // stops all input and output.
  void ReleaseLine();
  // The layer's own carrier test (DCD), beside the losses seen here.
  virtual bool DeviceCarrier() const { return true; }

 private:
  // Input and output still move (not lost, deactivated or released).
  bool Moving() const { return !deactivated_ && !released_ && !lost_; }
  // One poll() for `what`; notes input (or the line's end) that waits.
  std::error_code Poll(int wait_ms, WaitFor what);
  std::error_code Lose(std::error_code error);

  int in_fd_;
  int out_fd_;
  int in_flags_;
  int out_flags_;
  PollFunction poll_ = ::poll;
  bool lost_ = false;
  bool deactivated_ = false;
  bool released_ = false;
  // poll() reported input (or the line's end) that no read has taken yet.
  bool input_waiting_ = false;
  // poll() reported the other side's end: read on until it shows.
  bool end_reported_ = false;
  const bool gathers_;
  uint64_t write_calls_ = 0;
  uint64_t read_calls_ = 0;
};

}  // namespace ky
