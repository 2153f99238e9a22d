/*
 * Sent starts a timing only when none is open, and Received ends it, keeping the shortest. QuietMs
 * doubles that shortest, floored at the least quiet.
 */
#include "zmodem/round_trip.h"

#include <algorithm>

namespace ky::zmodem {
namespace {

constexpr uint32_t kMarginMs = 5;
// A hex header and the "OO", with room to spare.
constexpr uint32_t kHeaderBits = 32 * 10;
constexpr uint32_t kUnknownSpeed = 38400;

}  // namespace

uint32_t RoundTrip::LeastQuietMs(uint32_t speed) {
  // At 9600 bps this is 5 + 320000/9600 = 38 ms; speed 0 uses 38400, giving 5 + 8 = 13 ms.
  return kMarginMs + kHeaderBits * 1000 / (speed != 0 ? speed : kUnknownSpeed);
}

void RoundTrip::Sent(uint64_t ms) {
  if (!sent_at_) sent_at_ = ms;
}

void RoundTrip::Received(uint64_t ms) {
  if (!sent_at_) return;
  const uint64_t took = ms >= *sent_at_ ? ms - *sent_at_ : 0;
  shortest_ = std::min(shortest_.value_or(took), took);
  sent_at_.reset();
}

std::optional<uint32_t> RoundTrip::QuietMs() const {
  if (!shortest_) return std::nullopt;
  return static_cast<uint32_t>(std::max<uint64_t>(2 * *shortest_, least_quiet_ms_));
}

}  // namespace ky::zmodem
