#include "fakes/memory_port.h"

namespace ky {

MemoryPort::MemoryPort(LineSettings settings) : settings_(settings), transmit_(kTransmitBufferSize) {}

void MemoryPort::Feed(std::string_view bytes) { received_.insert(received_.end(), bytes.begin(), bytes.end()); }

void MemoryPort::SetModemLines(bool dtr, bool rts) {
  dtr_ = dtr;
  rts_ = rts;
}

void MemoryPort::EnableHardwareFlow(size_t stop_level, size_t resume_level) {
  hardware_flow_ = FlowLevels{stop_level, resume_level};
}

void MemoryPort::EnableSoftwareFlow(size_t stop_level, size_t resume_level) {
  software_flow_ = FlowLevels{stop_level, resume_level};
}

bool MemoryPort::Put(uint8_t byte) {
  if (!transmit_.Push(byte)) return false;
  if (!peer_stalled_) DeliverQueued();
  return true;
}

uint8_t MemoryPort::Get() {
  if (received_.empty()) return 255;
  const uint8_t byte = received_.front();
  received_.pop_front();
  return byte;
}

void MemoryPort::Pump(int wait_ms) {
  pump_waits_.push_back(wait_ms);
  if (on_pump_) on_pump_();
  if (!peer_stalled_) DeliverQueued();
}

void MemoryPort::TakeQueued(size_t count) {
  for (; count > 0 && !transmit_.Empty(); --count) sent_.push_back(static_cast<char>(transmit_.Pop()));
}

void MemoryPort::DeliverQueued() {
  while (!transmit_.Empty()) sent_.push_back(static_cast<char>(transmit_.Pop()));
}

}  // namespace ky
