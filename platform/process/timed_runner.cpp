#include "platform/process/timed_runner.h"

#include <sys/wait.h>

#include <csignal>

#include "platform/files/dos_path.h"

namespace ky {

ProgramOutcome TimedProgramRunner::Run(std::string_view program, std::string_view tail) {
  ProgramOutcome outcome;
  if ((outcome.stop_signal = StopSignal()) != 0) return outcome;
  const std::string path = "./" + LocatePath(program);
  std::vector<std::string> arguments = SplitCommandTail(tail);
  arguments.insert(arguments.begin(), path);
  if ((outcome.start_error = children_.Start(path, arguments)) != 0) return outcome;
  outcome.started = true;

  if (!WaitUntil(clock_.Microseconds() + limit_.Microseconds(), true, outcome)) {
    outcome.timed_out = outcome.stop_signal == 0;
    EndGroup();
  }
  const int status = children_.Collect();
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

bool TimedProgramRunner::WaitUntil(uint64_t deadline, bool heed_stop, ProgramOutcome& outcome) {
  for (;;) {
    const uint64_t now = clock_.Microseconds();
    if (now >= deadline) return false;
    const uint64_t timeout = deadline == ChildProcesses::kForever ? deadline : deadline - now;
    switch (children_.Wait(timeout, heed_stop)) {
      case ChildProcesses::Wake::kEnded: return true;
      case ChildProcesses::Wake::kStopRequested:
        outcome.stop_signal = StopSignal();
        return false;
      case ChildProcesses::Wake::kTimePassed: break;
    }
  }
}

void TimedProgramRunner::EndGroup() {
  ProgramOutcome ignored;
  children_.SignalGroup(SIGTERM);
  children_.SignalGroup(SIGCONT);  // a stopped process acts on SIGTERM only once it runs
  const bool ended = WaitUntil(clock_.Microseconds() + grace_us_, false, ignored);
  // The program's group goes with it, its stragglers too: while the ended
  // program is not collected its group cannot be another's.
  children_.SignalGroup(SIGKILL);
  if (!ended) WaitUntil(ChildProcesses::kForever, false, ignored);
}

}  // namespace ky
