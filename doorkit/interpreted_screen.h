#pragma once
// The local screen as the kit writes to it, drawn by the local ANSI
// interpreter onto the screen model.
#include "doorkit/local_screen.h"
#include "platform/console/ansi_interpreter.h"

namespace ky {

class InterpretedScreen final : public LocalScreen {
 public:
  explicit InterpretedScreen(AnsiInterpreter& interpreter) : interpreter_(interpreter) {}
  void Write(std::string_view bytes) override { interpreter_.Feed(bytes); }

 private:
  AnsiInterpreter& interpreter_;
};

}  // namespace ky
