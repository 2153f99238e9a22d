#include "doorkit/terminal_kit.h"

#include <unistd.h>

#include "doorkit/idle_release.h"

namespace ky {

void AttachTerminal(Kit& kit, TerminalRenderer& terminal) {
  kit.ansi.SetBell([&terminal] { terminal.Bell(); });
  kit.refresh = [&terminal] { terminal.Refresh(); };
  kit.idle_release = IdleRelease(kit.line, &kit.keyboard);
  kit.delay = [](int ms) { usleep(static_cast<useconds_t>(ms) * 1000); };
}

}  // namespace ky
