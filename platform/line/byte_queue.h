#pragma once
// A bounded first-in first-out queue of bytes in one ring of fixed size:
// the transmit queue and the receive buffer of the line. Blocks of it are
// handed to read() and write() directly, without copies.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ky {

class ByteQueue {
 public:
  explicit ByteQueue(size_t capacity);

  size_t Capacity() const { return ring_.size(); }
  size_t Size() const { return size_; }
  size_t Room() const { return ring_.size() - size_; }
  bool Empty() const { return size_ == 0; }

  // False (and nothing stored) when the queue is full.
  bool Push(uint8_t byte);
  // The oldest byte, removed; the queue must not be empty.
  uint8_t Pop();
  void Clear();
  // Moves the oldest bytes into `into`, as many as fit; the count.
  size_t PopInto(std::span<uint8_t> into);

  // The oldest bytes that lie in one piece of the ring; Drop(n) removes n of them.
  std::span<const uint8_t> FrontBlock() const;
  void Drop(size_t count);
  // Free room that lies in one piece after the newest byte; Commit(n) keeps n bytes written there.
  std::span<uint8_t> BackBlock();
  void Commit(size_t count);

 private:
  std::vector<uint8_t> ring_;
  size_t head_ = 0;  // index of the oldest byte
  size_t size_ = 0;
};

}  // namespace ky
