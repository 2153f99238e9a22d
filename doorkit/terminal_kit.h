#pragma once
// Hooks a door run's kit up to the sysop's real terminal: the bell, showing
// the screen model, giving the processor away while waiting on the line and
// the keyboard, and real pauses.
#include "doorkit/kit.h"
#include "platform/console/terminal_renderer.h"

namespace ky {

void AttachTerminal(Kit& kit, TerminalRenderer& terminal);

}  // namespace ky
