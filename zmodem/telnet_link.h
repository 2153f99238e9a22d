#pragma once
// A Zmodem link over a telnet connection: the telnet codec between the
// engine and another link, so that kyzm speaks Zmodem over telnet as the
// door does on a telnet line.
#include <vector>

#include "platform/line/telnet_codec.h"
#include "zmodem/link.h"

namespace ky::zmodem {

class TelnetLink final : public Link {
 public:
  TelnetLink(Link& line, TelnetCodec::Start start);

  void Wait(int wait_ms, bool want_write) override;
  size_t Read(std::span<uint8_t> into) override;
  // Takes bytes only when what it encoded before has gone out.
  size_t Write(std::span<const uint8_t> bytes) override;
  bool Up() const override { return line_.Up(); }
  bool Holding() const override { return !wire_.empty() || codec_.HasAnswers(); }

  const TelnetCodec& Codec() const { return codec_; }

 private:
  // Moves answers and encoded bytes to the line as far as it takes them.
  void Flush();

  Link& line_;
  TelnetCodec codec_;
  std::vector<uint8_t> wire_;  // encoded, not yet written
  std::vector<uint8_t> raw_;
  std::vector<uint8_t> data_;  // decoded, not yet read
};

}  // namespace ky::zmodem
