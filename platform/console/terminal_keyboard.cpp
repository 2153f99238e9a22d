#include "platform/console/terminal_keyboard.h"

#include "platform/console/key_decoding.h"

namespace ky {

bool TerminalKeyboard::KeyPressed() {
  wint_t value = 0;
  while (pending_.empty()) {
    const int status = terminal_.ReadInput(value);
    if (status == ERR) break;
    if (status == KEY_CODE_YES && value == KEY_RESIZE) {
      terminal_.Redraw();
      continue;
    }
    for (char byte : PcKeyBytes(status == KEY_CODE_YES, value)) pending_.push_back(static_cast<uint8_t>(byte));
  }
  return !pending_.empty();
}

uint8_t TerminalKeyboard::ReadKey() {
  if (!KeyPressed()) return 0;
  const uint8_t key = pending_.front();
  pending_.pop_front();
  return key;
}

}  // namespace ky
