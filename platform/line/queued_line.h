#pragma once
// The serial kit's transmit queue and receive buffer, once, over any line
// stream. Queuing never waits; MoveOn() hands the queue to the stream as far
// as it takes it. A read takes all that waits on the line in one call, into
// the emptied receive buffer. A flush of the transmit queue drops only bytes
// not yet handed to the stream: what the stream has encoded (a telnet
// line's escaped bytes and answers) still goes out whole.
#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>

#include "platform/line/byte_queue.h"
#include "platform/line/line_stream.h"

namespace ky {

class QueuedLine {
 public:
  explicit QueuedLine(LineStream& stream) : stream_(stream) {}

  LineStream& Stream() { return stream_; }

  // Queues as many of `bytes` as there is room for; the count.
  size_t Queue(std::span<const uint8_t> bytes);
  size_t QueuedBytes() const { return transmit_.Size(); }
  // Hands the queue, and what the stream holds, on as far as the line takes them.
  std::error_code MoveOn();
  // The last MoveOn() left bytes queued: the line took no more then.
  bool WasFull() const { return was_full_; }
  // Nothing queued and nothing held by the stream: all went to the device.
  bool AllSent() const { return transmit_.Empty() && !stream_.Holding(); }

  // True when a received byte waits; reads the line when none is buffered.
  bool Ready();
  // The oldest received byte; 255 when none waits.
  uint8_t Get();
  // Input taken off the device already, which poll() would not report.
  bool InputAtHand() const { return !receive_.Empty() || stream_.InputHeld(); }

  // Drops what is queued (and what the device itself still holds, where
  // it holds any); the count of queued bytes dropped.
  size_t FlushTransmit();
  // Drops what was received (and what the device holds).
  void FlushReceive();

  // The descriptor to wait on for input, and the one to wait on for room
  // while anything waits to go out (-1 otherwise).
  int InputDescriptor() const { return stream_.Descriptors().input; }
  int OutputWaitDescriptor() const { return AllSent() ? -1 : stream_.Descriptors().output; }

 private:
  LineStream& stream_;
  ByteQueue transmit_{kTransmitBufferSize};
  ByteQueue receive_{kReceiveBufferSize};
  bool was_full_ = false;
};

}  // namespace ky
