#pragma once
// What a program says about itself when asked: `--help` or `--version` as its
// only argument prints the usage or the version to standard output and ends
// the program with exit code 0 before it touches any file. Any other command
// line is left to the program.
#include <cstdio>
#include <optional>
#include <string_view>

namespace ky {

struct ProgramInfo {
  std::string_view name;   // "nitejob"
  std::string_view usage;  // a few lines, each ending in a line end
};

// The build's version, "1.0.0".
std::string_view ProgramVersion();

// Answers `--help` or `--version` given as the only argument and returns the
// exit code; returns nothing for every other command line.
std::optional<int> AnswerInfoRequest(int argc, const char* const* argv, const ProgramInfo& info,
                                     std::FILE* out = stdout);

}  // namespace ky
