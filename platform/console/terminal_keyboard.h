#pragma once
// The sysop's keyboard on the terminal a TerminalRenderer holds, decoded by
// ncursesw from terminfo into the PC key model. A lone ESC reads as 27 once
// TerminalRenderer::kEscapeDelayMs have passed without the rest of a key
// sequence, so KeyPressed may take that long right after an ESC. ESC with a
// letter or digit right behind it is how terminals send Alt with that key:
// it reads as the PC's Alt key (key_decoding.h).
#include <deque>
#include <string_view>

#include "platform/console/keyboard.h"
#include "platform/console/terminal_renderer.h"

namespace ky {

class TerminalKeyboard final : public Keyboard {
 public:
  explicit TerminalKeyboard(TerminalRenderer& terminal) : terminal_(terminal) {}

  bool KeyPressed() override;
  uint8_t ReadKey() override;
  int WaitDescriptor() const override { return terminal_.InputDescriptor(); }
  int ResizeWaitDescriptor() const override { return terminal_.ResizeDescriptor(); }

 private:
  void Push(std::string_view pc_key) { pending_.insert(pending_.end(), pc_key.begin(), pc_key.end()); }

  TerminalRenderer& terminal_;
  std::deque<uint8_t> pending_;  // the scan code of an extended key waits here
};

}  // namespace ky
