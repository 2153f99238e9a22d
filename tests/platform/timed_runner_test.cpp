/*
 * Drives TimedProgramRunner against a fake clock and scripted children, so timings are exact and
 * nothing really runs. A run starts the program and waits until it ends, its limit passes or a
 * stop is asked; then SIGTERM and SIGCONT go out together and SIGKILL follows when the program
 * ends or the grace runs out. Each case checks the outcome, every signal with its time, and when
 * the run ended. Further tests cover how the command tail becomes arguments, runs that never wait,
 * and parsing and showing a TimeLimit.
 */
#include "platform/process/timed_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "fakes/fake_clock.h"
#include "fakes/scratch_dir.h"
#include "fakes/scripted_children.h"

namespace ky {
namespace {

using testing::FakeClock;
using testing::ScriptedChildren;
using Sent = ScriptedChildren::Sent;

// The flag marks minutes, so this limit is the 600 seconds that kLimit names.
constexpr TimeLimit kTenMinutes{10, true};
constexpr double kLimit = 600;
constexpr double kGrace = 5;

TEST(TimedProgramRunner, EndsTheGroupOfAProgramPastItsLimitOrAskedToStop) {
  struct {
    const char* name;
    ScriptedChildren::Script script;
    ProgramOutcome outcome;
    std::vector<Sent> sent;
    double ended_at;  // seconds after the start
  } cases[] = {
      {"ends in time", {.ends_after = 599.5, .exit_code = 3}, {.started = true, .exit_code = 3}, {}, 599.5},
      {"ends at SIGTERM",
       {.ends_after_term = 1},
       {.started = true, .signal = SIGTERM, .timed_out = true},
       {{kLimit, SIGTERM}, {kLimit, SIGCONT}, {kLimit + 1, SIGKILL}},  // the KILL is for stragglers
       kLimit + 1},
      {"ignores SIGTERM",
       {},
       {.started = true, .signal = SIGKILL, .timed_out = true},
       {{kLimit, SIGTERM}, {kLimit, SIGCONT}, {kLimit + kGrace, SIGKILL}},
       kLimit + kGrace},
      {"exits on SIGTERM with a code of its own",
       {.ends_after = kLimit + 2, .exit_code = 0},
       {.started = true, .exit_code = 0, .timed_out = true},
       {{kLimit, SIGTERM}, {kLimit, SIGCONT}, {kLimit + 2, SIGKILL}},
       kLimit + 2},
      {"NITEJOB asked to stop",
       {.ends_after_term = 0.5, .stop_after = 30},
       {.started = true, .signal = SIGTERM, .stop_signal = SIGTERM},
       {{30, SIGTERM}, {30, SIGCONT}, {30.5, SIGKILL}},
       30.5},
      {"asked to stop while ignoring SIGTERM",
       {.stop_after = 30},
       {.started = true, .signal = SIGKILL, .stop_signal = SIGTERM},
       {{30, SIGTERM}, {30, SIGCONT}, {30 + kGrace, SIGKILL}},
       30 + kGrace},
      {"ends before the stop request", {.ends_after = 10, .stop_after = 30}, {.started = true, .exit_code = 0}, {}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    ScriptedChildren children(clock, c.script);
    // The 5'000'000 microseconds here give the 5-second grace between SIGTERM and SIGKILL that
    // kGrace names.
    TimedProgramRunner runner(children, clock, kTenMinutes, 5'000'000);
    EXPECT_EQ(runner.Run("host.exe", " GAME1 "), c.outcome);
    EXPECT_EQ(children.sent, c.sent);
    EXPECT_EQ(children.Elapsed(), c.ended_at);
  }
}

TEST(TimedProgramRunner, StartsTheProgramByItsPathWithTheTailSplit) {
  testing::ScratchDir dir(true);
  // Only an upper-case HOST.EXE exists, so finding it from "host.exe" shows the name is matched
  // regardless of case.
  dir.Write("HOST.EXE", "");
  FakeClock clock;
  ScriptedChildren children(clock, {.ends_after = 1});
  TimedProgramRunner runner(children, clock, kTenMinutes);
  runner.Run("host.exe", " GAME1 /38ab");
  // The tail is split at blanks with its outer blanks dropped, and the program comes first as a
  // relative path.
  EXPECT_EQ(children.started, (std::vector<std::vector<std::string>>{{"./HOST.EXE", "GAME1", "/38ab"}}));
}

TEST(TimedProgramRunner, AFailedStartOrAStopAskedBeforeItWaitsForNothing) {
  FakeClock clock;
  // Taken before both runs; the same count at the end means neither run let time pass.
  const uint32_t ticks = clock.Ticks();
  ScriptedChildren missing(clock, {.start_error = ENOENT});
  TimedProgramRunner runner(missing, clock, kTenMinutes);
  EXPECT_EQ(runner.Run("host.exe", " GAME1 "), (ProgramOutcome{.start_error = ENOENT}));
  EXPECT_TRUE(missing.sent.empty());

  ScriptedChildren stopped(clock, {.ends_after = 1, .stop_after = 0});
  TimedProgramRunner stopping(stopped, clock, kTenMinutes);
  // A stop asked at time 0 returns before anything starts, with only the stop signal in the
  // outcome.
  EXPECT_EQ(stopping.Run("cplayer.exe", " GAME1 /"), (ProgramOutcome{.stop_signal = SIGTERM}));
  EXPECT_TRUE(stopped.started.empty());
  EXPECT_EQ(clock.Ticks(), ticks);
}

// Accepted: digits alone for seconds, or followed by a lower-case m for minutes, from 1 to
// 99999999, with leading zeros allowed; Text uses the singular unit for 1.
TEST(TimeLimit, SecondsOrMinutesSaidBackInTheirUnit) {
  struct {
    const char* text;
    std::optional<TimeLimit> limit;
    const char* said;
  } cases[] = {
      {"90", TimeLimit{90, false}, "90 seconds"}, {"1", TimeLimit{1, false}, "1 second"},
      {"5m", TimeLimit{5, true}, "5 minutes"},    {"1m", TimeLimit{1, true}, "1 minute"},
      {"007m", TimeLimit{7, true}, "7 minutes"},  {"99999999", TimeLimit{99999999, false}, "99999999 seconds"},
      {"", std::nullopt, ""},                     {"m", std::nullopt, ""},
      {"0", std::nullopt, ""},                    {"0m", std::nullopt, ""},
      {"-5", std::nullopt, ""},                   {"5 m", std::nullopt, ""},
      {" 5", std::nullopt, ""},                   {"5h", std::nullopt, ""},
      {"5s", std::nullopt, ""},                   {"5M", std::nullopt, ""},
      {"100000000", std::nullopt, ""},            {"1.5m", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseTimeLimit(c.text), c.limit) << c.text;
    if (c.limit) {
      EXPECT_EQ(c.limit->Text(), c.said) << c.text;
    }
  }
  EXPECT_EQ((TimeLimit{2, true}).Microseconds(), 120'000'000u);
  // 99999999 minutes is 5,999,999,940,000,000 microseconds, far past 32 bits, so Microseconds must
  // compute in 64 bits.
  EXPECT_EQ((TimeLimit{99999999, true}).Microseconds(), 5'999'999'940'000'000u);  // no overflow
}

}  // namespace
}  // namespace ky
