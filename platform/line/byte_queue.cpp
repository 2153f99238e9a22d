#include "platform/line/byte_queue.h"

#include <algorithm>

namespace ky {

ByteQueue::ByteQueue(size_t capacity) : ring_(capacity) {}

bool ByteQueue::Push(uint8_t byte) {
  if (size_ == ring_.size()) return false;
  ring_[(head_ + size_) % ring_.size()] = byte;
  ++size_;
  return true;
}

uint8_t ByteQueue::Pop() {
  const uint8_t byte = ring_[head_];
  Drop(1);
  return byte;
}

size_t ByteQueue::PopInto(std::span<uint8_t> into) {
  size_t moved = 0;
  while (moved < into.size() && !Empty()) {
    const auto block = FrontBlock();
    const size_t count = std::min(block.size(), into.size() - moved);
    std::copy_n(block.data(), count, into.data() + moved);
    Drop(count);
    moved += count;
  }
  return moved;
}

void ByteQueue::Clear() {
  head_ = 0;
  size_ = 0;
}

std::span<const uint8_t> ByteQueue::FrontBlock() const {
  const size_t length = std::min(size_, ring_.size() - head_);
  return {ring_.data() + head_, length};
}

void ByteQueue::Drop(size_t count) {
  count = std::min(count, size_);
  head_ = (head_ + count) % ring_.size();
  size_ -= count;
  if (size_ == 0) head_ = 0;  // keeps the next blocks as long as possible
}

std::span<uint8_t> ByteQueue::BackBlock() {
  if (size_ == ring_.size()) return {};
  const size_t tail = (head_ + size_) % ring_.size();
  const size_t length = tail >= head_ ? ring_.size() - tail : head_ - tail;
  return {ring_.data() + tail, length};
}

void ByteQueue::Commit(size_t count) { size_ += std::min(count, Room()); }

}  // namespace ky
