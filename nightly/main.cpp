// NITEJOB: the nightly host runner, started from the board's nightly event
// in the directory that holds the registry and GAME1 to GAME5.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "nightly/nightly_run.h"
#include "nightly/run_lock.h"
#include "nightly/time_limit_setting.h"
#include "nightly/usage.h"
#include "platform/clock/clock.h"
#include "platform/process/process_group_children.h"
#include "platform/process/runtime_error.h"
#include "platform/process/stop_request.h"
#include "platform/process/timed_runner.h"

namespace {

ky::StopRequest* stop_request = nullptr;

extern "C" void OnStopSignal(int signal) { stop_request->Raise(signal); }

void WriteConsoleLine(std::string_view line) {
  // Best effort: a closed or full standard output has nobody to tell, and must not stop the program.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // The outside programs write to the same console.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = ky::AnswerInfoRequest(argc, argv, ky::kNitejobInfo)) return *answered;
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Asked to stop, NITEJOB ends the running program's group first; no
  // SA_RESTART, so a lock wait gives way to the check that follows it.
  ky::StopRequest stop;
  stop_request = &stop;
  struct sigaction on_stop{};
  on_stop.sa_handler = OnStopSignal;
  sigemptyset(&on_stop.sa_mask);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &on_stop, nullptr);

  return ky::RunWithErrorExit([&] {
    const std::optional<ky::RunLock> run_lock = ky::RunLock::Take();
    if (!run_lock) {
      std::puts(ky::kAlreadyRunningLine);
      return ky::kAlreadyRunningExitCode;
    }
    const ky::TimeLimitSetting setting = ky::ReadTimeLimitSetting(std::getenv(ky::kTimeLimitVariable));
    if (setting.warning) WriteConsoleLine(*setting.warning);
    ky::ProcessGroupChildren children(&stop, {run_lock->Fd()});
    ky::TimedProgramRunner runner(children, ky::DefaultClock(), setting.limit);
    const int stopped_by = ky::RunNightly(ky::ParseNightlyArguments(args), setting.limit, runner, WriteConsoleLine);
    return stopped_by != 0 ? ky::EndBySignal(stopped_by) : 0;
  });
}
