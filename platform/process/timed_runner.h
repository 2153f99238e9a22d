#pragma once
// The program runner of NITEJOB: each program runs in a process group of its
// own and may run for the time limit. A program past it, or running when
// NITEJOB is asked to stop, is ended with its whole group: SIGTERM (and
// SIGCONT, for a stopped one), then SIGKILL after the grace time, and the
// group's stragglers get SIGKILL as soon as the program itself has ended.
#include "platform/clock/clock.h"
#include "platform/process/child_processes.h"
#include "platform/process/program_runner.h"
#include "platform/process/time_limit.h"

namespace ky {

inline constexpr uint64_t kStopGraceMicroseconds = 5'000'000;

class TimedProgramRunner final : public ProgramRunner {
 public:
  TimedProgramRunner(ChildProcesses& children, const Clock& clock, TimeLimit limit,
                     uint64_t grace_us = kStopGraceMicroseconds)
      : children_(children), clock_(clock), limit_(limit), grace_us_(grace_us) {}

  // Starts nothing once a stop was asked for.
  ProgramOutcome Run(std::string_view program, std::string_view tail) override;
  int StopSignal() const override { return children_.StopSignal(); }

 private:
  // Waits until the program ends or `deadline`: true when it ended.
  bool WaitUntil(uint64_t deadline, bool heed_stop, ProgramOutcome& outcome);
  void EndGroup();

  ChildProcesses& children_;
  const Clock& clock_;
  TimeLimit limit_;
  uint64_t grace_us_;
};

}  // namespace ky
