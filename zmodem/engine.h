#pragma once
// What the Zmodem sender and receiver share: their settings, the file
// information, the progress figures, the events and the way a driver runs
// them. An engine does no I/O: the driver feeds it the received bytes and
// the tick count (18.2 per second), sends what Output() holds, and wakes it
// at Deadline(). File contents pass through the FileSource and FileStore
// the driver hands over.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zmodem/frame.h"
#include "zmodem/frame_reader.h"
#include "zmodem/status.h"

namespace ky::zmodem {

// Whether tick `now` has reached tick `at`; right across the wrap of the
// 32-bit count, for times less than half its range apart.
inline bool TickReached(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }

struct Settings {
  uint32_t handshake_wait = 182;  // ticks to wait for each answer while starting
  int handshake_tries = 5;
  uint32_t finish_wait = 364;     // ticks to wait for the closing exchange
  int finish_tries = 3;
  uint32_t data_wait = 182;       // ticks without a usable frame before asking again
  int data_tries = 5;
  int max_errors = 32;            // errors in a row without progress before giving up
  uint16_t block_length = 1024;   // largest data subpacket the sender writes
  bool crc32 = true;              // use CRC-32 when the receiver can
  // For lines through relays that change bytes (LF into CR LF, 255 left
  // undoubled before a telnet client): every control character, 0x7F and
  // 0xFF go out escaped and hex headers end without a raw LF; a receiver
  // asks the other side to escape control characters too (ESCCTL).
  bool escape_all = false;
};

// A file as the ZFILE subpacket describes it: the name, NUL, then "size
// mtime mode" (size decimal, mtime and mode octal; we send mode 0), NUL.
// Decoding reads the name and whichever of size and mtime are there.
struct FileInfo {
  std::string name;
  uint32_t size = 0;
  bool size_known = false;
  uint32_t mtime = 0;  // seconds since 1970, 0 = unknown
};

std::vector<uint8_t> EncodeFileInfo(const FileInfo& info);
// nullopt when there is no NUL-terminated name.
std::optional<FileInfo> DecodeFileInfo(std::span<const uint8_t> data);

// The files to send. Owned by the driver.
class FileSource {
 public:
  virtual ~FileSource() = default;
  enum class Next { kOpened, kFailed, kNone };
  // Opens the next file of the batch and describes it; kFailed leaves a
  // status code in `status` (the file is then left out).
  virtual Next OpenNext(FileInfo& info, uint32_t& status) = 0;
  // Reads from `offset` into `out`: the count read, 0 at the end of the
  // file, or -1 with a status code in `status`.
  virtual long Read(uint32_t offset, std::span<uint8_t> out, uint32_t& status) = 0;
};

// Where received files go. Owned by the driver.
class FileStore {
 public:
  virtual ~FileStore() = default;
  // Called when a file is offered: 0 accepts it (ready to take its data
  // from offset 0), else the status code of the refusal.
  virtual uint32_t Open(const FileInfo& offered) = 0;
  virtual uint32_t Write(std::span<const uint8_t> bytes) = 0;  // 0 or a status code
  // The file arrived whole: make it the stored file. 0 or a status code.
  virtual uint32_t Commit() = 0;
  // The file did not arrive: leave no trace of it.
  virtual void Discard() = 0;
};

// The figures the transfer status window shows.
struct Progress {
  std::string file_name;
  uint32_t file_size = 0;
  uint32_t bytes_transferred = 0;
  uint32_t initial_position = 0;
  uint16_t block_size = 1024;
  uint8_t block_check = 4;  // 3 CRC-16, 4 CRC-32
  uint16_t block_errors = 0;  // errors on the current file
  uint16_t total_errors = 0;
  uint32_t start_tick = 0;
};

enum class EventKind : uint8_t {
  kFileOffered,     // receiver: the other side announced a file (name, bytes = size)
  kFileStarted,     // data begins (bytes = starting position)
  kProgress,        // bytes = position, at most once per tick
  kFileFinished,    // status 0: the file arrived whole
  kFileSkipped,     // status says why
  kCommandRefused,  // the other side asked us to run a command (name = the command)
  kEnded,           // the session is over; status 0 = success
};

struct Event {
  EventKind kind;
  std::string name;
  uint32_t bytes = 0;
  uint32_t status = 0;
};

// What a driver runs: the sender or the receiver. The shared part owns the
// settings, the output queue and its frame writer, the progress figures,
// the events, the timer and the session's status; the sender and receiver
// reach them only through the operations below, and take the frames their
// reader decodes (FrameSink).
class Engine : protected FrameSink {
 public:
  virtual ~Engine() = default;

  void Start(uint32_t now);
  void Receive(std::span<const uint8_t> bytes, uint32_t now);
  // Runs timers and lets the sender produce more data.
  void Tick(uint32_t now);
  // The line is gone (carrier lost, end of input).
  void LineLost(uint32_t now);
  // The time in microseconds on the line of the tick count, set by the driver
  // before each call that passes a tick; without it the engine reckons
  // from the ticks alone.
  void SetMicroseconds(uint64_t microseconds) {
    now_us_ = microseconds;
    fine_time_ = true;
  }
  // Ends the session from our side: the cancel sequence, then finished.
  void Abort(uint32_t status, uint32_t now);
  // True once the session's outcome is settled and only the peer's last
  // bytes (the "OO") are awaited; LineQuiet() says the line has been quiet
  // long enough for them to have come, and ends the session.
  virtual bool Closing() const { return false; }
  virtual void LineQuiet(uint32_t /*now*/) {}
  // True while the other side streams data that asks for no answer: the
  // driver may let more of it gather on the line before it reads again.
  virtual bool Streaming() const { return false; }

  std::span<const uint8_t> Output() const { return {out_.data() + out_head_, out_.size() - out_head_}; }
  void Consumed(size_t count);
  // The tick at which Tick() must be called next, if a timer runs.
  std::optional<uint32_t> Deadline() const { return deadline_; }
  bool Finished() const { return finished_; }
  // Current status code: 0 = fine so far / success once finished.
  uint32_t status() const { return status_; }
  const Progress& progress() const { return progress_; }
  std::vector<Event> TakeEvents();

 protected:
  explicit Engine(const Settings& settings);

  // What the entry points above do on each side, called only while the
  // session runs, with Now() already at `now`.
  virtual void OnStart(uint32_t now) = 0;
  virtual void OnTick(uint32_t now) = 0;
  virtual void OnLineLost(uint32_t now) = 0;
  // Before our cancel sequence goes out.
  virtual void OnAbort() {}

  const Settings& settings() const { return settings_; }
  uint32_t Now() const { return now_; }
  uint64_t NowMicroseconds() const { return fine_time_ ? now_us_ : uint64_t{now_} * 10'000'000u / 182u; }
  // The tick of the last bytes received.
  uint32_t LastInput() const { return last_input_; }

  // The output queue. A unit is what EndUnit() closes: what the driver has
  // not begun of later units may be dropped by DropUnsent().
  void SendHex(const Header& header);  // a unit of its own
  void SendBinaryHeader(const Header& header);
  void SendSubpacket(std::span<const uint8_t> data, uint8_t end);
  // Bytes outside any frame ("rz\r", "OO").
  void SendRaw(std::span<const uint8_t> bytes);
  void EndUnit() { units_.push_back(out_.size()); }
  void DropUnsent();
  // How binary headers and subpackets are checked from now on; the status
  // window shows it.
  void UseCrc32(bool crc32);
  // The other side asked for every control character escaped (with
  // escape_all they are already).
  void EscapeControls();

  // The timer: Deadline() for the driver.
  void SetTimer(uint32_t now, uint32_t ticks) { deadline_ = now + ticks; }
  void SetDeadline(std::optional<uint32_t> at) { deadline_ = at; }
  bool TimerDue(uint32_t now) const { return deadline_ && TickReached(now, *deadline_); }

  void Emit(EventKind kind, std::string name = {}, uint32_t bytes = 0, uint32_t status = 0);
  // A new file: its name and size, nothing transferred, no errors yet.
  void BeginFile(const std::string& name, uint32_t size);
  // The file's data starts (again from the start of a transfer) at `position`.
  void StartAt(uint32_t position);
  void NoteProgress(uint32_t position, uint32_t now);
  // The data subpacket length, as the status window shows it.
  void ShowBlockSize(uint16_t length) { progress_.block_size = length; }
  // A file is under way: the status no longer says the handshake runs.
  void MarkUnderWay() { status_ = kStatusOk; }
  bool Handshaking() const { return status_ == kStatusHandshakeInProgress; }
  // True once the errors in a row pass the settings' limit.
  bool CountError();
  // Progress was made: the errors in a row start again from none.
  void ClearErrorRun() { errors_in_a_row_ = 0; }
  // Keeps the first failure of the session (0 is none).
  void NoteFailure(uint32_t status) {
    if (first_failure_ == 0) first_failure_ = status;
  }
  uint32_t FirstFailure() const { return first_failure_; }
  void Finish(uint32_t status);

 private:
  Settings settings_;
  FrameReader reader_;
  FrameWriter writer_;
  bool crc32_ = false;
  std::vector<uint8_t> out_;
  size_t out_head_ = 0;
  std::vector<size_t> units_;
  std::optional<uint32_t> deadline_;
  bool finished_ = false;
  uint32_t status_ = kStatusHandshakeInProgress;
  uint32_t first_failure_ = 0;
  Progress progress_;
  std::vector<Event> events_;
  uint32_t last_progress_tick_ = 0;
  uint32_t now_ = 0;
  uint64_t now_us_ = 0;
  bool fine_time_ = false;
  uint32_t last_input_ = 0;
  int errors_in_a_row_ = 0;
};

}  // namespace ky::zmodem
