#include "platform/process/program_runner.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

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
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return outcome;
  outcome.started = true;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return outcome;
  }
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  return outcome;
}

}  // namespace ky
