/*
 * Wraps another link with the telnet codec. Read decodes raw line bytes into a queue that it hands
 * out. Write encodes caller bytes into a wire queue, and Flush moves the codec's negotiation
 * answers and that queue to the line as far as the line accepts them.
 */
#include "zmodem/telnet_link.h"

#include <algorithm>

namespace ky::zmodem {
namespace {

constexpr size_t kEncodeAtOnce = 16384;

}  // namespace

TelnetLink::TelnetLink(Link& line, TelnetCodec::Start start) : line_(line), codec_(start) { Flush(); }

void TelnetLink::Flush() {
  if (codec_.HasAnswers()) {
    // Negotiation goes out between whole encoded bytes, after what is already waiting.
    const std::vector<uint8_t> answers = codec_.TakeAnswers();
    wire_.insert(wire_.end(), answers.begin(), answers.end());
  }
  const size_t written = wire_.empty() ? 0 : line_.Write(wire_);
  wire_.erase(wire_.begin(), wire_.begin() + static_cast<std::ptrdiff_t>(written));
}

void TelnetLink::Wait(int wait_ms, bool want_write) {
  // Decoded bytes already queued make Read ready at once, so the line is not waited on.
  if (!data_.empty()) return;
  line_.Wait(wait_ms, want_write || Holding());
}

size_t TelnetLink::Read(std::span<uint8_t> into) {
  if (data_.empty()) {
    raw_.resize(into.size());
    const size_t got = line_.Read(raw_);
    codec_.Decode(std::span<const uint8_t>(raw_.data(), got), data_);
    // Decoding can produce negotiation answers, so they are pushed out right away instead of
    // waiting for the next Write.
    Flush();
  }
  const size_t n = std::min(into.size(), data_.size());
  std::copy_n(data_.begin(), n, into.begin());
  data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

size_t TelnetLink::Write(std::span<const uint8_t> bytes) {
  Flush();
  // Returning 0 while earlier encoded bytes remain keeps Write from taking bytes it cannot yet put
  // out.
  if (!wire_.empty()) return 0;
  const size_t taken = std::min(bytes.size(), kEncodeAtOnce);
  codec_.Encode(bytes.first(taken), wire_);
  Flush();
  return taken;
}

}  // namespace ky::zmodem
