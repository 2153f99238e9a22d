#pragma once
// The door's one modem line: taken over at start (CommOpen), used through
// four small operations, let go at the end (CommClose) without hanging up.
// In local mode nothing here touches a port. A port that cannot be opened
// ends the door with a crash report; nothing uses it afterwards.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "doorkit/caller_info.h"
#include "doorkit/local_screen.h"
#include "platform/clock/clock.h"
#include "platform/line/line_stream.h"
#include "platform/line/open_result.h"
#include "platform/line/queued_line.h"

namespace ky {

// Kit status codes of the line (CommStatus); texts by the code modulo 10000.
enum CommStatusCode : int {
  kCommOk = 0,
  kCannotOpenPort = 2900,       // "Cannot open port, no slots available"
  kNoRoomForChar = 12921,       // "No room for new char in buffer"
  kNoCharactersToGet = 2922,    // "No characters to get"
  kPortNotOpen = 8902,          // "Port not open"
};

// Opens the device layer for the caller's line.
using PortOpener = std::function<OpenResult(const CallerInfo&)>;

// The device layer for the caller's place (info.Place, decided at start-up):
// the UART layer on COMn or on the serial device DOOR32.SYS names (also on
// the standard streams, read on 0 and written on 1); else the FOSSIL layer
// on the standard streams, the descriptor DOOR32.SYS names or where
// KYDOOR_LINE says. The telnet layer runs as KYDOOR_TELNET says: "on",
// "off", or by default never on a serial line and, undecided until the
// caller's program answers its question, on any other line.
OpenResult OpenDeviceLayer(const CallerInfo& info);

// "Cannot open the modem line COM1 (/dev/ttyS0): Permission denied."; a
// device that refuses the line's settings is reported the same way.
std::string LineOpenMessage(const LineOpenFailure& failure);

// Puts the message on the local screen and as a crash entry in "error.log",
// then ends the door (DoorExit, exit code 0) as a start-up error does.
[[noreturn]] void ReportLineOpenFailure(const LineOpenFailure& failure, LocalScreen& screen, const Clock& clock);

// "\xFE Opening: COM1: BBS locked at 2400bps E71"
std::string OpeningLine(uint16_t com_port, const LineSettings& settings);

class ModemLine {
 public:
  // Queued bytes that a send hands on to the line at once; fewer wait for
  // the next look at the line (HandOn).
  static constexpr size_t kHandOnAt = 4096;
  // How long one wait for room on the line lasts at most.
  static constexpr int kSendWaitMs = 50;
  // A caller whose line takes no byte for this long while a send waits
  // for room is gone: the line reads as carrier lost from then on.
  static constexpr uint32_t kStalledSeconds = 120;
  // CommClose sends what is still queued for at most this long.
  static constexpr uint32_t kCloseDrainSeconds = 5;
  // A run that ends on an error without CommClose sends what is queued for
  // at most this long before the line is given back.
  static constexpr uint32_t kErrorDrainSeconds = 2;

  // Opens the line through `opener` at CommOpen; `clock` dates a crash
  // entry and times the waits on the line.
  ModemLine(PortOpener opener, const Clock& clock);
  // Uses a line that is already open (tests); the caller keeps it alive
  // and gives it back.
  ModemLine(LineStream& stream, const Clock& clock);
  // Gives back the line it opened. When CommClose never ran (the general
  // error exit), what is queued is sent first, for at most kErrorDrainSeconds.
  ~ModemLine();
  ModemLine(const ModemLine&) = delete;
  ModemLine& operator=(const ModemLine&) = delete;

  // Takes the line over (remote mode only) and writes the opening line to
  // the local screen. A line that cannot be opened, or whose device refuses
  // its settings, is reported (ReportLineOpenFailure) and the door ends.
  void CommOpen(const CallerInfo& info, LocalScreen& screen);
  // Sends what is still queued while the caller is there (bounded), then
  // stops using the line without dropping DTR. The program ends right after.
  void CommClose();

  // Queues the bytes (see kHandOnAt); while the queue is full,
  // sleeps until the line has room, as long as the carrier holds and bytes
  // keep leaving: after kStalledSeconds without one the caller counts as
  // gone and what is queued is dropped. Does nothing once the line is closed.
  void Send(std::span<const uint8_t> bytes);
  void Send(std::string_view text);
  void SendChar(uint8_t character) { Send(std::span<const uint8_t>(&character, 1)); }
  // Hands what is queued to the line as far as it takes it now: every look
  // at the line does (CharReady, CarrierPresent, the idle wait).
  void HandOn();
  bool CharReady();
  // The oldest received character; 255 (status 2922) when none waits.
  uint8_t ReceiveChar();
  // True in local mode; false once the caller is gone (carrier lost, line
  // stalled) or the line never opened.
  bool CarrierPresent();
  int CommStatus() const { return status_; }

  // The open line for the file transfer; null in local mode or before CommOpen.
  LineStream* PortHandle() { return stream_; }
  // The kit's queue on it, for the transfer's flushes; null as PortHandle().
  QueuedLine* Queue() { return queue_ ? &*queue_ : nullptr; }
  // Bytes queued and not yet handed to the line.
  size_t QueuedBytes() const { return queue_ ? queue_->QueuedBytes() : 0; }
  // Input taken off the line already, which a wait in poll() would not see.
  bool InputAtHand() const { return queue_ && queue_->InputAtHand(); }
  // The descriptor to wait on for the caller's input, or -1.
  int WaitDescriptor() const { return queue_ ? queue_->InputDescriptor() : -1; }
  // The descriptor to wait on for room while output waits to go, or -1.
  int OutputWaitDescriptor() const { return queue_ && !closed_ ? queue_->OutputWaitDescriptor() : -1; }
  // Sleeps until the line takes what waits to go, the caller is gone
  // (carrier lost, line stalled) or `wait_ms` pass; true when all went.
  bool WaitUntilSent(uint32_t wait_ms);

  // Called before each wait of SendChar for room (kSendWaitMs apart while a
  // caller takes nothing): the sysop's monitor is served from there.
  void SetRoomWaitHook(std::function<void()> hook) { room_wait_hook_ = std::move(hook); }

 private:
  // Sets the line up as the kit does; the first error.
  std::error_code SetUp(const CallerInfo& info);
  // Queues `rest` as room comes (see Send).
  void WaitForRoom(std::span<const uint8_t> rest);
  // Sends what is queued (WaitUntilSent) for at most `seconds`; what is
  // left then is dropped, with what the device still holds, so that giving
  // the line back never waits for a caller who reads nothing.
  void SendQueued(uint32_t seconds);

  PortOpener opener_;
  const Clock* clock_ = nullptr;
  std::unique_ptr<LineStream> owned_;
  LineStream* stream_ = nullptr;
  LineStream* given_ = nullptr;
  std::optional<QueuedLine> queue_;
  std::string device_;  // as the sysop knows it, for a report
  bool remote_ = false;
  bool closed_ = false;
  bool stalled_ = false;
  int status_ = kCommOk;
  std::function<void()> room_wait_hook_;
};

}  // namespace ky
