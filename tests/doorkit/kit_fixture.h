#pragma once
// A door kit over fakes: the fake clock, an in-memory line and a queue of
// local keys. An idle pass sleeps as poll() would, on the fake clock: it
// moves the clock on to the next thing the test scheduled (which it runs,
// and which ends the pass as input does) or to the pass's timeout, so waits
// of minutes take no time and nothing sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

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
  KitTest() : KitTest(nullptr) {}
  // The kit's line over `under` (a layer over a device of its own) instead of the port.
  explicit KitTest(LineStream* under) : line(under != nullptr ? *under : port, clock) {
    port.BeforeSent([this] { line.HandOn(); });
    clock.SetTime(14, 0);
    kit.caller.CallerName = "Jo Caller";
    kit.caller.TimeLimit = 60;
    kit.caller.StartHour = 14;
    kit.values.StatusName = "Jo Caller";
    kit.values.BoardName = "Kyran Board";
    kit.screen.SetWindow(1, 1, 80, 23);
    kit.idle_release = [this](int timeout_ms) {
      ++idle_passes;
      timeouts.push_back(timeout_ms);
      return PassTime(timeout_ms);
    };
    kit.delay = [this](int ms) { delays.push_back(ms); };
    kit.refresh = [this] { ++refreshes; };
  }

  // Moves the clock as a sleep of `timeout_ms` would go: to the next thing
  // scheduled, which it runs (true: the sleep ends as on input), or to the
  // timeout (false).
  bool PassTime(int timeout_ms) {
    // The timeout in ticks, to the nearest; the clock moves on by at least
    // one tick, as a real wait takes time.
    const uint64_t now = clock.Ticks() - start_ticks;
    const uint64_t timeout_ticks = std::max<uint64_t>(1, (static_cast<uint64_t>(timeout_ms) * 182u + 5000u) / 10000u);
    if (schedule.empty()) {
      if (timeout_ms < 0) throw std::logic_error("a wait without time limit and nothing scheduled to end it");
      clock.AdvanceTicks(static_cast<uint32_t>(timeout_ticks));
      return false;
    }
    const uint64_t next = static_cast<uint64_t>(std::ceil(schedule.begin()->first * kTicksPerSecond));
    const uint64_t to_next = next > now ? next - now : 1;
    if (timeout_ms >= 0 && to_next > timeout_ticks) {
      clock.AdvanceTicks(static_cast<uint32_t>(timeout_ticks));
      return false;
    }
    clock.AdvanceTicks(static_cast<uint32_t>(to_next));
    RunDue();
    return true;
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
  // Runs, in order, what was scheduled up to now.
  void RunDue() {
    for (auto due = schedule.begin(); due != schedule.end() && due->first <= Elapsed();) {
      auto action = std::move(due->second);
      due = schedule.erase(due);
      action();
    }
  }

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
  ModemLine line;
  ScreenModel screen;
  ScriptedKeyboard keyboard;
  Kit kit{clock, line, screen, keyboard};
  std::multimap<double, std::function<void()>> schedule;
  int idle_passes = 0;
  // The timeout of every idle pass, in milliseconds.
  std::vector<int> timeouts;
  int refreshes = 0;
  std::vector<int> delays;
};

}  // namespace ky::testing
