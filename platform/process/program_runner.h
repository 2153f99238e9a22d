#pragma once
// Starting the outside game's programs: by their plain file name in the
// working directory ("./host.exe"), never through a shell or the PATH, with
// the DOS command tail split on blanks into arguments, waiting for the end.
#include <string>
#include <string_view>
#include <vector>

namespace ky {

// " GAME1 /38ab" gives "GAME1" and "/38ab"; runs of blanks count as one.
std::vector<std::string> SplitCommandTail(std::string_view tail);

struct ProgramOutcome {
  bool started = false;
  int exit_code = -1;    // -1 when it did not start or ended by a signal
  int start_error = 0;   // errno of a start that failed (ENOENT, EACCES, ENOEXEC)
  int signal = 0;        // the signal that ended it, or 0
  bool operator==(const ProgramOutcome&) const = default;
};

// Why a program did not do its work, for the console ("is missing", "was
// killed by signal 9 (Killed)", "ended with exit status 3"); empty when it
// started and ended with status 0.
std::string ProgramTrouble(const ProgramOutcome& outcome);

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs `program` (a file name in the working directory) with the command
  // tail and waits until it ends.
  virtual ProgramOutcome Run(std::string_view program, std::string_view tail) = 0;
};

// The real runner: posix_spawn of "./" + the program's file, found
// regardless of letter case, with the standard streams and environment of
// this program.
class SpawnProgramRunner final : public ProgramRunner {
 public:
  ProgramOutcome Run(std::string_view program, std::string_view tail) override;
};

}  // namespace ky
