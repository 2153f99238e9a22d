#include "door/door.h"

#include "door/fixed_screens.h"
#include "doorkit/input.h"
#include "doorkit/output.h"

namespace ky {

void Send(Kit& kit, const ScreenText& screen) {
  for (const TextPiece& piece : screen) {
    if (piece.line_end) {
      SendLine(kit, piece.text);
    } else {
      SendText(kit, piece.text);
    }
  }
}

void BlankLine(Kit& kit) { SendLine(kit, " "); }

void Notice(Kit& kit, std::string_view message) {
  BlankLine(kit);
  SendLine(kit, message);
  BlankLine(kit);
}

void WaitForAnyKey(Kit& kit) {
  Send(kit, KeyPause());
  WaitKey(kit);
}

}  // namespace ky
