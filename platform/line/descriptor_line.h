#pragma once
// What both device layers share: a line on one or two descriptors (input
// and output), a bounded transmit queue and a receive buffer moved to and
// from the descriptors without blocking whenever the door pumps, and
// carrier loss on EOF, EIO, HUP, ECONNRESET, EPIPE or a hang-up signal.
// The descriptors must be non-blocking. Creating one registers it with the
// exit step; the layer's Close() must call ReleaseLine().
#include <cstdint>

#include "platform/line/byte_queue.h"
#include "platform/line/port.h"

namespace ky {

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
  void Deactivate() override { deactivated_ = true; }

  // write() calls so far, for the benchmarks.
  uint64_t WriteCalls() const { return write_calls_; }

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
  // Moves what it can without waiting; true when any byte moved.
  bool Transfer();
  void Lose();

  int in_fd_;
  int out_fd_;
  ByteQueue transmit_{kTransmitBufferSize};
  ByteQueue receive_{kReceiveBufferSize};
  bool lost_ = false;
  bool deactivated_ = false;
  bool released_ = false;
  uint64_t write_calls_ = 0;
};

}  // namespace ky
