#include "zmodem/send_window.h"

#include <algorithm>

namespace ky::zmodem {
namespace {

// Confirmations closer together than this are measured together: two ZACKs
// read at once say nothing about the line's rate.
constexpr uint64_t kShortestSampleUs = 4000;

// A smoothed value: the first sample taken as it is, later ones an eighth.
int64_t Smooth(int64_t average, int64_t sample, bool first) { return first ? sample : average + (sample - average) / 8; }

// The rate after a measure of `bytes` in `us` following `before`.
uint64_t Sampled(uint64_t before, uint64_t bytes, uint64_t us) {
  return static_cast<uint64_t>(Smooth(static_cast<int64_t>(before), static_cast<int64_t>(bytes * 1'000'000u / us), before == 0));
}

}  // namespace

void SendWindow::Resumed(uint64_t now_us) {
  mark_us_ = now_us;
  unmeasured_ = 0;
  sample_us_ = 0;
  marked_ = true;
}

void SendWindow::Confirmed(uint32_t bytes, uint64_t now_us) {
  if (!marked_) Resumed(now_us);
  if (now_us == mark_us_ && sample_us_ > 0) {
    // Read together with the ZACK that ended the last measure: part of it.
    sample_bytes_ += bytes;
    rate_ = Sampled(rate_before_, sample_bytes_, sample_us_);
    return;
  }
  unmeasured_ += bytes;
  if (now_us < mark_us_ + kShortestSampleUs) return;
  rate_before_ = rate_;
  sample_bytes_ = unmeasured_;
  sample_us_ = now_us - mark_us_;
  rate_ = Sampled(rate_before_, sample_bytes_, sample_us_);
  mark_us_ = now_us;
  unmeasured_ = 0;
}

void SendWindow::RoundTrip(uint64_t round_trip_us, uint32_t ahead) {
  const bool first = round_trip_us_ == 0;
  const uint64_t line_us = rate_ == 0 ? 0 : uint64_t{ahead} * 1'000'000u / rate_;
  const int64_t sample = static_cast<int64_t>(round_trip_us) - static_cast<int64_t>(line_us);
  return_us_ = Smooth(return_us_, sample, first);
  round_trip_us_ =
      std::max<uint64_t>(1, static_cast<uint64_t>(Smooth(static_cast<int64_t>(round_trip_us_),
                                                         static_cast<int64_t>(round_trip_us), first)));
}

uint32_t SendWindow::BytesFor(uint32_t block) const {
  const uint64_t two_blocks = 2u * uint64_t{block};
  if (rate_ == 0) return static_cast<uint32_t>(std::max<uint64_t>(kInitialBytes, two_blocks));
  // A subpacket on the line is a little longer than its data (escapes, CRC).
  uint64_t bytes = two_blocks + two_blocks / 16 + rate_ * 2 * return_us() / 1'000'000u;
  if (rate_ >= kFastRate) bytes = std::max(bytes, rate_ / 8);
  return static_cast<uint32_t>(std::clamp<uint64_t>(bytes, two_blocks, kLargestBytes));
}

}  // namespace ky::zmodem
