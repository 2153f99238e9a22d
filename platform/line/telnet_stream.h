#pragma once
// The telnet layer of a line: a stream over another stream (the device
// layer) that runs everything through a TelnetCodec, so that the kit and
// the Zmodem driver above it see a clean 8-bit line. The wire bytes it has
// encoded (escaped data, negotiation answers) are its own until the device
// takes them: nothing above can drop half of what stands for one byte. A
// peer that makes it owe more answers than kMostUnsent while reading none
// is dropped as a lost carrier. Started undecided, it asks the peer and
// passes plain bytes until it knows (TelnetCodec).
#include <memory>
#include <optional>
#include <vector>

#include "platform/line/line_stream.h"
#include "platform/line/telnet_codec.h"

namespace ky {

// The value of KYDOOR_TELNET: "on", "off", anything else (or unset) automatic.
enum class TelnetSetting { kAuto, kOn, kOff };
TelnetSetting ParseTelnetSetting(const char* value);

// How the layer starts on a caller's line, or nothing for no layer: the
// setting decides; without one a serial line has none, and any other line
// (a socket, a pseudo-terminal, a pipe) asks the caller's program.
std::optional<TelnetCodec::Start> TelnetStartFor(TelnetSetting setting, bool serial_line);

class TelnetStream final : public LineStream {
 public:
  // Data encoded at once: its wire form, at most twice as long, is what
  // Write() holds at most when the device takes no more.
  static constexpr size_t kEncodeAtOnce = 8192;
  // The most wire bytes held for a peer that does not read.
  static constexpr size_t kMostUnsent = 65536;

  TelnetStream(std::unique_ptr<LineStream> device, TelnetCodec::Start start);

  // Takes data only while what was encoded before has gone to the device;
  // once the peer has shown it is no telnet client, passes straight through.
  LineIo Write(std::span<const uint8_t> bytes) override;
  LineIo Read(std::span<uint8_t> into) override;
  // Also waits for room while encoded bytes are held, and sends them.
  std::error_code Wait(int wait_ms, WaitFor what) override;
  void Gather(int wait_us) override;
  bool Carrier() const override { return !dropped_ && device_->Carrier(); }
  LineDescriptors Descriptors() const override { return device_->Descriptors(); }
  bool Holding() const override { return unsent_front_ < unsent_.size(); }
  bool InputHeld() const override { return held_front_ < held_.size(); }

  LineSettings ReadSettings() const override { return device_->ReadSettings(); }
  bool HasLineSpeed() const override { return device_->HasLineSpeed(); }
  std::error_code SetModemLines(bool dtr, bool rts) override { return device_->SetModemLines(dtr, rts); }
  std::error_code EnableHardwareFlow() override { return device_->EnableHardwareFlow(); }
  std::error_code EnableSoftwareFlow() override { return device_->EnableSoftwareFlow(); }
  // What waits is read through the codec and its data thrown away: a
  // command cut in two by the discard is still read whole.
  std::error_code DiscardInput() override;
  // Encoded bytes are never thrown away (see above): nothing to do.
  std::error_code DiscardOutput() override { return {}; }
  PeerTerminal Peer() const override { return codec_.Peer(); }
  LineTelnet Telnet() const override;
  // Reads what waits first: a peer that negotiated as it connected is not asked.
  void AskTelnet() override;
  void EndTelnetQuestion() override;
  void Deactivate() override { device_->Deactivate(); }
  void Close() override { device_->Close(); }

 private:
  // Moves the codec's answers behind what is held, or drops the peer when
  // they would pass kMostUnsent.
  void TakeAnswers();
  // Hands held wire bytes to the device as far as it takes them.
  std::error_code SendUnsent();
  // Empties the held input once all of it has been read.
  void ForgetTakenInput();
  // Reads at most `most` bytes from the device through the codec, behind
  // the input held; the count read.
  LineIo Pull(size_t most);
  // Copies held input into `into`; the count.
  size_t TakeHeld(std::span<uint8_t> into);

  std::unique_ptr<LineStream> device_;
  TelnetCodec codec_;
  // Wire bytes not yet taken by the device, from unsent_front_ on.
  std::vector<uint8_t> unsent_;
  size_t unsent_front_ = 0;
  // Decoded input not yet read, from held_front_ on.
  std::vector<uint8_t> held_;
  size_t held_front_ = 0;
  std::vector<uint8_t> wire_;  // a read's raw bytes
  bool dropped_ = false;
};

}  // namespace ky
