#pragma once
// The crash report of the start-up: a problem the start-up cannot go on
// from is explained on the local screen, appended as a four-line entry to
// "error.log" (CR LF line ends) and ends the program with exit code 0, so
// that the board sees an ordinary end of the door.
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/local_screen.h"
#include "platform/clock/clock.h"
#include "platform/files/descriptor.h"

namespace ky {

inline constexpr const char* kCrashLogName = "error.log";

enum StartupErrorNumber : uint8_t {
  kTooManyParameters = 1,
  kBadParameter = 2,
  kDropFileMissing = 4,
  kDropFileCorrupt = 5,
  kSecondDropFile = 7,
  kDropFileDirectoryMissing = 9,
};

struct StartupError {
  uint8_t number = 0;
  std::string item;  // the full drop-file name where the message names it
  bool operator==(const StartupError&) const = default;
};

// The message of an error, as on the screen and in the log; empty for a
// number that has none.
std::string StartupErrorMessage(const StartupError& error);

// The four lines of a crash entry for the given moment, each ended by CR LF.
std::string CrashEntry(std::string_view message, const LocalTime& now);

// "error.log" in the current directory opened for appending (created when
// missing), or nothing when it cannot be opened.
Descriptor OpenCrashLog();

// Appends one crash entry to the open log (`log_fd`, or -1 when the log
// could not be opened) and writes the message as a line on the screen.
// Failed writes to the log are ignored: the screen still has the report.
void WriteCrashEntry(int log_fd, std::string_view message, LocalScreen& screen, const Clock& clock);

// Reports the error on the screen and in "error.log" in the current
// directory, then ends the door by throwing DoorExit{0}.
[[noreturn]] void ReportStartupError(const StartupError& error, LocalScreen& screen, const Clock& clock);

}  // namespace ky
