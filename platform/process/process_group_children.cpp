#include "platform/process/process_group_children.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace ky {
namespace {

constexpr uint64_t kFallbackPollMicroseconds = 100'000;

// What the keeper waits for besides its program's end: NITEJOB's death.
constexpr int kRunnerGone = SIGUSR1;
constexpr int kKeeperGraceSeconds = 5;

// The forked processes below make only async-signal-safe calls.

void SetDisposition(int signal, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// The program itself: keeps `kept_fds` across its exec, gets the signal
// handling a fresh process has, and reports a failed exec on `report`.
[[noreturn]] void ExecProgram(const char* path, char* const* argv, const std::vector<int>& kept_fds, int report) {
  for (const int fd : kept_fds) fcntl(fd, F_SETFD, 0);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) SetDisposition(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(path, argv);
  const int err = errno;
  static_cast<void>(write(report, &err, sizeof err));
  _exit(127);
}

// Ends the keeper as the program ended, so that its runner sees the
// program's own exit code or signal.
[[noreturn]] void EndAs(int status) {
  if (WIFSIGNALED(status)) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    SetDisposition(WTERMSIG(status), SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, WTERMSIG(status));
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

// The runner died: ends the whole group as the runner would have (SIGTERM,
// then SIGKILL after the grace), the keeper with it.
[[noreturn]] void EndGroupAlone(pid_t program) {
  kill(0, SIGTERM);  // the keeper ignores it
  kill(0, SIGCONT);
  sigset_t child;
  sigemptyset(&child);
  sigaddset(&child, SIGCHLD);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const time_t end = now.tv_sec + kKeeperGraceSeconds;
  int status = 0;
  while (waitpid(program, &status, WNOHANG) == 0 && now.tv_sec < end) {
    const timespec left{end - now.tv_sec, 0};
    sigtimedwait(&child, nullptr, &left);
    clock_gettime(CLOCK_MONOTONIC, &now);
  }
  kill(0, SIGKILL);  // stragglers, and the keeper itself
  _exit(128 + SIGKILL);
}

// The keeper, the forked child that leads the program's process group:
// starts the program in the group and ends as it ends; when the runner dies
// (even by SIGKILL) it ends the group, grandchildren and all.
[[noreturn]] void KeepProgram(const char* path, char* const* argv, const std::vector<int>& kept_fds, pid_t runner,
                              int report) {
  setpgid(0, 0);
  sigset_t waited;
  sigemptyset(&waited);
  sigaddset(&waited, SIGCHLD);
  sigaddset(&waited, kRunnerGone);
  sigprocmask(SIG_BLOCK, &waited, nullptr);
  // The runner ends the group with SIGTERM; the keeper outlives its program.
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) SetDisposition(signal, SIG_IGN);
  prctl(PR_SET_PDEATHSIG, kRunnerGone);
  if (getppid() != runner) _exit(127);  // it died before the line above: start nothing
  const pid_t program = fork();
  if (program == 0) ExecProgram(path, argv, kept_fds, report);
  if (program < 0) {
    const int err = errno;
    static_cast<void>(write(report, &err, sizeof err));
    _exit(127);
  }
  close(report);
  for (;;) {
    const int signal = sigwaitinfo(&waited, nullptr);
    int status = 0;
    if (signal == SIGCHLD && waitpid(program, &status, WNOHANG) == program) EndAs(status);
    if (signal == kRunnerGone) EndGroupAlone(program);
  }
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
  if (pid == 0) KeepProgram(path.c_str(), argv.data(), kept_fds_, parent, report[1]);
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
