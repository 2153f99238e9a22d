#pragma once
// The real ChildProcesses: exec (no shell, no PATH) of one program at a
// time, in a process group of its own so that its whole group can be ended,
// and tied to this process:
// - A keeper, a forked copy of this process that only waits, leads the
//   group, starts the program in it and ends as the program ends (its exit
//   code or signal). When this process dies, even by SIGKILL, the keeper
//   learns it (PR_SET_PDEATHSIG) and ends the whole group: SIGTERM, SIGKILL
//   after 5 seconds. So a killed NITEJOB leaves nothing of the program
//   running, down to the DOS emulator a wrapper script started.
// - The program keeps the descriptors named by `kept_fds` (the run lock), and
//   so does every process it starts, so the lock stays held while any of them
//   runs, even one that left the group or outlived the keeper.
// Waiting is poll() on the keeper's pidfd and on the stop request.
#include <sys/types.h>

#include <vector>

#include "platform/files/descriptor.h"
#include "platform/process/child_processes.h"
#include "platform/process/stop_request.h"

namespace ky {

class ProcessGroupChildren final : public ChildProcesses {
 public:
  // `stop` may be null (nothing asks to stop).
  explicit ProcessGroupChildren(const StopRequest* stop, std::vector<int> kept_fds = {})
      : stop_(stop), kept_fds_(std::move(kept_fds)) {}
  ~ProcessGroupChildren() override;

  int Start(const std::string& path, const std::vector<std::string>& arguments) override;
  Wake Wait(uint64_t timeout_us, bool wake_on_stop) override;
  void SignalGroup(int signal) override;
  int Collect() override;
  int StopSignal() const override { return stop_ != nullptr ? stop_->Signal() : 0; }

 private:
  bool Ended() const;

  const StopRequest* stop_;
  std::vector<int> kept_fds_;
  pid_t pid_ = -1;     // the keeper, whose pid is the group's
  Descriptor pidfd_;  // invalid on a kernel without pidfd_open: the wait then looks every 100 ms
};

}  // namespace ky
