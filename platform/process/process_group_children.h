#pragma once
// The real ChildProcesses: fork and exec (no shell, no PATH) of one program
// at a time, in a process group of its own so that its whole group can be
// ended, tied to this process:
// - it is killed (SIGKILL) when this process dies, even by SIGKILL
//   (PR_SET_PDEATHSIG), so a killed NITEJOB leaves no program running;
// - it keeps the descriptors named by `kept_fds` (the run lock), and so do
//   the processes it starts in turn, so that a lock on them stays held as
//   long as any of them runs, even one that outlives its parent.
// Waiting is poll() on the program's pidfd and on the stop request.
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
  pid_t pid_ = -1;
  Descriptor pidfd_;  // invalid on a kernel without pidfd_open: the wait then looks every 100 ms
};

}  // namespace ky
