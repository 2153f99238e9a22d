#pragma once
// Runs a body in a child process under a file-size limit (RLIMIT_FSIZE), the
// way a full disk or a quota looks to a writer: writes past the limit fail
// with EFBIG (SIGXFSZ is ignored). Returns the body's result as the child's
// exit status, or -1 when the child did not end normally.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace ky::testing {

template <typename Body>
int RunUnderFileSizeLimit(rlim_t limit_bytes, Body body) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{limit_bytes, limit_bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace ky::testing
