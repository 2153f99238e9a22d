#include "platform/line/telnet_stream.h"

#include <algorithm>
#include <string_view>

#include "platform/text/text_helpers.h"

namespace ky {

TelnetSetting ParseTelnetSetting(const char* value) {
  const std::optional<bool> on = OnOffSetting(value);
  if (!on) return TelnetSetting::kAuto;
  return *on ? TelnetSetting::kOn : TelnetSetting::kOff;
}

std::optional<TelnetCodec::Start> TelnetStartFor(TelnetSetting setting, bool serial_line) {
  switch (setting) {
    case TelnetSetting::kOn: return TelnetCodec::Start::kOn;
    case TelnetSetting::kOff: return std::nullopt;
    case TelnetSetting::kAuto: break;
  }
  if (serial_line) return std::nullopt;
  return TelnetCodec::Start::kAsk;
}

TelnetStream::TelnetStream(std::unique_ptr<LineStream> device, TelnetCodec::Start start)
    : device_(std::move(device)), codec_(start) {
  TakeAnswers();
  (void)SendUnsent();  // a device that refuses shows it at the next call
}

void TelnetStream::TakeAnswers() {
  if (!codec_.HasAnswers()) return;
  const std::vector<uint8_t> answers = codec_.TakeAnswers();
  if (dropped_ || unsent_.size() - unsent_front_ + answers.size() > kMostUnsent) {
    dropped_ = true;  // a peer that only asks and never reads is gone
    unsent_ = {};
    unsent_front_ = 0;
    return;
  }
  // Between whole encoded bytes: Write() encodes whole pieces only.
  unsent_.insert(unsent_.end(), answers.begin(), answers.end());
}

std::error_code TelnetStream::SendUnsent() {
  if (!Holding() || dropped_) return {};
  const LineIo io = device_->Write(std::span<const uint8_t>(unsent_).subspan(unsent_front_));
  unsent_front_ += io.count;
  if (unsent_front_ == unsent_.size()) {
    unsent_.clear();
    unsent_front_ = 0;
  } else if (unsent_front_ * 2 >= unsent_.size()) {
    // What went is cut off once it is at least half: each byte moves at most once more.
    unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<std::ptrdiff_t>(unsent_front_));
    unsent_front_ = 0;
  }
  return io.error;
}

LineIo TelnetStream::Write(std::span<const uint8_t> bytes) {
  TakeAnswers();
  LineIo io{0, SendUnsent()};
  if (dropped_) io.error = LineEnded();
  if (io.error || bytes.empty() || Holding()) return io;
  if (codec_.Off()) return device_->Write(bytes);  // nothing to encode
  // Piece by piece while the device takes each whole: at most one piece is held.
  while (io.count < bytes.size() && !Holding() && !io.error) {
    const size_t piece = std::min(bytes.size() - io.count, kEncodeAtOnce);
    codec_.Encode(bytes.subspan(io.count, piece), unsent_);
    io.count += piece;
    io.error = SendUnsent();
  }
  return io;
}

size_t TelnetStream::TakeHeld(std::span<uint8_t> into) {
  const size_t count = std::min(into.size(), held_.size() - held_front_);
  std::copy_n(held_.begin() + static_cast<std::ptrdiff_t>(held_front_), count, into.begin());
  held_front_ += count;
  return count;
}

void TelnetStream::ForgetTakenInput() {
  if (InputHeld()) return;
  held_.clear();
  held_front_ = 0;
}

LineIo TelnetStream::Pull(size_t most) {
  ForgetTakenInput();
  wire_.resize(most);
  const LineIo got = device_->Read(wire_);
  codec_.Decode(std::span<const uint8_t>(wire_).first(got.count), held_);
  TakeAnswers();
  const std::error_code sent = SendUnsent();
  return {got.count, got.error ? got.error : dropped_ ? LineEnded() : sent};
}

LineIo TelnetStream::Read(std::span<uint8_t> into) {
  if (InputHeld()) return {TakeHeld(into), {}};
  if (dropped_) return {0, LineEnded()};
  if (codec_.Off()) return device_->Read(into);  // nothing to decode
  const LineIo pulled = Pull(into.size());
  return {TakeHeld(into), pulled.error};
}

LineTelnet TelnetStream::Telnet() const {
  if (codec_.Undecided()) return LineTelnet::kUndecided;
  if (codec_.Off()) return LineTelnet::kOff;
  return codec_.Asked() ? LineTelnet::kAnswered : LineTelnet::kOn;
}

void TelnetStream::AskTelnet() {
  if (!codec_.Undecided() || dropped_) return;
  (void)Pull(kReceiveBufferSize);  // an error shows at the next call
  codec_.Ask();
  TakeAnswers();
  (void)SendUnsent();
}

void TelnetStream::EndTelnetQuestion() {
  if (!codec_.Undecided()) return;
  ForgetTakenInput();
  codec_.NoAnswer(held_);
}

std::error_code TelnetStream::Wait(int wait_ms, WaitFor what) {
  TakeAnswers();
  if (const std::error_code error = SendUnsent()) return error;
  if ((what & kWaitForInput) != 0 && InputHeld()) return {};
  const WaitFor device_what = Holding() ? static_cast<WaitFor>(what | kWaitForRoom) : what;
  const std::error_code error = device_->Wait(wait_ms, device_what);
  return error ? error : SendUnsent();
}

void TelnetStream::Gather(int wait_us) {
  TakeAnswers();
  (void)SendUnsent();  // a device that refuses shows it at the next read
  if (InputHeld()) return;
  if (Holding()) {
    (void)Wait((wait_us + 999) / 1000, kWaitForInput);
  } else {
    device_->Gather(wait_us);
  }
}

std::error_code TelnetStream::DiscardInput() {
  held_.clear();
  held_front_ = 0;
  return LineStream::DiscardInput();
}

}  // namespace ky
