#pragma once
// The state of one door run that every kit operation works on: the caller
// record and kit values, the clock, the modem line, the sysop's keyboard and
// the local screen (a screen model drawn by the local ANSI interpreter), with
// hooks to show the model on the sysop's terminal, to give the processor
// away while waiting, and to pause. The door program builds one in main and
// passes it to every operation; tests build one over fakes.
#include <cstdint>
#include <functional>
#include <string>

#include "doorkit/caller_column.h"
#include "doorkit/caller_info.h"
#include "doorkit/caller_text.h"
#include "doorkit/interpreted_screen.h"
#include "doorkit/modem_line.h"
#include "platform/clock/clock.h"
#include "platform/console/ansi_interpreter.h"
#include "platform/console/keyboard.h"
#include "platform/console/screen_model.h"

namespace ky {

struct Kit {
  Kit(Clock& clock, ModemLine& line, ScreenModel& screen, Keyboard& keyboard)
      : clock(clock), line(line), screen(screen), keyboard(keyboard) {}
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  // Filled by start-up, read by everything after.
  CallerInfo caller;
  KitValues values;

  Clock& clock;
  ModemLine& line;
  // The caller's side of every text and key: the caller's character set.
  CallerText caller_text{line, clock};
  // The sysop's screen as data (a renderer shows it, tests read it); `local`
  // writes through the interpreter onto it: start-up's messages and every
  // local copy of the caller's output.
  ScreenModel& screen;
  Keyboard& keyboard;
  // Where the caller's cursor stands: what line input decides the caller's
  // line ends by (every text for the caller passes through it).
  CallerColumn caller_column;
  AnsiInterpreter ansi{screen};
  InterpretedScreen local{ansi};
  // Where the kit's own lines for the sysop go (the notice at the end of a
  // run, the transfers' outcomes): the local screen, or the door's log of its
  // own lines, which draws them there too and keeps them for a sysop who has
  // no terminal or has just got it back.
  LocalScreen* sysop_lines = &local;

  // Brings the sysop's terminal up to date with `screen`; called before
  // every wait and before the program ends. Empty: nothing is shown.
  std::function<void()> refresh;
  // Gives the processor away while a wait finds no input, until something
  // arrives or the given milliseconds pass (negative: no limit); true when
  // the wait should look at its input again, false when only the time ran
  // out (IdleRelease). Empty: returns true at once.
  std::function<bool(int timeout_ms)> idle_release;
  // Pauses for the given milliseconds (the kick's farewell, a registry
  // wait's pause). Empty: no pause.
  std::function<void(int milliseconds)> delay;
  // Serves the sysop's monitor what waits for it, without waiting: for
  // work that sleeps on the line alone (a transfer's passes). Empty: no monitor.
  std::function<void()> serve_monitor;
  // Appends one line to the sysop's door log. Empty: no log.
  std::function<void(const std::string& event)> log_event;

  // What the door is doing, in a few words, for the sysop's monitor (the
  // menu, a prompt, the chat, a transfer and its progress).
  std::string activity;
  // When a wait last ended with a key (clock ticks), for the monitor's idle
  // time; until the first key, when the visit began.
  uint32_t input_tick = clock.Ticks();
};

// Shows the screen, then gives the processor away until input comes or
// `timeout_ms` pass: one pass of a key wait. True when the wait should look
// at its input again.
bool IdlePass(Kit& kit, int timeout_ms);

// One event for the sysop's door log, if there is one.
void LogEvent(Kit& kit, const std::string& event);

}  // namespace ky
