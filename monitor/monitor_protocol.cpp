/*
 * Encodes and decodes the frames and payloads of the node–monitor protocol. FrameReader cuts a
 * byte stream into typed frames; the payload decoders then read them through PayloadReader, which
 * turns any read past the end into a failure flag, so each decoder checks once at the end. Screens
 * travel as one full snapshot, then as change lists computed between two ScreenImages;
 * ApplyChanges expects the image that the previous snapshot or changes produced.
 */
#include "monitor/monitor_protocol.h"

#include <algorithm>

namespace ky {

namespace {

// Runs of changed cells closer than this are sent as one: a run costs three bytes.
constexpr int kRunJoinGap = 2;

// A byte naming no listed type falls out of the switch, and the stream is then treated as broken.
bool KnownType(uint8_t type) {
  switch (static_cast<FrameType>(type)) {
    case FrameType::kHello:
    case FrameType::kNodeInfo:
    case FrameType::kSnapshot:
    case FrameType::kChanges:
    case FrameType::kKeys: return true;
  }
  return false;
}

// Reads fields front to back; any read past the end marks it failed.
class PayloadReader {
 public:
  explicit PayloadReader(std::string_view bytes) : bytes_(bytes) {}
  uint8_t Byte() {
    // After a failure every further Byte returns 0 without reading.
    if (at_ >= bytes_.size()) return Fail();
    return static_cast<uint8_t>(bytes_[at_++]);
  }
  // Most significant byte first: Number(2) on bytes 0x01 0x02 gives 258.
  uint32_t Number(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | Byte();
    return value;
  }
  std::string Text() {
    const size_t length = Byte();
    // The length is one byte, so a text is at most 255 bytes; the subtraction cannot go below zero
    // because at_ never passes the size.
    if (bytes_.size() - at_ < length) return Fail(), std::string();
    std::string text(bytes_.substr(at_, length));
    at_ += length;
    return text;
  }
  bool Done() const { return at_ == bytes_.size(); }
  bool Failed() const { return failed_; }

 private:
  // Moving to the end makes Done true after a failure, so loops that test Done stop; callers must
  // still test Failed.
  uint8_t Fail() {
    failed_ = true;
    at_ = bytes_.size();
    return 0;
  }
  std::string_view bytes_;
  size_t at_ = 0;
  bool failed_ = false;
};

void PutNumber(std::string& out, uint32_t value, int bytes) {
  // Most significant byte first, the order Number reads.
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

void PutText(std::string& out, std::string_view text) {
  // Longer texts are cut to 255 bytes, the most a one-byte length can say.
  text = text.substr(0, 255);
  out += static_cast<char>(text.size());
  out += text;
}

void PutCursor(std::string& out, const ScreenImage& image) {
  out += static_cast<char>(image.cursor_row);
  out += static_cast<char>(image.cursor_column);
  out += static_cast<char>(image.cursor_visible ? 1 : 0);
}

bool ReadCursor(PayloadReader& in, ScreenImage& image) {
  const uint8_t row = in.Byte();
  const uint8_t column = in.Byte();
  const uint8_t visible = in.Byte();
  // Rows and columns are 1-based on the wire, as in ScreenModel; visible must be exactly 0 or 1.
  if (in.Failed() || row < 1 || row > ScreenModel::kRows || column < 1 || column > ScreenModel::kColumns ||
      visible > 1) {
    return false;
  }
  image.cursor_row = row;
  image.cursor_column = column;
  image.cursor_visible = visible == 1;
  return true;
}

}  // namespace

std::string EncodeFrame(FrameType type, std::string_view payload) {
  std::string frame;
  frame.reserve(kFrameHeaderSize + payload.size());
  frame += static_cast<char>(type);
  PutNumber(frame, static_cast<uint32_t>(payload.size()), 2);
  frame += payload;
  return frame;
}

bool FrameReader::Feed(std::string_view bytes, std::vector<Frame>& frames) {
  if (broken_) return false;
  pending_ += bytes;
  size_t at = 0;
  // Each pass needs a whole header; a frame whose payload has not all arrived ends the loop and
  // stays pending for the next Feed.
  while (pending_.size() - at >= kFrameHeaderSize) {
    const uint8_t type = static_cast<uint8_t>(pending_[at]);
    const size_t length = static_cast<uint8_t>(pending_[at + 1]) << 8 | static_cast<uint8_t>(pending_[at + 2]);
    // The header is judged before its payload arrives, so a bad type or length breaks the stream
    // at once; the pending bytes are dropped and every later Feed returns false.
    if (!KnownType(type) || length > kMaxFramePayload) {
      broken_ = true;
      pending_.clear();
      return false;
    }
    if (pending_.size() - at - kFrameHeaderSize < length) break;
    frames.push_back({static_cast<FrameType>(type), pending_.substr(at + kFrameHeaderSize, length)});
    at += kFrameHeaderSize + length;
  }
  // Consumed frames are erased once per call: two whole frames and half a third leave only the
  // half.
  pending_.erase(0, at);
  return true;
}

std::string EncodeMonitorHello(const MonitorHello& hello) {
  return {static_cast<char>(hello.version), static_cast<char>(hello.role)};
}

std::optional<MonitorHello> DecodeMonitorHello(std::string_view payload) {
  // The role is checked here, but the version is returned as sent for the caller to compare.
  if (payload.size() != 2) return std::nullopt;
  const auto role = static_cast<MonitorRole>(payload[1]);
  if (role != MonitorRole::kList && role != MonitorRole::kAttach) return std::nullopt;
  return MonitorHello{static_cast<uint8_t>(payload[0]), role};
}

std::string EncodeNodeHello() { return {static_cast<char>(kMonitorProtocolVersion)}; }

std::optional<uint8_t> DecodeNodeHello(std::string_view payload) {
  if (payload.size() != 1) return std::nullopt;
  return static_cast<uint8_t>(payload[0]);
}

std::string EncodeNodeInfo(const NodeInfo& info) {
  std::string out;
  PutText(out, info.node);
  PutText(out, info.caller);
  PutText(out, info.game);
  // Clamped to 16 signed bits and sent as their two's-complement pattern, which the decoder casts
  // back: -5 goes as 0xFFFB and returns as -5, and 40000 arrives as 32767.
  PutNumber(out, static_cast<uint32_t>(std::clamp(info.minutes_left, -32768, 32767)) & 0xFFFF, 2);
  PutText(out, info.activity);
  PutNumber(out, info.idle_seconds, 4);
  return out;
}

std::optional<NodeInfo> DecodeNodeInfo(std::string_view payload) {
  PayloadReader in(payload);
  NodeInfo info;
  info.node = in.Text();
  info.caller = in.Text();
  info.game = in.Text();
  info.minutes_left = static_cast<int16_t>(in.Number(2));
  info.activity = in.Text();
  info.idle_seconds = in.Number(4);
  // Trailing bytes are as bad as missing ones: the payload must be used up exactly.
  if (in.Failed() || !in.Done()) return std::nullopt;
  return info;
}

ScreenImage ImageOf(const ScreenModel& screen) {
  ScreenImage image;
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int col = 1; col <= ScreenModel::kColumns; ++col) {
      // Cells are stored row by row from index 0, so row 2, column 1 is index kColumns.
      image.cells[(row - 1) * ScreenModel::kColumns + (col - 1)] = screen.At(row, col);
    }
  }
  image.cursor_row = static_cast<uint8_t>(screen.CursorRow());
  image.cursor_column = static_cast<uint8_t>(screen.CursorColumn());
  image.cursor_visible = screen.CursorVisible();
  return image;
}

void ShowImage(const ScreenImage& image, ScreenModel& screen) {
  // The window is first set to the whole screen, the area the image covers.
  screen.SetWindow(1, 1, ScreenModel::kColumns, ScreenModel::kRows);
  for (int row = 1; row <= ScreenModel::kRows; ++row) {
    for (int col = 1; col <= ScreenModel::kColumns; ++col) {
      const ScreenCell& cell = image.cells[(row - 1) * ScreenModel::kColumns + (col - 1)];
      const char glyph = static_cast<char>(cell.ch);
      screen.WriteAt(row, col, cell.attr, std::string_view(&glyph, 1));
    }
  }
  screen.GotoXY(image.cursor_column, image.cursor_row);
  screen.SetCursorVisible(image.cursor_visible);
}

std::string EncodeSnapshot(const ScreenImage& image) {
  std::string out;
  // The cursor's three bytes, then each cell as character and attribute, exactly
  // kSnapshotPayloadSize in all.
  out.reserve(kSnapshotPayloadSize);
  PutCursor(out, image);
  for (const ScreenCell& cell : image.cells) {
    out += static_cast<char>(cell.ch);
    out += static_cast<char>(cell.attr);
  }
  return out;
}

bool ApplySnapshot(std::string_view payload, ScreenImage& image) {
  // The exact size is checked first, so the cell loop cannot run short; only the cursor can still
  // fail.
  if (payload.size() != kSnapshotPayloadSize) return false;
  PayloadReader in(payload);
  if (!ReadCursor(in, image)) return false;
  for (ScreenCell& cell : image.cells) {
    cell.ch = in.Byte();
    cell.attr = in.Byte();
  }
  return true;
}

std::string EncodeChanges(const ScreenImage& before, const ScreenImage& after) {
  std::string out;
  // The cursor goes first even when no cell changed, so a move of the cursor alone is a three-byte
  // payload.
  PutCursor(out, after);
  for (int row = 0; row < ScreenModel::kRows; ++row) {
    const ScreenCell* was = &before.cells[row * ScreenModel::kColumns];
    const ScreenCell* now = &after.cells[row * ScreenModel::kColumns];
    int col = 0;
    while (col < ScreenModel::kColumns) {
      if (was[col] == now[col]) {
        ++col;
        continue;
      }
      // The run goes on while the next change is at most kRunJoinGap cells away.
      int end = col + 1;
      // A run never crosses a row. E.g. changes at 0-based columns 5 and 8 with 6 and 7 unchanged:
      // from end 6 the scan reaches 8 within end plus 2, so end becomes 9 and one run of 4 cells
      // is sent.
      for (int next = end; next < ScreenModel::kColumns && next <= end + kRunJoinGap; ++next) {
        if (!(was[next] == now[next])) end = next + 1;
      }
      // Row and column go out 1-based, the count as the run's length.
      out += static_cast<char>(row + 1);
      out += static_cast<char>(col + 1);
      out += static_cast<char>(end - col);
      for (int c = col; c < end; ++c) {
        out += static_cast<char>(now[c].ch);
        out += static_cast<char>(now[c].attr);
      }
      col = end;
    }
  }
  return out;
}

bool ApplyChanges(std::string_view payload, ScreenImage& image) {
  PayloadReader in(payload);
  if (!ReadCursor(in, image)) return false;
  while (!in.Done()) {
    const int row = in.Byte();
    const int col = in.Byte();
    const int count = in.Byte();
    // The run must stay inside one row; its cells are read after this check, so a truncated run is
    // caught by the Failed test below.
    if (in.Failed() || row < 1 || row > ScreenModel::kRows || col < 1 || count < 1 ||
        col + count - 1 > ScreenModel::kColumns) {
      return false;
    }
    ScreenCell* cell = &image.cells[(row - 1) * ScreenModel::kColumns + (col - 1)];
    for (int i = 0; i < count; ++i) {
      cell[i].ch = in.Byte();
      cell[i].attr = in.Byte();
    }
    // By then a short run has already written zeros into the cells it could not read.
    if (in.Failed()) return false;
  }
  return true;
}

}  // namespace ky
