#pragma once
// The telnet layer of a line: a port over another port (the device layer)
// that runs everything through a TelnetCodec, so that the kit and the
// Zmodem driver above it see a clean 8-bit line. It also decides when a
// line the board hands over speaks telnet at all.
#include <array>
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
  // Throws away queued data, never half of what stands for one byte (IAC
  // IAC, CR NUL) nor a negotiation: a peer that got the first byte of a
  // pair gets the rest, so it never reads the next data as a command.
  void FlushTransmit() override;
  void Pump(int wait_ms) override;
  // Data passes the codec in bulk; once the peer has shown it is no telnet
  // client, straight through to the device layer.
  size_t Send(std::span<const uint8_t> bytes) override;
  size_t Take(std::span<uint8_t> into) override;
  void Await(int wait_ms, bool for_room) override;
  void Gather(int wait_us) override;
  int WaitDescriptor() const override { return line_->WaitDescriptor(); }
  int OutputWaitDescriptor() const override { return line_->OutputWaitDescriptor(); }
  PeerTerminal Peer() const override { return codec_.Peer(); }
  bool HasLineSpeed() const override { return line_->HasLineSpeed(); }
  void Deactivate() override { line_->Deactivate(); }
  void Close() override { line_->Close(); }

  const TelnetCodec& Codec() const { return codec_; }

 private:
  // Moves what the device received through the codec while there is room; true when data came.
  bool DecodeReceived();
  // Queues the codec's answers on the device as far as they fit.
  void SendAnswers();

  // What a byte queued on the device is part of.
  enum class Sent : uint8_t {
    kData,         // data, or the last byte of an escaped data byte
    kPairStart,    // the first byte of an escaped data byte: one more follows
    kNegotiation,  // a command or an answer of the protocol
  };
  struct QueuedByte {
    uint8_t byte = 0;
    Sent sent = Sent::kData;
  };
  // Puts one byte on the device and remembers it; false when it is full.
  bool Queue(uint8_t byte, Sent sent);
  QueuedByte& Queued(uint64_t index) { return queued_[index % queued_.size()]; }

  std::unique_ptr<Port> line_;
  TelnetCodec codec_;
  ByteQueue received_{kReceiveBufferSize};
  std::vector<uint8_t> answers_;  // taken from the codec, not yet queued
  // The last bytes put on the device, as many as its queue holds, and how
  // many were put in all: what a flush drops is the newest of them.
  std::array<QueuedByte, kTransmitBufferSize> queued_{};
  uint64_t queued_count_ = 0;
  std::vector<uint8_t> wire_;
  std::vector<uint8_t> data_;
};

}  // namespace ky
