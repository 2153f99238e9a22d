#pragma once
// A program runner that starts nothing and remembers what it was asked to
// run; `on_run` lets a test act as the program (write a file, check state).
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
    calls.push_back({std::string(program), std::string(tail)});
    if (on_run) on_run(calls.back());
    return outcome;
  }

  std::vector<Call> calls;
  // What every run reports.
  ProgramOutcome outcome{true, 0};
  std::function<void(const Call&)> on_run;
};

}  // namespace ky::testing
