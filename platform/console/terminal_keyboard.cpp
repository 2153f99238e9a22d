/*
 * Reads curses input until at least one PC key byte is queued or input runs out. Each key is
 * turned into its PC bytes. An ESC is held for one more read, so that it can join with the
 * character after it into an Alt key.
 */
#include "platform/console/terminal_keyboard.h"

#include "platform/console/key_decoding.h"

namespace ky {

bool TerminalKeyboard::KeyPressed() {
  constexpr uint8_t kEscape = 27;
  wint_t value = 0;
  // An ESC waits for the next key: a letter or digit right behind it makes
  // the two one Alt key.
  bool after_escape = false;
  while (pending_.empty()) {
    const int status = terminal_.ReadInput(value);
    if (status == ERR) break;
    const bool is_key_code = status == KEY_CODE_YES;
    // A change of size redraws the terminal and is not passed on as a key.
    if (is_key_code && value == KEY_RESIZE) {
      terminal_.Redraw();
      continue;
    }
    if (after_escape) {
      after_escape = false;
      const std::string alt = is_key_code ? std::string{} : AltKeyBytes(value);
      if (!alt.empty()) {
        Push(alt);
        continue;
      }
      // An ESC followed by something that is not an Alt key goes into the queue ahead of that
      // key's bytes.
      pending_.push_back(kEscape);
    }
    if (!is_key_code && value == kEscape) {
      after_escape = true;
      continue;
    }
    const char* name = is_key_code ? terminal_.KeyName(value) : nullptr;
    Push(PcKeyBytes(is_key_code, value, name ? name : ""));
  }
  // An ESC with nothing read after it stands alone as 27.
  if (after_escape) pending_.push_back(kEscape);
  return !pending_.empty();
}

uint8_t TerminalKeyboard::ReadKey() {
  // When no key is waiting, this returns 0 rather than waiting.
  if (!KeyPressed()) return 0;
  const uint8_t key = pending_.front();
  pending_.pop_front();
  return key;
}

}  // namespace ky
