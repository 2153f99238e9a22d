#include "doorkit/caller_watch.h"

#include "doorkit/output.h"
#include "doorkit/status_line.h"
#include "doorkit/timer.h"

namespace ky {

void WaitForInput(Kit& kit) {
  if (kit.caller.LocalMode) {
    while (!kit.keyboard.KeyPressed()) IdlePass(kit);
    kit.input_tick = kit.clock.Ticks();
    return;
  }
  Timer timer;
  StartTimer(timer, kit.clock);
  const auto input = [&] { return kit.caller_text.KeyReady() || kit.keyboard.KeyPressed(); };
  const auto wait_until = [&](uint32_t seconds) {
    while (!input() && !SecondsPassed(timer, seconds, kit.clock) && kit.line.CarrierPresent()) IdlePass(kit);
  };
  wait_until(kBellAfterSeconds);
  if (!input() && kit.line.CarrierPresent() && SecondsPassed(timer, kBellAfterSeconds, kit.clock)) {
    SendLine(kit, "\a");
    RefreshStatusLine(kit);
    wait_until(kEndAfterSeconds);
  }
  if (!kit.line.CarrierPresent()) EndDoor(kit, false);
  if (!input() && SecondsPassed(timer, kEndAfterSeconds, kit.clock)) EndDoor(kit, true);
  kit.input_tick = kit.clock.Ticks();
}

}  // namespace ky
