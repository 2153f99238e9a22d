#include "platform/line/queued_line.h"

#include <algorithm>

namespace ky {

size_t QueuedLine::Queue(std::span<const uint8_t> bytes) {
  size_t queued = 0;
  while (queued < bytes.size() && transmit_.Room() > 0) {
    const auto block = transmit_.BackBlock();
    const size_t count = std::min(block.size(), bytes.size() - queued);
    std::copy_n(bytes.data() + queued, count, block.data());
    transmit_.Commit(count);
    queued += count;
  }
  return queued;
}

std::error_code QueuedLine::MoveOn() {
  std::error_code error;
  if (transmit_.Empty() && stream_.Holding()) error = stream_.Write({}).error;
  while (!transmit_.Empty() && !error) {
    const auto block = transmit_.FrontBlock();
    const LineIo io = stream_.Write(block);
    transmit_.Drop(io.count);
    error = io.error;
    if (io.count < block.size()) break;  // the line is full for now
  }
  was_full_ = !transmit_.Empty();
  return error;
}

bool QueuedLine::Ready() {
  if (!receive_.Empty()) return true;
  receive_.Clear();  // the whole buffer in one piece
  receive_.Commit(stream_.Read(receive_.BackBlock()).count);
  return !receive_.Empty();
}

uint8_t QueuedLine::Get() { return receive_.Empty() ? 255 : receive_.Pop(); }

size_t QueuedLine::FlushTransmit() {
  const size_t dropped = transmit_.Size();
  transmit_.Clear();
  was_full_ = false;
  // A device that cannot discard keeps its few bytes: they are whole.
  (void)stream_.DiscardOutput();
  return dropped;
}

void QueuedLine::FlushReceive() {
  receive_.Clear();
  (void)stream_.DiscardInput();
}

}  // namespace ky
