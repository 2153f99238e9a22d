#pragma once
// The column of the caller's cursor, followed from the bytes the door sends
// the caller (CP437 text with ANSI sequences) on a screen of the caller's
// own, drawn as the local ANSI interpreter draws: so the caller's line ends
// never depend on the sysop's screen, its window or what only it shows.
#include <string_view>

#include "platform/console/ansi_interpreter.h"
#include "platform/console/screen_model.h"

namespace ky {

class CallerColumn {
 public:
  // Every byte sent to the caller, in order (before any translation of the
  // character set for the caller's terminal).
  void Follow(std::string_view bytes) { interpreter_.Feed(bytes); }
  // 1 to 80.
  int Column() const { return screen_.WhereX(); }

 private:
  ScreenModel screen_;
  AnsiInterpreter interpreter_{screen_};
};

}  // namespace ky
