#include "fakes/memory_port.h"

#include <algorithm>

namespace ky {

MemoryPort::MemoryPort(LineSettings settings) : settings_(settings) {}

const std::string& MemoryPort::Sent() const {
  if (before_sent_) before_sent_();
  return sent_;
}

void MemoryPort::ClearSent() {
  if (before_sent_) before_sent_();
  sent_.clear();
}

void MemoryPort::Feed(std::string_view bytes) { received_.insert(received_.end(), bytes.begin(), bytes.end()); }

std::error_code MemoryPort::SetModemLines(bool dtr, bool rts) {
  if (refusal_) return refusal_;
  dtr_ = dtr;
  rts_ = rts;
  return {};
}

std::error_code MemoryPort::EnableHardwareFlow() {
  if (refusal_) return refusal_;
  hardware_flow_ = true;
  return {};
}

std::error_code MemoryPort::EnableSoftwareFlow() {
  if (refusal_) return refusal_;
  software_flow_ = true;
  return {};
}

std::error_code MemoryPort::DiscardInput() {
  discarded_ += received_.size();
  received_.clear();
  return {};
}

LineIo MemoryPort::Write(std::span<const uint8_t> bytes) {
  ++writes_;
  size_t count = bytes.size();
  if (peer_stalled_) {
    count = std::min(count, allowed_);
    allowed_ -= count;
  }
  sent_.append(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
  return {count, {}};
}

LineIo MemoryPort::Read(std::span<uint8_t> into) {
  Look(0);
  const size_t count = std::min(into.size(), received_.size());
  std::copy_n(received_.begin(), count, into.begin());
  received_.erase(received_.begin(), received_.begin() + static_cast<std::ptrdiff_t>(count));
  return {count, {}};
}

std::error_code MemoryPort::Wait(int wait_ms, WaitFor what) {
  waits_.push_back({wait_ms, what});
  Look(wait_ms);
  return {};
}

void MemoryPort::Look(int wait_ms) {
  pump_waits_.push_back(wait_ms);
  if (on_pump_) on_pump_();
}

}  // namespace ky
