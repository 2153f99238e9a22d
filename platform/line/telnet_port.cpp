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

size_t TelnetPort::Send(std::span<const uint8_t> bytes) {
  SendAnswers();
  if (!answers_.empty()) return 0;  // negotiation goes first
  if (!codec_.On()) return line_->Send(bytes);  // nothing to encode
  // One byte of the device's room stays free for the second half of a
  // doubled byte that the device takes only in part.
  const size_t room = line_->TransmitRoom();
  if (room < 2) return line_->Send({});
  const auto piece = bytes.first(std::min(bytes.size(), room - 1));
  wire_.clear();
  codec_.Encode(piece, wire_);
  const size_t sent = line_->Send(std::span<const uint8_t>(wire_).first(std::min(wire_.size(), room - 1)));
  // Counts back from the end what the device left.
  size_t taken = piece.size();
  size_t left = wire_.size() - sent;
  while (left > 0) {
    const TelnetCodec::Encoded encoded = codec_.Encode(piece[--taken]);
    if (encoded.size <= left) {
      left -= encoded.size;
      continue;
    }
    // The byte went out in part: its second half follows through the
    // device's queue, and a flush of that queue still owes it.
    Queued(queued_count_++) = {encoded.bytes[0], Sent::kPairStart};
    Queue(encoded.bytes[1], Sent::kData);
    ++taken;
    left = 0;
  }
  return taken;
}

size_t TelnetPort::Take(std::span<uint8_t> into) {
  if (!received_.Empty() || into.empty()) return received_.PopInto(into);
  if (codec_.Off()) return line_->Take(into);  // nothing to decode
  wire_.resize(into.size());
  wire_.resize(line_->Take(wire_));
  data_.clear();
  codec_.Decode(wire_, data_);
  SendAnswers();
  const size_t count = std::min(data_.size(), into.size());
  std::copy_n(data_.begin(), count, into.begin());
  // The first byte after a lone IAC may come with the next piece: keep it.
  for (size_t i = count; i < data_.size(); ++i) received_.Push(data_[i]);
  return count;
}

void TelnetPort::Await(int wait_ms, bool for_room) {
  SendAnswers();
  if (!received_.Empty()) return;
  line_->Await(wait_ms, for_room);
}

void TelnetPort::Gather(int wait_us) {
  SendAnswers();
  if (!received_.Empty()) return;
  line_->Gather(wait_us);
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
