#include "doorkit/output.h"

#include "doorkit/macros.h"
#include "doorkit/time_left.h"

namespace ky {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

void SendBytes(Kit& kit, std::string_view bytes) {
  if (!kit.caller.LocalMode) {
    kit.caller_text.Send(bytes);
  }
  kit.caller_column.Follow(bytes);
  kit.local.Write(bytes);
}

}  // namespace

int16_t TimeLeft(const Kit& kit) { return TimeLeft(kit.caller, kit.clock.Now()); }

void ExpandMacros(Kit& kit, std::string& text, size_t max_length) {
  // Nothing is computed for a text that cannot hold a macro.
  if (!MayHoldMacros(text)) return;
  ExpandMacros(text, max_length, {kit.values.BoardName, kit.caller.CallerName, TimeLeft(kit)});
}

void SendText(Kit& kit, std::string_view text) {
  std::string copy(text.substr(0, kMaxTextLength));
  ExpandMacros(kit, copy, kMaxTextLength);
  SendBytes(kit, copy);
}

void SendLine(Kit& kit, std::string_view text) {
  SendText(kit, text);
  SendNewLine(kit);
}

void SendNewLine(Kit& kit) { SendBytes(kit, kLineEnd); }

// Terminals other than the PC's leave the cursor where it was on a clear:
// the home position follows, so every screen starts at the top.
void ClearScreen(Kit& kit) { SendText(kit, "\x1b[2J\x1b[H"); }

void EchoChar(Kit& kit, uint8_t character) { SendText(kit, std::string(1, static_cast<char>(character))); }

}  // namespace ky
