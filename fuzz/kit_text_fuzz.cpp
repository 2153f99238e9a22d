// Any bytes as a text with macros (and as the macros' values), and as keys
// for line input: the expanded text is never longer than the longer of the
// text itself and its maximum, and the edited line never passes its maximum
// and is exactly what was echoed minus what was erased.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "doorkit/line_editor.h"
#include "doorkit/macros.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t max_length = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  // The values come from the bytes too, so they may hold macros themselves.
  const std::string board_name = bytes.substr(0, bytes.size() / 2);
  const std::string user = bytes.substr(bytes.size() / 2);
  std::string text = bytes;
  ky::ExpandMacros(text, max_length, {board_name, user, static_cast<int16_t>(data[1] * 131 - 9000)});
  // Only a replacement cuts: a text is never longer than it came or than the maximum.
  if (text.size() > std::max(bytes.size(), max_length)) std::abort();

  ky::LineEditor editor(max_length % 32);
  std::string shown;
  for (char key : bytes) {
    for (const ky::EditStep& step : editor.Press(static_cast<uint8_t>(key))) {
      if (step.echo) {
        if (step.text.size() != 1) std::abort();
        shown += step.text;
      } else if (step.text == ky::kEraseSignal) {
        if (shown.empty()) std::abort();
        shown.pop_back();
      }
    }
    if (editor.Line().size() > max_length % 32 || editor.Line() != shown) std::abort();
  }
  return 0;
}
