#include "platform/process/program_runner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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

std::string SignalText(int signal) {
  const char* name = strsignal(signal);
  return "signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
}

std::string ProgramTrouble(const ProgramOutcome& outcome, const std::string& limit_text) {
  if (!outcome.started) {
    switch (outcome.start_error) {
      case ENOENT: return "is missing";
      case EACCES: return "is not executable";
      case ENOEXEC: return "is not a program this system can run";
      default: return std::string("could not be started: ") + std::strerror(outcome.start_error);
    }
  }
  if (outcome.timed_out) return "took longer than " + limit_text + " and was stopped";
  if (outcome.signal != 0) return "was killed by " + SignalText(outcome.signal);
  if (outcome.exit_code != 0) return "ended with exit status " + std::to_string(outcome.exit_code);
  return "";
}

}  // namespace ky
