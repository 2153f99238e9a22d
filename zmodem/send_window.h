#pragma once
// How much data the sender may have in flight beyond the last position the
// receiver confirmed. Two subpackets (the one on the line and the next, so
// that the line never waits for a ZACK), plus what the line carries in twice
// the time a ZACK takes to come back (twice for the scheduling of both ends).
// That return time is the round trip of a ZCRCQ less the line time of the
// unconfirmed data up to its end, so the window does not grow with its own
// queue: on a slow line a damaged subpacket costs about itself and the one
// behind it. On a fast line an eighth of a second of data is kept in flight
// at the least, which costs little there and covers a long network round
// trip the ticks cannot time. Never more than 64 MiB.
#include <cstdint>

namespace ky::zmodem {

class SendWindow {
 public:
  static constexpr uint32_t kInitialBytes = 8192;
  static constexpr uint32_t kLargestBytes = 64u << 20;
  // From this rate (bytes a second) on, an eighth of a second in flight.
  static constexpr uint64_t kFastRate = 256u << 10;

  // `bytes` more were confirmed at `now_us`.
  void Confirmed(uint32_t bytes, uint64_t now_us);
  // Data streams from `now_us` on after a pause (the start of a file, a
  // restart after an error): the time before is no measure of the line.
  void Resumed(uint64_t now_us);
  // A ZCRCQ was answered `round_trip_us` after it went out, when `ahead`
  // bytes up to its end were unconfirmed.
  void RoundTrip(uint64_t round_trip_us, uint32_t ahead);

  // The window for subpackets of `block` bytes.
  uint32_t BytesFor(uint32_t block) const;
  // The confirmed rate in bytes a second while data streams; 0 until measured.
  uint64_t rate() const { return rate_; }
  // The smoothed time a ZACK takes to come back, in microseconds (not below 0).
  uint64_t return_us() const { return return_us_ > 0 ? static_cast<uint64_t>(return_us_) : 0; }
  // The smoothed round trip of a ZCRCQ, in microseconds; 0 until measured.
  uint64_t round_trip_us() const { return round_trip_us_; }

 private:
  uint64_t mark_us_ = 0;
  uint64_t unmeasured_ = 0;  // bytes confirmed since mark_us_
  bool marked_ = false;
  // The last measure, which ended at mark_us_, and the rate before it.
  uint64_t sample_bytes_ = 0;
  uint64_t sample_us_ = 0;
  uint64_t rate_before_ = 0;
  uint64_t rate_ = 0;
  int64_t return_us_ = 0;  // signed: the samples scatter around a small true value
  uint64_t round_trip_us_ = 0;
};

}  // namespace ky::zmodem
