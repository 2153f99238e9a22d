#include "platform/process/program_runner.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/files/dos_path.h"

extern char** environ;

namespace ky {

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < tail.size()) {
    if (tail[pos] == ' ') {
      ++pos;
      continue;
    }
    const size_t end = std::min(tail.find(' ', pos), tail.size());
    words.emplace_back(tail.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

ProgramOutcome SpawnProgramRunner::Run(std::string_view program, std::string_view tail) {
  const std::string path = "./" + LocatePath(program);
  std::vector<std::string> words = SplitCommandTail(tail);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  ProgramOutcome outcome;
  pid_t pid = 0;
  // The exec's own failure (missing, not executable) comes back here too.
  if (const int err = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ); err != 0) {
    outcome.start_error = err;
    return outcome;
  }
  outcome.started = true;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return outcome;
  }
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

std::string ProgramTrouble(const ProgramOutcome& outcome) {
  if (!outcome.started) {
    switch (outcome.start_error) {
      case ENOENT: return "is missing";
      case EACCES: return "is not executable";
      case ENOEXEC: return "is not a program this system can run";
      default: return std::string("could not be started: ") + std::strerror(outcome.start_error);
    }
  }
  if (outcome.signal != 0) {
    const char* name = strsignal(outcome.signal);
    return "was killed by signal " + std::to_string(outcome.signal) + (name ? std::string(" (") + name + ")" : "");
  }
  if (outcome.exit_code != 0) return "ended with exit status " + std::to_string(outcome.exit_code);
  return "";
}

}  // namespace ky
