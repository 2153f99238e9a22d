#pragma once
// How much data the sender may have in flight beyond the last position the
// receiver confirmed. The window follows the confirmed rate, measured every
// tick: the larger of the last measurement and its running average, an
// eighth of a second of data, so it opens at once on a fast line and
// narrows when errors slow the transfer; never less than two blocks, never
// more than 64 MiB.
#include <cstdint>

namespace ky::zmodem {

class SendWindow {
 public:
  static constexpr uint32_t kInitialBytes = 8192;
  static constexpr uint32_t kLargestBytes = 64u << 20;

  // `confirmed` bytes were confirmed in the last `ticks` ticks (more than
  // 0) while data was streaming with blocks of `block` bytes.
  void Measure(uint64_t confirmed, uint32_t ticks, uint16_t block);

  uint32_t bytes() const { return bytes_; }
  // The running average of the confirmed rate, in bytes per second.
  uint64_t average_rate() const { return average_rate_; }

 private:
  uint32_t bytes_ = kInitialBytes;
  uint64_t average_rate_ = 0;
};

}  // namespace ky::zmodem
