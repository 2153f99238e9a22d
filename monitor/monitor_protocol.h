#pragma once
// The protocol between a door node and a monitor on the node's Unix-domain
// socket. Every message is a frame: its type (one byte), its payload's
// length (two bytes, most significant first, at most kMaxPayload) and the
// payload. The monitor opens with a hello (version and whether it attaches
// or only asks who is there); the node answers with its hello and its
// description, and to an attaching monitor a snapshot of the screen, then
// the changes as they happen. An attached monitor sends keys. Anything else
// (an unknown type, a payload too long or malformed, another version) ends
// the connection: the reader reports it broken and nothing of it is used.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/screen_model.h"

namespace ky {

inline constexpr uint8_t kMonitorProtocolVersion = 1;
inline constexpr size_t kMaxFramePayload = 8192;
inline constexpr size_t kFrameHeaderSize = 3;

enum class FrameType : uint8_t {
  kHello = 'H',     // both ways: version, then from the monitor its role
  kNodeInfo = 'I',  // node to monitor: the node's description
  kSnapshot = 'S',  // node to monitor: the whole screen and cursor
  kChanges = 'C',   // node to monitor: the cursor and the cells that changed
  kKeys = 'K',      // monitor to node: keys in the PC key model
};

struct Frame {
  FrameType type;
  std::string payload;
};

// The frame's bytes; the payload must be at most kMaxFramePayload long.
std::string EncodeFrame(FrameType type, std::string_view payload);

// Splits a byte stream into frames, keeping a partial frame across calls.
class FrameReader {
 public:
  // Takes the bytes and appends the frames they complete to `frames`.
  // False once the stream is broken (then and ever after).
  bool Feed(std::string_view bytes, std::vector<Frame>& frames);
  bool Broken() const { return broken_; }

 private:
  std::string pending_;
  bool broken_ = false;
};

enum class MonitorRole : uint8_t {
  kList = 'L',    // the node's description, then the connection ends
  kAttach = 'A',  // the screen and its changes; keys
};

struct MonitorHello {
  uint8_t version = kMonitorProtocolVersion;
  MonitorRole role = MonitorRole::kAttach;
};
std::string EncodeMonitorHello(const MonitorHello& hello);
// Null for a malformed hello or an unknown role; the version is the caller's to judge.
std::optional<MonitorHello> DecodeMonitorHello(std::string_view payload);

std::string EncodeNodeHello();
// The version a node's hello names, or null when malformed.
std::optional<uint8_t> DecodeNodeHello(std::string_view payload);

// What a list shows of a node. Texts are UTF-8, each at most 255 bytes.
struct NodeInfo {
  std::string node;
  std::string caller;
  std::string game;      // game and empire, when known
  int minutes_left = 0;
  std::string activity;  // the menu, a prompt, a transfer and its progress, the chat
  uint32_t idle_seconds = 0;
  friend bool operator==(const NodeInfo&, const NodeInfo&) = default;
};
std::string EncodeNodeInfo(const NodeInfo& info);
std::optional<NodeInfo> DecodeNodeInfo(std::string_view payload);

// The screen as a monitor shows it.
struct ScreenImage {
  std::array<ScreenCell, ScreenModel::kRows * ScreenModel::kColumns> cells{};
  uint8_t cursor_row = 1;
  uint8_t cursor_column = 1;
  bool cursor_visible = true;
  friend bool operator==(const ScreenImage&, const ScreenImage&) = default;
};
ScreenImage ImageOf(const ScreenModel& screen);
// Draws the image onto a model (whole screen window, cursor where it was).
void ShowImage(const ScreenImage& image, ScreenModel& screen);

inline constexpr size_t kSnapshotPayloadSize = 3 + 2 * ScreenModel::kRows * ScreenModel::kColumns;
std::string EncodeSnapshot(const ScreenImage& image);
bool ApplySnapshot(std::string_view payload, ScreenImage& image);
// The changes from `before` to `after`: the cursor, then runs of changed
// cells (row, column, count, then count cells). Fits in one frame.
std::string EncodeChanges(const ScreenImage& before, const ScreenImage& after);
// False for a malformed payload; `image` may then be partly changed.
bool ApplyChanges(std::string_view payload, ScreenImage& image);

}  // namespace ky
