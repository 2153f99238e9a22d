/*
 * Holds the machinery shared by a Zmodem endpoint. It stamps time and input, passes received bytes
 * to its reader with itself as handler, and passes ticks and line loss to hooks. It collects
 * outgoing frames in one buffer that the driver drains through Output and Consumed, and it queues
 * events for TakeEvents. Unit boundaries in that buffer let an abort drop frames not yet begun
 * without cutting one in half. After Finish, ticks, line loss and input are no longer handled.
 */
#include "zmodem/engine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace ky::zmodem {

std::vector<uint8_t> EncodeFileInfo(const FileInfo& info) {
  std::vector<uint8_t> out(info.name.begin(), info.name.end());
  out.push_back(0);
  char fields[64];
  // The size is written in decimal, the mtime in octal, then a zero: for 123456 and octal 1234567
  // this gives "123456 1234567 0".
  const int n = std::snprintf(fields, sizeof fields, "%u %o 0", info.size, info.mtime);
  out.insert(out.end(), fields, fields + n);
  out.push_back(0);
  return out;
}

std::optional<FileInfo> DecodeFileInfo(std::span<const uint8_t> data) {
  const auto nul = std::find(data.begin(), data.end(), uint8_t{0});
  if (nul == data.end()) return std::nullopt;
  FileInfo info;
  info.name.assign(data.begin(), nul);
  // The fields end at the second NUL, or at the end of the data when there is none.
  const auto rest_end = std::find(nul + 1, data.end(), uint8_t{0});
  const char* p = reinterpret_cast<const char*>(&*nul) + 1;
  const char* end = p + (rest_end - (nul + 1));
  auto field = [&](int base, uint32_t& value) {
    while (p < end && *p == ' ') ++p;
    const auto [next, ec] = std::from_chars(p, end, value, base);
    if (ec != std::errc()) return false;
    p = next;
    return true;
  };
  // The mtime is parsed only after a size; a field that does not parse keeps its default.
  info.size_known = field(10, info.size);
  if (info.size_known) field(8, info.mtime);
  return info;
}

Engine::Engine(const Settings& settings) : settings_(settings) {
  writer_.SetEscaping(settings.escape_all ? Escaping::kAll : Escaping::kUsual);
  progress_.block_size = settings.block_length;
  progress_.block_check = settings.crc32 ? 4 : 3;
}

void Engine::Start(uint32_t now) {
  now_ = now;
  last_input_ = now;
  progress_.start_tick = now;
  OnStart(now);
}

void Engine::Receive(std::span<const uint8_t> bytes, uint32_t now) {
  now_ = now;
  // Empty reads leave last_input_ alone; input after the end still counts as heard but is not
  // parsed.
  if (!bytes.empty()) last_input_ = now;
  if (finished_) return;
  reader_.Feed(bytes, *this);
}

void Engine::Tick(uint32_t now) {
  now_ = now;
  if (!finished_) OnTick(now);
}

void Engine::LineLost(uint32_t now) {
  now_ = now;
  if (!finished_) OnLineLost(now);
}

void Engine::Consumed(size_t count) {
  out_head_ += std::min(count, out_.size() - out_head_);
  if (out_head_ == out_.size()) {
    out_.clear();
    units_.clear();
    out_head_ = 0;
  } else if (out_head_ >= 65536) {
    // Cut at the start of a unit, so that the front of the output is always one.
    size_t cut = 0;
    for (size_t u : units_) {
      if (u > out_head_) break;
      cut = u;
    }
    out_.erase(out_.begin(), out_.begin() + static_cast<long>(cut));
    std::erase_if(units_, [&](size_t u) { return u <= cut; });
    for (size_t& u : units_) u -= cut;
    out_head_ -= cut;
  }
}

void Engine::DropUnsent() {
  // Keep the unit the driver is in the middle of (a half-sent subpacket
  // would swallow the header after it); drop those it has not begun.
  size_t start = 0;
  for (size_t u : units_) {
    if (u > out_head_) {
      // With boundaries at 100, 250 and 400 and 180 bytes sent, the unit up to 250 is kept; with
      // exactly 250 sent, the output is cut at 250.
      out_.resize(start < out_head_ ? u : out_head_);
      break;
    }
    start = u;
  }
  std::erase_if(units_, [&](size_t u) { return u > out_.size(); });
  // When everything kept was already sent, this resets the buffer.
  if (out_head_ == out_.size()) Consumed(0);
}

void Engine::SendHex(const Header& header) {
  writer_.AppendHexHeader(out_, header);
  EndUnit();
}

void Engine::SendBinaryHeader(const Header& header) { writer_.AppendBinaryHeader(out_, header, crc32_); }

void Engine::SendSubpacket(std::span<const uint8_t> data, uint8_t end) {
  writer_.AppendSubpacket(out_, data, end, crc32_);
}

void Engine::SendRaw(std::span<const uint8_t> bytes) { writer_.AppendRaw(out_, bytes); }

void Engine::UseCrc32(bool crc32) {
  crc32_ = crc32;
  progress_.block_check = crc32 ? 4 : 3;
}

void Engine::EscapeControls() {
  // Under escape_all the writer stays at kAll.
  if (!settings_.escape_all) writer_.SetEscaping(Escaping::kControls);
}

void Engine::Abort(uint32_t status, uint32_t now) {
  now_ = now;
  // A second abort adds nothing and keeps the first status.
  if (finished_) return;
  OnAbort();
  DropUnsent();
  writer_.AppendRaw(out_, CancelSequence());
  EndUnit();
  Finish(status);
}

void Engine::StartAt(uint32_t position) {
  progress_.initial_position = position;
  progress_.bytes_transferred = position;
}

void Engine::Emit(EventKind kind, std::string name, uint32_t bytes, uint32_t status) {
  events_.push_back(Event{kind, std::move(name), bytes, status});
}

void Engine::BeginFile(const std::string& name, uint32_t size) {
  progress_.file_name = name;
  progress_.file_size = size;
  progress_.bytes_transferred = 0;
  progress_.initial_position = 0;
  progress_.block_errors = 0;
}

void Engine::NoteProgress(uint32_t position, uint32_t now) {
  progress_.bytes_transferred = position;
  // Progress events come at most once per tick value, while the position is stored on every call.
  if (now != last_progress_tick_) {
    last_progress_tick_ = now;
    Emit(EventKind::kProgress, progress_.file_name, position);
  }
}

bool Engine::CountError() {
  ++progress_.block_errors;
  ++progress_.total_errors;
  // With max_errors at 10, the eleventh error in a row returns true.
  return ++errors_in_a_row_ > settings_.max_errors;
}

void Engine::Finish(uint32_t status) {
  if (finished_) return;
  finished_ = true;
  status_ = status;
  deadline_.reset();
  Emit(EventKind::kEnded, {}, 0, status);
}

std::vector<Event> Engine::TakeEvents() {
  std::vector<Event> taken;
  taken.swap(events_);
  return taken;
}

}  // namespace ky::zmodem
