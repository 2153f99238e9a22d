#include "platform/line/telnet_port.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

namespace ky {

TelnetSetting ParseTelnetSetting(const char* value) {
  const std::string_view text = value != nullptr ? value : "";
  if (text == "on") return TelnetSetting::kOn;
  if (text == "off") return TelnetSetting::kOff;
  return TelnetSetting::kAuto;
}

std::optional<TelnetCodec::Start> TelnetStartFor(TelnetSetting setting, bool telnet_line, bool socket) {
  switch (setting) {
    case TelnetSetting::kOn: return TelnetCodec::Start::kOn;
    case TelnetSetting::kOff: return std::nullopt;
    case TelnetSetting::kAuto: break;
  }
  if (telnet_line) return TelnetCodec::Start::kOn;
  if (socket) return TelnetCodec::Start::kDetect;
  return std::nullopt;
}

bool IsSocketDescriptor(int fd) {
  struct stat status {};
  return fd >= 0 && fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

TelnetPort::TelnetPort(std::unique_ptr<Port> line, TelnetCodec::Start start)
    : line_(std::move(line)), codec_(start) {
  SendAnswers();
}

bool TelnetPort::Put(uint8_t byte) {
  SendAnswers();
  if (!answers_.empty()) return false;  // negotiation goes first
  const TelnetCodec::Encoded encoded = codec_.Encode(byte);
  if (line_->TransmitRoom() < encoded.size) return false;
  if (encoded.size == 2) Queue(encoded.bytes[0], Sent::kPairStart);
  Queue(encoded.bytes[encoded.size - 1], Sent::kData);
  return true;
}

bool TelnetPort::Queue(uint8_t byte, Sent sent) {
  if (!line_->Put(byte)) return false;
  Queued(queued_count_++) = {byte, sent};
  return true;
}

void TelnetPort::FlushTransmit() {
  const size_t room = line_->TransmitRoom();
  line_->FlushTransmit();
  const size_t freed = line_->TransmitRoom() - std::min(room, line_->TransmitRoom());
  const uint64_t dropped = std::min<uint64_t>({freed, queued_.size(), queued_count_});
  const uint64_t cut = queued_count_ - dropped;
  std::vector<uint8_t> owed;  // what the peer must still get, in the order it was queued
  if (dropped > 0 && cut > 0 && Queued(cut - 1).sent == Sent::kPairStart) owed.push_back(Queued(cut).byte);
  for (uint64_t index = cut; index < queued_count_; ++index) {
    if (Queued(index).sent == Sent::kNegotiation) owed.push_back(Queued(index).byte);
  }
  queued_count_ = cut;
  answers_.insert(answers_.begin(), owed.begin(), owed.end());
  SendAnswers();
}

void TelnetPort::SendAnswers() {
  if (codec_.HasAnswers()) {
    const std::vector<uint8_t> more = codec_.TakeAnswers();
    answers_.insert(answers_.end(), more.begin(), more.end());
  }
  size_t sent = 0;
  while (sent < answers_.size() && Queue(answers_[sent], Sent::kNegotiation)) ++sent;
  answers_.erase(answers_.begin(), answers_.begin() + static_cast<std::ptrdiff_t>(sent));
}

bool TelnetPort::DecodeReceived() {
  bool got = false;
  while (received_.Room() > 0 && line_->Ready()) {
    // The codec never makes more data than it is given, but the first byte
    // after a lone IAC may come with it.
    const size_t take = received_.Room() > 1 ? received_.Room() - 1 : 0;
    if (take == 0) break;
    wire_.clear();
    while (wire_.size() < take && line_->Ready()) wire_.push_back(line_->Get());
    data_.clear();
    codec_.Decode(wire_, data_);
    for (const uint8_t byte : data_) received_.Push(byte);
    got = got || !data_.empty();
  }
  SendAnswers();
  return got;
}

void TelnetPort::Pump(int wait_ms) {
  SendAnswers();
  // Data the device already holds is not waited for.
  const bool waiting = DecodeReceived() || !received_.Empty();
  line_->Pump(waiting ? 0 : wait_ms);
  DecodeReceived();
  if (!answers_.empty() || codec_.HasAnswers()) {
    SendAnswers();
    line_->Pump(0);
  }
}

void TelnetPort::FlushReceive() {
  received_.Clear();
  while (line_->Ready()) {
    DecodeReceived();
    received_.Clear();
  }
  line_->FlushReceive();
}

}  // namespace ky
