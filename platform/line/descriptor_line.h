#pragma once
// What both device layers share: a line on one or two descriptors (input
// and output), a bounded transmit queue and a receive buffer moved to and
// from the descriptors without blocking whenever the door pumps, and
// carrier loss on EOF, EIO, HUP, ECONNRESET, EPIPE or a hang-up signal.
// The descriptors are read only when poll() has said that input (or the
// end of the line) waits; a transfer's bulk writes and reads bypass the
// queues once they are empty, and a bulk send writes until the device
// refuses more.
// The descriptors must be non-blocking. Creating one registers it with the
// exit step; the layer's Close() must call ReleaseLine().
#include <cstdint>

#include "platform/line/byte_queue.h"
#include "platform/line/port.h"

namespace ky {

// Whether a pause before reading `fd` lets a fast stream gather into larger
// reads. Not on a terminal: its input holds 4 KiB and stops the writer when
// full, so a pause there only holds the sender up.
bool GatheringPays(int fd);
// Sleeps about `us` microseconds.
void PauseMicroseconds(int us);

class DescriptorLine : public Port {
 public:
  ~DescriptorLine() override;

  bool Put(uint8_t byte) override;
  size_t TransmitRoom() override { return transmit_.Room(); }
  bool Ready() override { return !receive_.Empty(); }
  uint8_t Get() override;
  bool Carrier() override;
  void FlushReceive() override { receive_.Clear(); }
  void FlushTransmit() override { transmit_.Clear(); }
  void Pump(int wait_ms) override;
  int WaitDescriptor() const override { return in_fd_; }
  int OutputWaitDescriptor() const override;
  void Deactivate() override { deactivated_ = true; }
  size_t Send(std::span<const uint8_t> bytes) override;
  size_t Take(std::span<uint8_t> into) override;
  void Await(int wait_ms, bool for_room) override;
  void Gather(int wait_us) override;
  // A device with modem lines is a serial line.
  bool HasLineSpeed() const override;

  // write() and read() calls so far, for the benchmarks and tests.
  uint64_t WriteCalls() const { return write_calls_; }
  uint64_t ReadCalls() const { return read_calls_; }

 protected:
  DescriptorLine(int in_fd, int out_fd);

  int InDescriptor() const { return in_fd_; }
  int OutDescriptor() const { return out_fd_; }
  bool IsReleased() const { return released_; }
  // Leaves the exit step's table and stops all input and output.
  void ReleaseLine();
  // The layer's own carrier test (DCD), beside the losses seen here.
  virtual bool DeviceCarrier() { return true; }

 private:
  // Input and output still move (not lost, deactivated or released).
  bool Moving() const { return !deactivated_ && !released_ && !lost_; }
  // Writes what is queued as far as the device takes it; true when any byte went.
  bool WriteQueued();
  // Waits at most `wait_ms` for input (while the receive buffer has room)
  // and for room on the device (while bytes are queued, or with
  // `for_room`); notes input that waits and sends queued bytes on room.
  void Poll(int wait_ms, bool for_room);
  // Reads the input that poll() reported into the receive buffer.
  void ReadWaiting();
  // One read() into `into`: the count; keeps track of input still waiting
  // and of the line's end.
  size_t ReadOnce(std::span<uint8_t> into);
  void Lose();

  int in_fd_;
  int out_fd_;
  ByteQueue transmit_{kTransmitBufferSize};
  ByteQueue receive_{kReceiveBufferSize};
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
