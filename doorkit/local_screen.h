#pragma once
// The sysop's local screen as the kit writes to it: bytes with control
// characters and ANSI sequences, drawn in the current local window.
#include <string_view>

namespace ky {

class LocalScreen {
 public:
  virtual ~LocalScreen() = default;
  virtual void Write(std::string_view bytes) = 0;

  void WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
  }
  // Clears the current window and homes the cursor.
  void Clear() { Write("\x1b[2J"); }
};

}  // namespace ky
