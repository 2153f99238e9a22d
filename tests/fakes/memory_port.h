#pragma once
// The in-memory twin of a modem line, for unit tests: the test feeds what
// the caller types, reads what the door sent, and switches the carrier.
// By default the caller's side takes every byte at once; a stalled peer
// takes nothing, so that the transmit queue fills up.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/line/byte_queue.h"
#include "platform/line/port.h"

namespace ky {

class MemoryPort final : public Port {
 public:
  struct FlowLevels {
    size_t stop_level;
    size_t resume_level;
    bool operator==(const FlowLevels&) const = default;
  };

  explicit MemoryPort(LineSettings settings = {19200, 0, 8, 1});

  // What the caller's side does.
  void Feed(std::string_view bytes);
  const std::string& Sent() const { return sent_; }
  void ClearSent() { sent_.clear(); }
  void SetCarrier(bool present) { carrier_ = present; }
  void SetSettings(const LineSettings& settings) { settings_ = settings; }
  // A serial line by default; false makes it a socket's or a pseudo-terminal's.
  void SetHasLineSpeed(bool has) { has_line_speed_ = has; }
  void SetPeerStalled(bool stalled) { peer_stalled_ = stalled; }
  // A stalled peer takes the oldest `count` queued bytes, as a device that
  // accepts part of a write.
  void TakeQueued(size_t count);
  // Runs at the start of every Pump(): scripts the caller's side over time.
  void OnPump(std::function<void()> hook) { on_pump_ = std::move(hook); }

  // What the door did to the line.
  bool Dtr() const { return dtr_; }
  bool Rts() const { return rts_; }
  std::optional<FlowLevels> HardwareFlow() const { return hardware_flow_; }
  std::optional<FlowLevels> SoftwareFlow() const { return software_flow_; }
  size_t QueuedForSending() const { return transmit_.Size(); }
  bool Deactivated() const { return deactivated_; }
  bool Closed() const { return closed_; }
  // The wait of every Pump() so far, in milliseconds.
  const std::vector<int>& PumpWaits() const { return pump_waits_; }

  LineSettings ReadSettings() override { return settings_; }
  bool HasLineSpeed() const override { return has_line_speed_; }
  void SetModemLines(bool dtr, bool rts) override;
  void EnableHardwareFlow(size_t stop_level, size_t resume_level) override;
  void EnableSoftwareFlow(size_t stop_level, size_t resume_level) override;
  bool Put(uint8_t byte) override;
  size_t TransmitRoom() override { return transmit_.Room(); }
  bool Ready() override { return !received_.empty(); }
  uint8_t Get() override;
  bool Carrier() override { return carrier_; }
  void FlushReceive() override { received_.clear(); }
  void FlushTransmit() override { transmit_.Clear(); }
  void Pump(int wait_ms) override;
  int WaitDescriptor() const override { return -1; }
  void Deactivate() override { deactivated_ = true; }
  void Close() override { closed_ = true; }

 private:
  void DeliverQueued();

  LineSettings settings_;
  ByteQueue transmit_;
  std::deque<uint8_t> received_;
  std::string sent_;
  bool carrier_ = true;
  bool has_line_speed_ = true;
  bool peer_stalled_ = false;
  std::function<void()> on_pump_;
  bool dtr_ = false;
  bool rts_ = false;
  std::optional<FlowLevels> hardware_flow_;
  std::optional<FlowLevels> software_flow_;
  bool deactivated_ = false;
  bool closed_ = false;
  std::vector<int> pump_waits_;
};

}  // namespace ky
