#pragma once
// The sending side of a Zmodem session: "rz\r" and ZRQINIT, then each file
// of the FileSource as ZFILE and streamed ZDATA, ZEOF, and ZFIN with "OO".
//
// Streaming keeps the data in flight bounded: every subpacket that ends
// with ZCRCQ asks for a ZACK, and no more than a window of bytes goes out
// beyond the last position the receiver confirmed. The window follows the
// rate the receiver confirms and the time its ZACKs take (SendWindow), so on
// a slow line an error costs little more than the damaged subpacket, while
// a fast line is never held back. When the window stays closed, or a
// damaged header arrives from the receiver, a short subpacket goes out in a
// frame of its own ending with a ZCRCW, to ask the receiver where it stands
// instead of waiting for a timeout.
// The subpacket length follows the gaps between errors (BlockForErrorGap).
#include <cstdint>
#include <optional>

#include "zmodem/block_sizing.h"
#include "zmodem/engine.h"
#include "zmodem/send_window.h"

namespace ky::zmodem {

class Sender final : public Engine {
 public:
  Sender(const Settings& settings, FileSource& source);


 private:
  void OnStart(uint32_t now) override;
  void OnTick(uint32_t now) override;
  void OnLineLost(uint32_t now) override;

  enum class State : uint8_t {
    kHandshake,   // ZRQINIT sent, waiting for ZRINIT
    kFileHeader,  // ZFILE sent, waiting for ZRPOS or ZSKIP
    kData,        // streaming
    kEof,         // ZEOF sent, waiting for ZRINIT
    kFin,         // ZFIN sent, waiting for ZFIN
  };

  void OnHeader(const Header& header, HeaderForm form) override;
  void OnZrinit(const Header& header);
  // What the receiver's ZRINIT asks for: CRC, escaping, streaming or segments.
  void TakeReceiverOptions(const Header& zrinit);
  void OnZrpos(uint32_t position);
  void OnZfin();
  void OnBadHeader() override;
  void OnSubpacket(std::span<const uint8_t>, uint8_t) override {}
  void OnBadSubpacket() override {}
  void OnStrayFrameEnd(uint8_t) override {}
  void OnCancel() override;
  void OnOtherByte(uint8_t) override {}

  void SendZrqinit();
  // Opens the next file that can be read, reporting those that cannot;
  // false when none is left.
  bool OpenNextFile();
  void NextFile();
  // Sends again what the handshake, file header or end of file waits to
  // have answered; nothing in the other states.
  void Resend();
  // The file's last bytes and the ZEOF again.
  void ResendEnd();
  void SendFileHeader();
  void SendFin();
  void SendZfin();
  void SendEof();
  // Streaming from `position` on, with nothing in flight or awaited.
  void StreamFrom(uint32_t position);
  void StartData(uint32_t position);
  void Restart(uint32_t position);
  void Acknowledged(uint32_t position);
  void EndFrame(uint8_t end);
  void Probe();
  // Sends file data while the window, the output queue and the state allow.
  void Pump();
  // Writes the next subpacket of the file (a short one ending with a ZCRCW
  // when `ask`) and returns its frame end: kZcrce at the end of the file,
  // nothing when the file cannot be read.
  std::optional<uint8_t> WriteNextSubpacket(bool ask);
  // The frame end for the next `length` bytes of data.
  uint8_t FrameEndFor(uint32_t length) const;
  // After a subpacket: false when the sender must stop pumping.
  bool AfterSubpacket(uint8_t end);
  // The subpacket length for the errors seen so far.
  void SizeBlock();
  void SendFileCrc(uint32_t length);
  void FileDone(uint32_t status);
  // Drops the unsent data of the file, closes its frame, and goes on.
  void EndFile(uint32_t status);
  // A file is under way: the receiver has to keep answering.
  bool InFile() const { return state_ == State::kFileHeader || state_ == State::kData || state_ == State::kEof; }
  uint32_t ProbeWait() const;
  uint32_t SessionStatus() const { return FirstFailure(); }
  void Rearm();

  FileSource& source_;
  State state_ = State::kHandshake;
  FileInfo file_;
  bool eof_sent_ = false;
  int tries_ = 0;
  int echoed_zrinit_ = 0;

  // What the receiver told us in ZRINIT.
  bool streaming_ = true;   // may send ZCRCQ/ZCRCG without waiting
  uint32_t segment_ = 0;    // >0: ZCRCW and wait after this many bytes

  uint32_t position_ = 0;   // next file byte to send
  uint32_t acked_ = 0;      // receiver's last confirmed position
  uint32_t segment_start_ = 0;
  uint32_t since_ack_request_ = 0;
  bool frame_open_ = false;
  bool waiting_reply_ = false;  // a ZCRCW went out: no data until answered
  uint16_t block_ = 1024;
  ErrorGap error_gap_;

  SendWindow window_;
  // The ZCRCQ being timed: its end, when it went out, what was unconfirmed.
  uint32_t rtt_probe_position_ = 0;
  uint64_t rtt_probe_us_ = 0;
  uint32_t rtt_probe_ahead_ = 0;
  bool rtt_probe_open_ = false;

  uint32_t last_heard_ = 0;
  std::optional<uint32_t> resend_at_;
  uint32_t resend_wait_ = 0;
  bool stalled_ = false;  // the window is full: waiting for ZACKs
  std::vector<uint8_t> block_buffer_;
};

}  // namespace ky::zmodem
