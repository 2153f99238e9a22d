#pragma once
// The door's file transfer: one Zmodem send or receive over the open modem
// line (TransferFile), with the engine set up as the door always sets it
// (DoorZmodemSettings), the transfer status window as its status procedure,
// and the outcome written on the local screen only. The caller's side sees
// nothing but the protocol.
//
// A received file is always stored at the door's own path: whatever name
// the caller's program announces is never used. It is written
// to a temporary file beside that path and takes the path's place only when
// it arrived whole, so a failed or cancelled upload leaves the previous file
// as it was and no partial file behind.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "doorkit/caller_text.h"
#include "doorkit/kit.h"
#include "doorkit/local_screen.h"
#include "doorkit/modem_line.h"
#include "doorkit/transfer_window.h"
#include "platform/clock/clock.h"
#include "platform/console/screen_model.h"
#include "platform/line/hangup_signal.h"
#include "platform/line/line_stream.h"
#include "zmodem/engine.h"
#include "zmodem/round_trip.h"

namespace ky {

// The transfer status of local mode (no modem line), beside the engine's
// (zmodem/status.h).
inline constexpr uint32_t kTransferPortNotOpen = 8902;

// The largest upload the door takes unless KYDOOR_MAX_UPLOAD says otherwise.
inline constexpr uint64_t kDefaultMaxUpload = 1u << 20;
// What an upload must leave free on the file system it is stored on, so
// that the registry and the logs can still be written.
inline constexpr uint64_t kDiskReserve = 1u << 20;

// KYDOOR_MAX_UPLOAD's value: bytes, or KiB with K, or MiB with M after the
// digits; the default when it is missing or not such a number.
uint64_t UploadLimitSetting(const char* value);
// The room an upload has: the limit, but no more than the free space of
// its file system less the reserve.
uint64_t UploadRoom(uint64_t limit, uint64_t free_bytes);
// What the caller and the local screen are told when an upload was refused
// or stopped for its size: lines that fit the caller's screen, joined by CR LF.
std::string TooLargeText(uint64_t room);

// How an upload went, as the door's store saw it.
struct UploadOutcome {
  uint64_t room = 0;     // the most it could store (see UploadRoom)
  uint64_t arrived = 0;  // bytes of the file that came in, stored or not
  bool refused = false;  // turned down when offered, before any data
};

// The door log's event of a transfer: a download with the size of the file
// sent, an upload with what arrived of it (or that it was refused before any
// data), then "complete" or "failed" and the status.
std::string TransferLogEvent(bool receive, const std::string& file, uint32_t status, const UploadOutcome& upload,
                             std::optional<uintmax_t> file_size);

// Whether the door's Zmodem escapes everything relays change
// (zmodem::Settings::escape_all): as KYDOOR_ZMODEM_ESCAPE says, "on" or
// "off"; unset or anything else, as `board_changes_bytes`, which the drop
// file sets for a board known to need it (ENiGMA½'s DOOR32.SYS: line type
// 2 with a negative handle on line 2).
bool ZmodemEscapeSetting(const char* value, bool board_changes_bytes);

// The door's Zmodem set-up: CRC-32, 1024-byte blocks, each handshake answer
// waited for 10 seconds 5 times, the closing exchange 364 ticks 3 times;
// everything escaped with `escape_all`.
zmodem::Settings DoorZmodemSettings(bool escape_all);

// What a transfer works with: the line, the local screen as data and as a
// text output, the clock, the flow states the status window shows, and
// hooks that show the screen on the sysop's terminal and pause.
struct TransferKit {
  ModemLine& line;
  ScreenModel& screen;
  LocalScreen& local;
  const Clock& clock;
  bool software_flow = false;
  bool hardware_flow = false;
  std::function<void()> refresh;
  std::function<void(int milliseconds)> delay;
  // True once the door is told to end (SIGHUP, SIGTERM): the transfer ends
  // at once with the cancel sequence.
  std::function<bool()> told_to_end = HangupSignalled;
  // The largest file an upload may store (see UploadRoom).
  uint64_t max_upload = kDefaultMaxUpload;
  // Zmodem for a board whose relays change bytes (ZmodemEscapeSetting).
  bool zmodem_escape = false;
  // Where the transfer's progress is told in a few words; may be null.
  std::string* activity = nullptr;
  // Serves the sysop's monitor without waiting, kServeMonitorEveryMs apart
  // on the transfer's passes (the activity told anew first). Empty: none.
  std::function<void()> serve_monitor = {};
  // The caller's text output, which tells why an upload was refused; may be null.
  CallerText* caller_text = nullptr;
};

// How often a transfer serves the sysop's monitor: often enough for a
// monitor to be answered at once, seldom enough to cost the transfer nothing.
inline constexpr int kServeMonitorEveryMs = 50;

// The door run's kit as a transfer sees it: hardware flow is on wherever
// the door drives the device (not on a line the board hands over), software
// flow when the sysop asked for it; the upload limit from KYDOOR_MAX_UPLOAD,
// Zmodem's escaping from KYDOOR_ZMODEM_ESCAPE.
TransferKit TransferKitOf(Kit& kit);

// The process-wide transfer state: the status window (whose last
// bytes-transferred count carries over between transfers) and the path
// and direction of the transfer under way.
class FileTransfer {
 public:
  explicit FileTransfer(TransferKit kit);

  // Sends the file at `path` (receive false) or receives one file into
  // `path` (receive true), always with Zmodem. Reports the outcome on the
  // local screen and returns the final status (0 = success).
  // In local mode (no port) it says so on the local screen and moves nothing.
  // A received file larger than its room (UploadRoom) is refused when the
  // caller's program announces its size (ZSKIP), and stopped once its data
  // passes the room; the caller and the local screen are then told why.
  uint32_t TransferFile(bool receive, const std::string& path);

  const TransferWindow& window() const { return window_; }
  // How the last upload went (all 0 after a download).
  const UploadOutcome& upload() const { return upload_; }

 private:
  uint32_t Run(LineStream& line, bool receive, const std::string& path, zmodem::RoundTrip& round_trip);
  UploadOutcome upload_;
  // Sends what is still queued, then throws the caller's input away until
  // the line has been quiet for `quiet_ms`.
  void SettleLine(QueuedLine& queue, uint32_t quiet_ms);
  void TellTooLarge();

  TransferKit kit_;
  TransferWindow window_;
};

// One transfer with the door run's kit; the window state lives for the
// transfer (its start call always finds 0 bytes moved, so nothing is lost).
// The outcome goes to the door log.
uint32_t TransferFile(Kit& kit, bool receive, const std::string& path);

// What TransferFile writes on the local screen when there is no modem line.
inline constexpr std::string_view kNoLineInLocalMode = " No modem line in local mode: nothing was transferred.";

}  // namespace ky
