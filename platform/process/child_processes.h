#pragma once
// Starting one program at a time in a process group of its own and waiting
// for it, as the time-limited runner sees the operating system: behind an
// interface, so that the runner's rules are tested with a scripted child on a
// fake clock.
#include <cstdint>
#include <string>
#include <vector>

namespace ky {

class ChildProcesses {
 public:
  enum class Wake { kEnded, kTimePassed, kStopRequested };
  static constexpr uint64_t kForever = UINT64_MAX;

  virtual ~ChildProcesses() = default;
  // Starts `path` with `arguments` (the first is the program's own name) in a
  // new process group led by it: 0, or the errno of a start that failed
  // (ENOENT, EACCES, ENOEXEC); nothing runs then.
  virtual int Start(const std::string& path, const std::vector<std::string>& arguments) = 0;
  // Waits at most `timeout_us` for the started program to end, or for a
  // stop request when `wake_on_stop`. It may wake early (kTimePassed): the
  // caller looks at its clock. kEnded leaves the ended program uncollected,
  // so its group can still be signalled.
  virtual Wake Wait(uint64_t timeout_us, bool wake_on_stop) = 0;
  // Sends `signal` to every process of the program's group.
  virtual void SignalGroup(int signal) = 0;
  // Collects the ended program: its wait status (as waitpid gives it).
  virtual int Collect() = 0;
  // The signal that asked this program (NITEJOB) to stop, or 0.
  virtual int StopSignal() const = 0;
};

}  // namespace ky
