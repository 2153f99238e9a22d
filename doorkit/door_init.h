#pragma once
// The kit's start-up: the command line the board gave the door and at most
// one drop file fill the caller record, before the modem line is touched.
//
// Options (at most three, each "/" and a letter in either case):
//   /A  alias support off      /F  the board hands the line over
//   /M, /N  accepted, no effect /S  XON/XOFF flow control
//   /D[dir]  DOOR.SYS          /P[dir]  PCBOARD.SYS
//   /R[n][dir]  DORINFOn.DEF, or DOORINFO.DEF without n: n is a digit, or
//               a letter when no directory or one starting with "/", "\"
//               or ":" follows (/RA/bbs/node10 reads DORINFOA.DEF)
//   /W[dir]  CHAIN.TXT          /3[dir]  DOOR32.SYS (the line it names needs no /F)
// Only one drop-file option may be given. The directory is a Linux path;
// "\" is taken as a separator too, and a ":" right after the letter is
// dropped, so /D:/bbs/node1 and /D/bbs/node1 mean the same. Errors name the
// drop file as it is spelled on disk.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/caller_info.h"
#include "doorkit/crash_report.h"
#include "platform/clock/clock.h"

namespace ky {

struct DropFileLocation {
  std::string name;    // the full DOS-style file name, at most 79 characters
  bool has_directory;  // false: the bare name in the current directory
  bool operator==(const DropFileLocation&) const = default;
};

// The letter of an option parameter in upper case ('F' for "/f..."), or 0
// when the parameter is no option.
char OptionLetter(std::string_view parameter);

// Where the drop file of a parameter is: the text after the option letter
// (for /R after its node digit is removed) is the directory of `base_name`.
DropFileLocation LocateDropFile(std::string_view parameter, std::string_view base_name);

// Acts on the parameters (those after the program name) and reads the drop
// file into `caller`, whose option flags the door has set false before. The
// clock gives the start time of the time limit. Returns the first fatal problem.
std::optional<StartupError> ReadCommandLine(const std::vector<std::string>& parameters, CallerInfo& caller,
                                            const Clock& clock);

// The kit's start-up: ReadCommandLine, then where the caller is
// (PlaceCaller), decided from what was read also when a problem stopped
// the reading. Writes nothing: the door reports the problem
// (ReportStartupError) once it knows where its own lines may go.
std::optional<StartupError> DoorInit(const std::vector<std::string>& parameters, CallerInfo& caller,
                                     const Clock& clock);

}  // namespace ky
