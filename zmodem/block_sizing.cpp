#include "zmodem/block_sizing.h"

#include <algorithm>
#include <cmath>

namespace ky::zmodem {
namespace {

// Bytes on the line for a subpacket of `length`: random data escapes about
// one byte in 32; ZDLE, the frame end and a CRC-32 add about 8.
double WireLength(double length) { return length * 33 / 32 + 8; }

// File data per byte on the line when errors come every `gap_wire` bytes.
double Yield(uint16_t length, double gap_wire) {
  const double wire = WireLength(length);
  const double whole = std::exp(-wire / gap_wire);  // the chance it arrives whole
  const double repeat_cost = 2 * wire + 64;         // itself, the next, a new header
  return length / (wire + (1 / whole - 1) * repeat_cost);
}

}  // namespace

uint16_t BlockForErrorGap(uint64_t mean_gap, uint16_t largest) {
  if (mean_gap == 0 || largest <= kBlockLengths[0]) return largest;
  const double gap_wire = WireLength(static_cast<double>(mean_gap));
  uint16_t best = largest;
  double best_yield = Yield(largest, gap_wire);
  for (const uint16_t length : kBlockLengths) {
    if (length >= largest) break;
    const double yield = Yield(length, gap_wire);
    if (yield > best_yield) {
      best_yield = yield;
      best = length;
    }
  }
  return best;
}

void ErrorGap::Error() {
  // An eighth of each new gap: the gaps of random errors scatter widely.
  mean_ = seen_ ? mean_ - mean_ / 8 + since_error_ / 8 : since_error_;
  seen_ = true;
  since_error_ = 0;
}

uint64_t ErrorGap::Current() const { return seen_ ? std::max<uint64_t>({mean_, since_error_, 1}) : 0; }

}  // namespace ky::zmodem
