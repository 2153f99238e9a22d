#pragma once
// Starting the outside game's programs: by their plain file name in the
// working directory ("./host.exe"), never through a shell or the PATH, with
// the DOS command tail split on blanks into arguments, waiting for the end
// (timed_runner.h: at most for a time limit).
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
  bool timed_out = false;  // it ran past its time limit and was ended
  int stop_signal = 0;     // this program was asked to stop (SIGTERM ...): it was ended, or never started
  bool operator==(const ProgramOutcome&) const = default;
};

// "signal 15 (Terminated)".
std::string SignalText(int signal);

// Why a program did not do its work, for the console ("is missing", "was
// killed by signal 9 (Killed)", "ended with exit status 3", "took longer
// than 60 minutes and was stopped", with `limit_text` "60 minutes"); empty
// when it started and ended with status 0. A program ended by a stop request
// is for the caller to name.
std::string ProgramTrouble(const ProgramOutcome& outcome, const std::string& limit_text);

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs `program` (a file name in the working directory, found regardless
  // of letter case) with the command tail and waits until it ends.
  virtual ProgramOutcome Run(std::string_view program, std::string_view tail) = 0;
  // The signal that asked this program to stop, or 0; once there is one, no
  // program is started any more.
  virtual int StopSignal() const = 0;
};

}  // namespace ky
