#pragma once
// A ChildProcesses whose one program follows a script on a fake clock: it
// ends by itself after some time (or never), ends some time after SIGTERM
// (or ignores it), always ends at SIGKILL, and a stop request may come at a
// set time. Waiting moves the clock to the first thing that happens; every
// signal is recorded with the seconds since the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "platform/process/child_processes.h"

namespace ky::testing {

class ScriptedChildren final : public ChildProcesses {
 public:
  struct Script {
    int start_error = 0;
    std::optional<double> ends_after = std::nullopt;     // seconds; never when empty
    int exit_code = 0;                      // when it ends by itself
    std::optional<double> ends_after_term = std::nullopt;  // seconds after SIGTERM; ignores it when empty
    std::optional<double> stop_after = std::nullopt;   // seconds from now until NITEJOB is asked to stop (SIGTERM)
  };
  struct Sent {
    double at;  // seconds since the start
    int signal;
    bool operator==(const Sent&) const = default;
  };

  ScriptedChildren(FakeClock& clock, Script script)
      : clock_(clock), script_(script), start_(clock.Microseconds()), stop_(At(script.stop_after)) {}

  // `arguments` begins with the path, as the runner gives it.
  int Start(const std::string& /*path*/, const std::vector<std::string>& arguments) override {
    started.push_back(arguments);
    if (script_.start_error != 0) return script_.start_error;
    start_ = clock_.Microseconds();
    end_ = At(script_.ends_after);
    status_ = script_.exit_code << 8;
    return 0;
  }

  Wake Wait(uint64_t timeout_us, bool wake_on_stop) override {
    const uint64_t now = clock_.Microseconds();
    const uint64_t wake = timeout_us > kForever - now ? kForever : now + timeout_us;
    const uint64_t stop = wake_on_stop ? stop_ : kForever;
    const uint64_t first = std::min({end_, stop, wake});
    EXPECT_NE(first, kForever) << "a wait that would never end";
    MoveTo(first);
    if (first == end_) return Wake::kEnded;
    return first == stop ? Wake::kStopRequested : Wake::kTimePassed;
  }

  void SignalGroup(int signal) override {
    const uint64_t now = clock_.Microseconds();
    sent.push_back({Seconds(now), signal});
    if (now >= end_) return;  // ended already: its status stays
    if (signal == SIGKILL) {
      end_ = now;
      status_ = SIGKILL;
    } else if (signal == SIGTERM && script_.ends_after_term) {
      const uint64_t term_end = now + Micro(*script_.ends_after_term);
      if (term_end < end_) {
        end_ = term_end;
        status_ = SIGTERM;
      }
    }
  }

  int Collect() override {
    EXPECT_GE(clock_.Microseconds(), end_) << "collected before it ended";
    return status_;
  }

  int StopSignal() const override { return clock_.Microseconds() >= stop_ ? SIGTERM : 0; }

  // Seconds since the start of the program.
  double Elapsed() const { return Seconds(clock_.Microseconds()); }

  std::vector<std::vector<std::string>> started;
  std::vector<Sent> sent;

 private:
  static uint64_t Micro(double seconds) { return static_cast<uint64_t>(std::llround(seconds * 1e6)); }
  uint64_t At(const std::optional<double>& seconds) const {
    return seconds ? clock_.Microseconds() + Micro(*seconds) : kForever;
  }
  // Whole seconds since the start, as far as the clock's ticks tell.
  double Seconds(uint64_t us) const { return std::round(static_cast<double>(us - start_) / 1e5) / 10; }
  // Ticks are 1/18.2 s: the clock moves to the first tick at or after `us`.
  void MoveTo(uint64_t us) {
    const uint64_t ticks = (us * 182 + 9'999'999) / 10'000'000;
    clock_.SetTicks(static_cast<uint32_t>(std::max<uint64_t>(ticks, clock_.Ticks())));
  }

  FakeClock& clock_;
  Script script_;
  uint64_t start_;
  uint64_t stop_;
  uint64_t end_ = kForever;
  int status_ = 0;
};

}  // namespace ky::testing
