// Any bytes from a peer of the monitor protocol, split anywhere: the frame
// reader and every decoder either take them or refuse them, no frame's
// payload passes the limit, a node's information decodes again to itself
// once encoded, and a screen image they change keeps its cursor on the
// screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "monitor/monitor_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ky;
  if (size == 0) return 0;
  const size_t split = data[0] % size;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  FrameReader reader;
  std::vector<Frame> frames;
  if (reader.Feed(bytes.substr(0, split), frames)) reader.Feed(bytes.substr(split), frames);
  ScreenImage image;
  for (const Frame& frame : frames) {
    if (frame.payload.size() > kMaxFramePayload) std::abort();
    DecodeMonitorHello(frame.payload);
    DecodeNodeHello(frame.payload);
    if (const auto info = DecodeNodeInfo(frame.payload)) {
      if (DecodeNodeInfo(EncodeNodeInfo(*info)) != info) std::abort();
    }
    ScreenImage changed = image;
    if (ApplySnapshot(frame.payload, changed) || ApplyChanges(frame.payload, changed)) image = changed;
    if (image.cursor_row < 1 || image.cursor_row > ScreenModel::kRows || image.cursor_column < 1 ||
        image.cursor_column > ScreenModel::kColumns) {
      std::abort();
    }
  }
  return 0;
}
