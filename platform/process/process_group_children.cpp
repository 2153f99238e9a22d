#include "platform/process/process_group_children.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace ky {
namespace {

constexpr uint64_t kFallbackPollMicroseconds = 100'000;

// In the forked child: only async-signal-safe calls. Reports the errno of a
// failed exec on `report` and ends.
[[noreturn]] void BecomeProgram(const char* path, char* const* argv, const std::vector<int>& kept_fds,
                                pid_t parent, int report) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);  // the parent died before the line above
  for (const int fd : kept_fds) fcntl(fd, F_SETFD, 0);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(path, argv);
  const int err = errno;
  static_cast<void>(write(report, &err, sizeof err));
  _exit(127);
}

// What the child reported before its exec: 0 when the exec worked.
int ReadStartError(int report) {
  int err = 0;
  ssize_t got;
  while ((got = read(report, &err, sizeof err)) < 0 && errno == EINTR) {
  }
  return got == static_cast<ssize_t>(sizeof err) ? err : 0;
}

int PollMilliseconds(uint64_t timeout_us) {
  if (timeout_us == ChildProcesses::kForever) return -1;
  return static_cast<int>(std::min<uint64_t>((timeout_us + 999) / 1000, 1'000'000'000));
}

}  // namespace

ProcessGroupChildren::~ProcessGroupChildren() {
  if (pid_ <= 0) return;
  // Only on an unwinding error: the program must not outlive its runner.
  SignalGroup(SIGKILL);
  Collect();
}

int ProcessGroupChildren::Start(const std::string& path, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) BecomeProgram(path.c_str(), argv.data(), kept_fds_, parent, report[1]);
  const int fork_error = errno;
  close(report[1]);
  const Descriptor report_end(report[0]);
  if (pid < 0) return fork_error;
  setpgid(pid, pid);  // also here, so that the group exists before any signal to it
  if (const int err = ReadStartError(report_end.Get()); err != 0) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return err;
  }
  pid_ = pid;
  pidfd_.Reset(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  return 0;
}

bool ProcessGroupChildren::Ended() const {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

ChildProcesses::Wake ProcessGroupChildren::Wait(uint64_t timeout_us, bool wake_on_stop) {
  const bool watch_stop = wake_on_stop && stop_ != nullptr;
  if (watch_stop && stop_->Signal() != 0) return Wake::kStopRequested;
  if (!pidfd_.Valid()) timeout_us = std::min(timeout_us, kFallbackPollMicroseconds);
  pollfd fds[2] = {{pidfd_.Get(), POLLIN, 0}, {watch_stop ? stop_->Fd() : -1, POLLIN, 0}};
  // A signal (EINTR) or the time passing both end in the checks below.
  static_cast<void>(poll(fds, 2, PollMilliseconds(timeout_us)));
  if (Ended()) return Wake::kEnded;
  if (watch_stop && stop_->Signal() != 0) return Wake::kStopRequested;
  return Wake::kTimePassed;
}

void ProcessGroupChildren::SignalGroup(int signal) {
  if (pid_ > 0) kill(-pid_, signal);
}

int ProcessGroupChildren::Collect() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  pidfd_.Reset();
  return status;
}

}  // namespace ky
