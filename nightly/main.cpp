// NITEJOB: the nightly host runner, started from the board's nightly event
// in the directory that holds the registry and GAME1 to GAME5.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "nightly/nightly_run.h"
#include "nightly/run_lock.h"
#include "nightly/usage.h"
#include "platform/process/runtime_error.h"

int main(int argc, char** argv) {
  if (const auto answered = ky::AnswerInfoRequest(argc, argv, ky::kNitejobInfo)) return *answered;
  const std::vector<std::string> args(argv + 1, argv + argc);
  return ky::RunWithErrorExit([&] {
    const std::optional<ky::RunLock> run_lock = ky::RunLock::Take();
    if (!run_lock) {
      std::puts(ky::kAlreadyRunningLine);
      return ky::kAlreadyRunningExitCode;
    }
    ky::SpawnProgramRunner runner;
    ky::RunNightly(ky::ParseNightlyArguments(args), runner, [](std::string_view line) {
      // Best effort: a closed or full standard output has nobody to tell, and must not stop the program.
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      // The outside programs write to the same console.
      std::fflush(stdout);
    });
    return 0;
  });
}
