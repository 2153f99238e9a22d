#include "doorkit/caller_watch.h"

#include <algorithm>

#include "doorkit/output.h"
#include "doorkit/status_line.h"
#include "doorkit/timer.h"

namespace ky {

void WaitForInput(Kit& kit) {
  StatusClock status_clock(kit);
  if (kit.caller.LocalMode) {
    // Only a key ends this wait: it sleeps until one comes or the minute turns.
    bool look = true;
    while (!(look && kit.keyboard.KeyPressed())) look = IdlePass(kit, status_clock.Follow());
    kit.input_tick = kit.clock.Ticks();
    return;
  }
  Timer timer;
  StartTimer(timer, kit.clock);
  const auto input = [&] { return kit.caller_text.KeyReady() || kit.keyboard.KeyPressed(); };
  // Sleeps until input, carrier loss or the deadline; the line is read
  // only when the release says something came, never on a timer. The
  // carrier is looked at first: its look reads the line too, and what it
  // reads must be seen before the next sleep.
  const auto wait_until = [&](uint32_t seconds) {
    bool look = true;
    while (!(look && (!kit.line.CarrierPresent() || input()))) {
      const int deadline_ms = MillisecondsUntilSecondsPassed(timer, seconds, kit.clock);
      if (deadline_ms == 0) return;
      const int sleep_ms = std::min(deadline_ms, status_clock.Follow());
      // Bytes held back from the caller's keys are keys once their time is up.
      const auto held_key_ms = kit.caller_text.MillisecondsUntilHeldKey();
      look = IdlePass(kit, held_key_ms ? std::min(sleep_ms, *held_key_ms) : sleep_ms) ||
             (held_key_ms && *held_key_ms <= sleep_ms);
    }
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
