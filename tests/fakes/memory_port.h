#pragma once
// The in-memory twin of the caller's line stream, for unit tests: the test
// feeds what the caller types, reads what the door sent, and switches the
// carrier. By default the caller's side takes every byte at once; a stalled
// peer takes nothing (or only the bytes AllowBytes() lets through), so that
// the door's queue fills up.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line/line_stream.h"

namespace ky {

class MemoryPort final : public LineStream {
 public:
  struct Waited {
    int wait_ms;
    WaitFor what;
    bool operator==(const Waited&) const = default;
  };

  explicit MemoryPort(LineSettings settings = {19200, 0, 8, 1});

  // What the caller's side does.
  void Feed(std::string_view bytes);
  // What the caller's side got; the door's side first hands on what it
  // queued (BeforeSent), as it does at every look at the line.
  const std::string& Sent() const;
  void BeforeSent(std::function<void()> hand_on) { before_sent_ = std::move(hand_on); }
  // Forgets what the door sent so far (handed on first, as for Sent()).
  void ClearSent();
  void SetCarrier(bool present) { carrier_ = present; }
  void SetSettings(const LineSettings& settings) { settings_ = settings; }
  // A serial line by default; false makes it a socket's or a pseudo-terminal's.
  void SetHasLineSpeed(bool has) { has_line_speed_ = has; }
  void SetPeerStalled(bool stalled) { peer_stalled_ = stalled; }
  // A stalled peer takes `count` more bytes, as a device with that much room.
  void AllowBytes(size_t count) { allowed_ += count; }
  // Runs at every look at the line (each Read() and Wait()): scripts the
  // caller's side over time.
  void OnPump(std::function<void()> hook) { on_pump_ = std::move(hook); }
  // The device refuses the line's settings with `error`.
  void RefuseSettings(std::error_code error) { refusal_ = error; }

  // What the door did to the line.
  bool Dtr() const { return dtr_; }
  bool Rts() const { return rts_; }
  bool HardwareFlow() const { return hardware_flow_; }
  bool SoftwareFlow() const { return software_flow_; }
  bool Deactivated() const { return deactivated_; }
  bool Closed() const { return closed_; }
  // The wait of every look at the line so far, in milliseconds (a read: 0).
  const std::vector<int>& PumpWaits() const { return pump_waits_; }
  // Every Wait() so far.
  const std::vector<Waited>& Waits() const { return waits_; }
  // Write() calls so far.
  size_t Writes() const { return writes_; }
  // Input discarded by DiscardInput().
  size_t Discarded() const { return discarded_; }

  LineIo Write(std::span<const uint8_t> bytes) override;
  LineIo Read(std::span<uint8_t> into) override;
  std::error_code Wait(int wait_ms, WaitFor what) override;
  bool Carrier() const override { return carrier_; }
  LineDescriptors Descriptors() const override { return {}; }
  LineSettings ReadSettings() const override { return settings_; }
  bool HasLineSpeed() const override { return has_line_speed_; }
  std::error_code SetModemLines(bool dtr, bool rts) override;
  std::error_code EnableHardwareFlow() override;
  std::error_code EnableSoftwareFlow() override;
  std::error_code DiscardInput() override;
  void Deactivate() override { deactivated_ = true; }
  void Close() override { closed_ = true; }

 private:
  void Look(int wait_ms);

  LineSettings settings_;
  std::deque<uint8_t> received_;
  std::string sent_;
  bool carrier_ = true;
  bool has_line_speed_ = true;
  bool peer_stalled_ = false;
  size_t allowed_ = 0;
  std::function<void()> on_pump_;
  std::function<void()> before_sent_;
  std::error_code refusal_;
  bool dtr_ = false;
  bool rts_ = false;
  bool hardware_flow_ = false;
  bool software_flow_ = false;
  bool deactivated_ = false;
  bool closed_ = false;
  std::vector<int> pump_waits_;
  std::vector<Waited> waits_;
  size_t discarded_ = 0;
  size_t writes_ = 0;
};

}  // namespace ky
