#pragma once
// The telnet layer of a line: a port over another port (the device layer)
// that runs everything through a TelnetCodec, so that the kit and the
// Zmodem driver above it see a clean 8-bit line. It also decides when a
// line the board hands over speaks telnet at all.
#include <memory>
#include <optional>
#include <vector>

#include "platform/line/byte_queue.h"
#include "platform/line/port.h"
#include "platform/line/telnet_codec.h"

namespace ky {

// The value of KYDOOR_TELNET: "on", "off", anything else (or unset) automatic.
enum class TelnetSetting { kAuto, kOn, kOff };
TelnetSetting ParseTelnetSetting(const char* value);

// How the layer starts on a line the board hands over, or nothing for no
// layer: `telnet_line` when the board says the line is a telnet
// connection (DOOR32.SYS line type 2), `socket` when the line is a socket.
std::optional<TelnetCodec::Start> TelnetStartFor(TelnetSetting setting, bool telnet_line, bool socket);

// True when the descriptor is a socket.
bool IsSocketDescriptor(int fd);

class TelnetPort final : public Port {
 public:
  TelnetPort(std::unique_ptr<Port> line, TelnetCodec::Start start);

  LineSettings ReadSettings() override { return line_->ReadSettings(); }
  void SetModemLines(bool dtr, bool rts) override { line_->SetModemLines(dtr, rts); }
  void EnableHardwareFlow(size_t stop, size_t resume) override { line_->EnableHardwareFlow(stop, resume); }
  void EnableSoftwareFlow(size_t stop, size_t resume) override { line_->EnableSoftwareFlow(stop, resume); }
  // False when the byte's wire form (two bytes for 255) does not fit.
  bool Put(uint8_t byte) override;
  // Room in the device's queue, in wire bytes.
  size_t TransmitRoom() override { return line_->TransmitRoom(); }
  bool Ready() override { return !received_.Empty(); }
  uint8_t Get() override { return received_.Empty() ? 255 : received_.Pop(); }
  bool Carrier() override { return line_->Carrier(); }
  // Decodes what the device holds before throwing the data away, so that a
  // command cut in two is still read whole.
  void FlushReceive() override;
  void FlushTransmit() override { line_->FlushTransmit(); }
  void Pump(int wait_ms) override;
  int WaitDescriptor() const override { return line_->WaitDescriptor(); }
  PeerTerminal Peer() const override { return codec_.Peer(); }
  void Deactivate() override { line_->Deactivate(); }
  void Close() override { line_->Close(); }

  const TelnetCodec& Codec() const { return codec_; }

 private:
  // Moves what the device received through the codec while there is room; true when data came.
  bool DecodeReceived();
  // Queues the codec's answers on the device as far as they fit.
  void SendAnswers();

  std::unique_ptr<Port> line_;
  TelnetCodec codec_;
  ByteQueue received_{kReceiveBufferSize};
  std::vector<uint8_t> answers_;  // taken from the codec, not yet queued
  std::vector<uint8_t> wire_;
  std::vector<uint8_t> data_;
};

}  // namespace ky
