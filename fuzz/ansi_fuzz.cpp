// Any bytes through the ANSI parser and interpreter, in any window: no
// crash, and the cursor never leaves the window.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/console/ansi_interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  ky::ScreenModel screen;
  // The first bytes choose the window (invalid ones are ignored) and where the writes are split.
  screen.SetWindow(1 + data[0] % 80, 1 + data[1] % 25, 1 + data[2] % 80, 1 + data[3] % 25);
  const size_t chunk = 1 + data[4] % 16;
  int bells = 0;
  ky::AnsiInterpreter ansi(screen, [&bells] { ++bells; });
  const std::string_view bytes(reinterpret_cast<const char*>(data + 5), size - 5);
  const ky::ScreenRect window = screen.Window();
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    ansi.Feed(bytes.substr(at, chunk));
    if (screen.CursorColumn() < window.left || screen.CursorColumn() > window.right ||
        screen.CursorRow() < window.top || screen.CursorRow() > window.bottom) {
      __builtin_trap();
    }
  }
  return 0;
}
