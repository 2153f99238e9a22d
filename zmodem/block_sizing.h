#pragma once
// The data subpacket length from the errors seen so far. A damaged subpacket
// costs itself, the one behind it already on the line, and a new ZDATA
// header; the longer the subpackets, the likelier each is hit, the shorter,
// the more the framing weighs. BlockForErrorGap picks the length with the
// most file data per byte on the line for the mean gap between errors.
#include <cstdint>

namespace ky::zmodem {

// Subpacket lengths the sender chooses from. None is shorter than 128,
// though the yield alone would pick 64 or 96 bytes where errors are dense:
// a receiver that hunts for a header after a damaged subpacket reads through
// the frame ends already on the line, and rz gives the file up when that
// hunt meets one. At a bit error rate of 1e-4, rz failed 5 of 24 downloads
// sent in subpackets down to 32 bytes, 2 of 48 down to 128, 1 of 24 with no
// subpacket under 256.
inline constexpr uint16_t kBlockLengths[] = {128, 192, 256, 384, 512, 768, 1024};

// `mean_gap`: file bytes sent between errors on average (0: no error yet,
// which gives `largest`); the result is `largest` or a shorter length of
// kBlockLengths.
uint16_t BlockForErrorGap(uint64_t mean_gap, uint16_t largest);

// The gaps between errors, averaged as they come.
class ErrorGap {
 public:
  // `bytes` of file data went out.
  void Sent(uint32_t bytes) { since_error_ += bytes; }
  // The receiver asked for a repeat.
  void Error();
  // The gap to size subpackets for: the average, or the current run of
  // clean data once it is longer; 0 before the first error.
  uint64_t Current() const;

 private:
  uint64_t mean_ = 0;
  uint64_t since_error_ = 0;
  bool seen_ = false;
};

}  // namespace ky::zmodem
