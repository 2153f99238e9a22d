#pragma once
// A door kit over fakes: the fake clock, an in-memory line and a queue of
// local keys. Every idle pass of a wait moves the clock on by one tick and
// runs what the test scheduled for that moment, so waits of minutes take
// no time and nothing sleeps.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "doorkit/door_exit.h"
#include "doorkit/kit.h"
#include "fakes/fake_clock.h"
#include "fakes/scripted_keyboard.h"
#include "fakes/memory_port.h"

namespace ky::testing {

// An extended local key: 0 and its scan code.
inline std::string Extended(uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }
inline const std::string kF8 = Extended(66);
inline const std::string kF10 = Extended(68);

class KitTest : public ::testing::Test {
 protected:
  KitTest() {
    clock.SetTime(14, 0);
    kit.caller.CallerName = "Jo Caller";
    kit.caller.TimeLimit = 60;
    kit.caller.StartHour = 14;
    kit.values.StatusName = "Jo Caller";
    kit.values.BoardName = "Kyran Board";
    kit.screen.SetWindow(1, 1, 80, 23);
    kit.idle_release = [this] {
      ++idle_passes;
      clock.AdvanceTicks(1);
      for (auto due = schedule.begin(); due != schedule.end() && due->first <= Elapsed();) {
        auto action = std::move(due->second);
        due = schedule.erase(due);
        action();
      }
    };
    kit.delay = [this](int ms) { delays.push_back(ms); };
    kit.refresh = [this] { ++refreshes; };
  }

  // A caller on the in-memory line; the opening line is cleared away.
  void Remote() {
    kit.caller.LocalMode = false;
    line.CommOpen(kit.caller, kit.local);
    kit.screen.ClearWindow();
    port.ClearSent();
  }

  // Seconds since the test began, as the tick count tells them.
  double Elapsed() const { return (clock.Ticks() - start_ticks) / kTicksPerSecond; }
  // Runs `action` at the first idle pass at or after `seconds`.
  void At(double seconds, std::function<void()> action) { schedule.emplace(seconds, std::move(action)); }

  // Runs `body`, which must end the door; returns the exit code.
  int ExitCodeOf(const std::function<void()>& body) {
    try {
      body();
    } catch (const DoorExit& exit) {
      return exit.code;
    }
    ADD_FAILURE() << "the door did not end";
    return -1;
  }

  std::string Main() const { return kit.screen.Dump(1, 23); }

  FakeClock clock;
  uint32_t start_ticks = clock.Ticks();
  MemoryPort port;
  ModemLine line{port, clock};
  ScreenModel screen;
  ScriptedKeyboard keyboard;
  Kit kit{clock, line, screen, keyboard};
  std::multimap<double, std::function<void()>> schedule;
  int idle_passes = 0;
  int refreshes = 0;
  std::vector<int> delays;
};

}  // namespace ky::testing
