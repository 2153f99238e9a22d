#pragma once
// A program runner that starts nothing and remembers what it was asked to
// run; `on_run` lets a test act as the program (write a file, check state,
// ask NITEJOB to stop by setting `stop_signal`).
#include <functional>
#include <string>
#include <vector>

#include "platform/process/program_runner.h"

namespace ky::testing {

class RecordingRunner final : public ProgramRunner {
 public:
  struct Call {
    std::string program;
    std::string tail;
    bool operator==(const Call&) const = default;
  };

  ProgramOutcome Run(std::string_view program, std::string_view tail) override {
    if (stop_signal != 0) return ProgramOutcome{.stop_signal = stop_signal};  // started nothing
    calls.push_back({std::string(program), std::string(tail)});
    if (on_run) on_run(calls.back());
    ProgramOutcome result = outcome;
    result.stop_signal = stop_signal;
    return result;
  }
  int StopSignal() const override { return stop_signal; }

  std::vector<Call> calls;
  // What every run reports.
  ProgramOutcome outcome{true, 0};
  std::function<void(const Call&)> on_run;
  int stop_signal = 0;
};

}  // namespace ky::testing
