// Any bytes from a peer through the telnet decoder, in reads of any size:
// no crash, never more data than bytes, and the same data, peer's terminal
// (its name at most 40 characters) and answers however the reads are split,
// asked or not.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/line/telnet_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const auto start = data[0] & 1 ? ky::TelnetCodec::Start::kOn : ky::TelnetCodec::Start::kAsk;
  const size_t chunk = 1 + data[1] % 32;
  const std::span<const uint8_t> wire(data + 2, size - 2);

  // Undecided, the question goes first and silence ends the input.
  const bool ask = (data[0] & 2) != 0;

  ky::TelnetCodec whole(start);
  std::vector<uint8_t> at_once;
  if (ask) whole.Ask();
  whole.Decode(wire, at_once);
  whole.NoAnswer(at_once);

  ky::TelnetCodec split(start);
  std::vector<uint8_t> in_pieces;
  if (ask) split.Ask();
  for (size_t at = 0; at < wire.size(); at += chunk) split.Decode(wire.subspan(at, std::min(chunk, wire.size() - at)), in_pieces);
  split.NoAnswer(in_pieces);

  if (at_once.size() > wire.size() || at_once != in_pieces || whole.Peer() != split.Peer() ||
      whole.TakeAnswers() != split.TakeAnswers() || whole.Peer().name.size() > 40) {
    __builtin_trap();
  }
  return 0;
}
