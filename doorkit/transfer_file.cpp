#include "doorkit/transfer_file.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "doorkit/caller_place.h"
#include "doorkit/output.h"
#include "platform/files/dos_path.h"
#include "platform/text/text_helpers.h"
#include "zmodem/disk_files.h"
#include "zmodem/driver.h"
#include "zmodem/receiver.h"
#include "zmodem/sender.h"
#include "zmodem/status.h"

namespace ky {
namespace {

// The work buffer of a 1024-byte block plus the engine's margin must fit
// the line's transmit buffer.
static_assert(kTransmitBufferSize >= 2048 + 30, "transmit buffer too small for Zmodem");

// Handshake: 10 seconds (10 * 1675 div 92 ticks) a wait, 5 tries.
constexpr uint32_t kHandshakeWait = 10 * 1675 / 92;
constexpr int kHandshakeTries = 5;
constexpr uint32_t kFinishWait = 364;
constexpr int kFinishTries = 3;
constexpr uint16_t kBlockLength = 1024;
constexpr int kPauseMs = 100;
// After a transfer the last bytes (the closing "OO", a cancel sequence) go
// out before the line is flushed, for at most this long.
constexpr uint32_t kSettleSendMs = 2000;
// The most waits of a transfer's aftermath.
constexpr int kSettleWaits = 40;
// The quiet that ends a transfer's aftermath when the session measured no
// round trip of the line.
constexpr uint32_t kUnmeasuredQuietMs = 200;
// The longest a transfer's aftermath is thrown away.
constexpr uint64_t kSettleLimitMs = 2000;

// The free space of the file system that holds `path`, for an unprivileged
// writer; none when it cannot be told.
uint64_t FreeSpaceFor(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct statvfs fs {};
  if (statvfs(dir.c_str(), &fs) != 0) return UINT64_MAX;  // the store's own open reports the fault
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

// The engine's FileStore as the door gives it: each announced file is
// stored at the door's path, whatever it was called, if it fits its room.
// What it found out goes to `outcome`, for the caller, the screen and the log.
class UploadStore final : public zmodem::FileStore {
 public:
  UploadStore(const std::string& path, uint64_t limit, UploadOutcome& outcome)
      : path_(path), limit_(limit), outcome_(outcome) {}

  uint32_t Open(const zmodem::FileInfo& offered) override {
    shown_name_ = path_;
    store_.emplace(path_);
    outcome_.room = UploadRoom(limit_, FreeSpaceFor(store_->target()));
    // Of a batch, the last file offered is the one that counts.
    outcome_.arrived = 0;
    outcome_.refused = offered.size_known && offered.size > outcome_.room;
    if (outcome_.refused) return zmodem::kStatusTooLarge;
    const uint32_t status = store_->Open(offered);
    outcome_.refused = status != 0;
    return status;
  }
  uint32_t Write(std::span<const uint8_t> bytes) override {
    if (!store_) return zmodem::kStatusFileNotOpen;
    outcome_.arrived += bytes.size();
    if (outcome_.arrived > outcome_.room) return zmodem::kStatusTooLarge;
    return store_->Write(bytes);
  }
  uint32_t Commit() override { return store_ ? store_->Commit() : zmodem::kStatusFileNotOpen; }
  void Discard() override {
    if (store_) store_->Discard();
  }
  // The name the status window shows: the door's path once a file is offered.
  const std::string& shown_name() const { return shown_name_; }

 private:
  const std::string& path_;
  uint64_t limit_;
  UploadOutcome& outcome_;
  std::string shown_name_;
  std::optional<zmodem::DiskFileStore> store_;
};

// Hands the engine's figures to the status window at the engine's status calls.
class WindowObserver final : public zmodem::SessionObserver {
 public:
  // `upload` names what an upload is stored as; null for a download.
  WindowObserver(TransferWindow& window, const TransferKit& kit, LineStream& line, const UploadStore* upload)
      : window_(window), kit_(kit), line_(line), upload_(upload) {}

  void OnStatus(const zmodem::Engine& engine, bool starting, bool ending) override {
    const TransferFigures figures = Figures(engine);
    window_.ShowTransferStatus(figures, starting, ending);
    TellActivity(figures);
    if (kit_.refresh) kit_.refresh();
  }
  void OnEvent(const zmodem::Event&) override {}
  // The monitor is served on the transfer's own passes, by the clock.
  void OnPass(const zmodem::Engine& engine) override {
    if (!kit_.serve_monitor) return;
    const uint64_t now_us = kit_.clock.Microseconds();
    if (now_us - served_us_ < uint64_t{kServeMonitorEveryMs} * 1000) return;
    served_us_ = now_us;
    TellActivity(Figures(engine));
    kit_.serve_monitor();
  }
  bool CancelRequested() override { return kit_.told_to_end && kit_.told_to_end(); }

 private:
  TransferFigures Figures(const zmodem::Engine& engine) const {
    const zmodem::Progress& p = engine.progress();
    TransferFigures f;
    f.protocol_name = "Zmodem";
    f.block_check = p.block_check;
    // An upload is named by the door's path from the moment it is accepted.
    f.file_name = upload_ ? upload_->shown_name() : p.file_name;
    f.file_size = p.file_size;
    f.bytes_transferred = p.bytes_transferred;
    f.initial_position = p.initial_position;
    f.block_size = p.block_size;
    f.block_errors = p.block_errors;
    f.total_errors = p.total_errors;
    f.elapsed_ticks = kit_.clock.Ticks() - p.start_tick;
    f.status_text = zmodem::StatusText(engine.status());
    f.line = line_.ReadSettings();
    f.line_has_speed = line_.HasLineSpeed();
    f.software_flow = kit_.software_flow;
    f.hardware_flow = kit_.hardware_flow;
    return f;
  }

  void TellActivity(const TransferFigures& figures) const {
    if (kit_.activity == nullptr) return;
    *kit_.activity = (upload_ != nullptr ? "upload " : "download ") + figures.file_name + " " +
                     std::to_string(figures.bytes_transferred) + " of " + std::to_string(figures.file_size) +
                     " bytes";
  }

  TransferWindow& window_;
  const TransferKit& kit_;
  LineStream& line_;
  const UploadStore* upload_;
  uint64_t served_us_ = 0;
};

}  // namespace

uint64_t UploadLimitSetting(const char* value) {
  if (value == nullptr) return kDefaultMaxUpload;
  const std::string_view text(value);
  uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  const std::string_view unit(end, text.data() + text.size() - end);
  if (error != std::errc() || unit.size() > 1) return kDefaultMaxUpload;
  const int shift = unit.empty() ? 0 : unit == "K" || unit == "k" ? 10 : unit == "M" || unit == "m" ? 20 : -1;
  if (shift < 0 || number > (UINT64_MAX >> shift)) return kDefaultMaxUpload;
  return number << shift;
}

uint64_t UploadRoom(uint64_t limit, uint64_t free_bytes) {
  return std::min(limit, free_bytes > kDiskReserve ? free_bytes - kDiskReserve : 0);
}

std::string TooLargeText(uint64_t room) {
  return WrappedAtBlanks(" Not stored: the file is larger than the " + std::to_string(room) +
                             " bytes this board takes for it.",
                         kCallerTextWidth);
}

std::string TransferLogEvent(bool receive, const std::string& file, uint32_t status, const UploadOutcome& upload,
                             std::optional<uintmax_t> file_size) {
  std::string event = std::string(receive ? "upload " : "download ") + file + ", ";
  if (!receive) {
    event += file_size ? std::to_string(*file_size) + " bytes" : std::string("no file");
  } else if (upload.refused) {
    event += "refused before any data";
  } else {
    event += std::to_string(upload.arrived) + " bytes arrived";
  }
  return event + ": " + (status == 0 ? "complete" : "failed " + std::to_string(status));
}

bool ZmodemEscapeSetting(const char* value, bool board_changes_bytes) {
  return OnOffSetting(value).value_or(board_changes_bytes);
}

zmodem::Settings DoorZmodemSettings(bool escape_all) {
  zmodem::Settings s;
  s.escape_all = escape_all;
  s.crc32 = true;
  s.block_length = kBlockLength;
  s.finish_wait = kFinishWait;
  s.finish_tries = kFinishTries;
  s.handshake_wait = kHandshakeWait;
  s.handshake_tries = kHandshakeTries;
  return s;
}

TransferKit TransferKitOf(Kit& kit) {
  const bool software_flow = kit.caller.SoftwareFlow;
  const bool hardware_flow = !kit.caller.UseFossil && !kit.caller.TelnetLine;
  return TransferKit{.line = kit.line,
                     .screen = kit.screen,
                     .local = *kit.sysop_lines,
                     .clock = kit.clock,
                     .software_flow = software_flow,
                     .hardware_flow = hardware_flow,
                     .refresh = kit.refresh,
                     .delay = kit.delay,
                     .max_upload = UploadLimitSetting(std::getenv("KYDOOR_MAX_UPLOAD")),
                     .zmodem_escape = ZmodemEscapeSetting(std::getenv("KYDOOR_ZMODEM_ESCAPE"),
                                                          RelayChangesBytes(kit.caller)),
                     .activity = &kit.activity,
                     .serve_monitor = kit.serve_monitor,
                     .caller_text = &kit.caller_text};
}

FileTransfer::FileTransfer(TransferKit kit)
    : kit_(std::move(kit)), window_(kit_.screen) {}

uint32_t FileTransfer::TransferFile(bool receive, const std::string& path) {
  upload_ = {};
  window_.transfer_direction = receive ? kDoorReceives : kDoorSends;
  LineStream* line = kit_.line.PortHandle();
  if (line == nullptr) {
    kit_.local.WriteLine(kNoLineInLocalMode);
    return kTransferPortNotOpen;
  }
  // What was queued for the caller has the pause to go out, as a UART
  // drains during it; then whatever is left, and whatever the caller typed,
  // is thrown away.
  QueuedLine& queue = *kit_.line.Queue();
  (void)queue.MoveOn();  // a line that fails reads as gone, which the session sees
  if (kit_.delay) kit_.delay(kPauseMs);
  (void)queue.MoveOn();
  queue.FlushReceive();
  queue.FlushTransmit();

  zmodem::RoundTrip round_trip(zmodem::RoundTrip::LeastQuietMs(line->ReadSettings().speed));
  const uint32_t status = Run(*line, receive, path, round_trip);
  if (status != 0) {
    kit_.local.Write("\r\nZmodem transfer failed   " + std::to_string(status) + "  \r\n");
  } else {
    kit_.local.Write("\r\nZmodem transfer complete\r\n");
  }
  kit_.local.WriteLine("");
  SettleLine(queue, round_trip.QuietMs().value_or(kUnmeasuredQuietMs));
  if (receive && status == zmodem::kStatusTooLarge) TellTooLarge();
  return status;
}

uint32_t TransferFile(Kit& kit, bool receive, const std::string& path) {
  const std::string was_doing = kit.activity;
  FileTransfer transfer(TransferKitOf(kit));
  const uint32_t status = transfer.TransferFile(receive, path);
  kit.activity = was_doing;
  const std::string file = LocatePath(path);
  std::error_code no_size;
  const auto size = std::filesystem::file_size(file, no_size);
  LogEvent(kit, TransferLogEvent(receive, file, status, transfer.upload(),
                                 no_size ? std::nullopt : std::optional<uintmax_t>(size)));
  return status;
}

uint32_t FileTransfer::Run(LineStream& line, bool receive, const std::string& path, zmodem::RoundTrip& round_trip) {
  const zmodem::Settings settings = DoorZmodemSettings(kit_.zmodem_escape);
  if (receive) {
    UploadStore store(path, kit_.max_upload, upload_);
    WindowObserver observer(window_, kit_, line, &store);
    zmodem::Receiver receiver(settings, store);
    return zmodem::RunSession(receiver, line, kit_.clock, observer, round_trip);
  }
  WindowObserver observer(window_, kit_, line, nullptr);
  zmodem::DiskFileSource source({path});
  zmodem::Sender sender(settings, source);
  return zmodem::RunSession(sender, line, kit_.clock, observer, round_trip);
}

void FileTransfer::TellTooLarge() {
  const std::string line = TooLargeText(upload_.room);
  if (kit_.caller_text != nullptr) kit_.caller_text->Send(line + "\r\n");
  kit_.local.WriteLine(line);
}

void FileTransfer::SettleLine(QueuedLine& queue, uint32_t quiet_ms) {
  LineStream& line = queue.Stream();
  (void)kit_.line.WaitUntilSent(kSettleSendMs);
  // The caller's program may still be finishing its side of the session
  // (the "OO", the end of a header, a last cancel): that is not input for
  // the menu. Thrown away until the line has been quiet for about two of
  // its round trips, by the clock, so that the menu follows at once; a
  // caller who keeps sending is cut short after kSettleLimitMs.
  const uint64_t started_ms = kit_.clock.Microseconds() / 1000;
  uint64_t heard_ms = started_ms;
  for (int waits = 0; waits < kSettleWaits && line.Carrier(); ++waits) {
    queue.FlushReceive();
    const uint64_t now_ms = kit_.clock.Microseconds() / 1000;
    if (now_ms - heard_ms >= quiet_ms || now_ms - started_ms >= kSettleLimitMs) break;
    (void)line.Wait(static_cast<int>(std::min(quiet_ms - (now_ms - heard_ms), kSettleLimitMs - (now_ms - started_ms))),
                    kWaitForInput);
    if (queue.Ready()) heard_ms = kit_.clock.Microseconds() / 1000;
  }
  queue.FlushReceive();
  queue.FlushTransmit();
}

}  // namespace ky
