#include "doorkit/crash_report.h"

#include <fcntl.h>

#include "doorkit/door_exit.h"
#include "doorkit/door_settings.h"
#include "doorkit/file_checks.h"
#include "platform/files/dos_path.h"

namespace ky {

// Appends to an existing log, or creates it when there is none. A log that
// exists but cannot be written (read-only, a directory) is left as it is:
// it is never truncated or replaced.
Descriptor OpenCrashLog() {
  const std::string path = LocatePath(kCrashLogName);
  if (CanOpenFile(kCrashLogName)) return Descriptor(open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY));
  return Descriptor(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644));
}

std::string StartupErrorMessage(const StartupError& error) {
  switch (error.number) {
    case kTooManyParameters:
    case kSecondDropFile: return "Command line arguement overflow.";
    case kBadParameter: return "Incorrect command line arguement.";
    case kDropFileMissing: return " " + error.item + " Does not exist!";
    case kDropFileCorrupt: return "Corrupt " + error.item + ".";
    case kDropFileDirectoryMissing: return " FILE PATH TO DROP FILE DOES NOT EXIST.";
    default: return {};
  }
}

std::string CrashEntry(std::string_view message, const LocalTime& now) {
  std::string entry = "This Door has just crashed.  Time : " + std::to_string(now.hour) + ":" +
                      std::to_string(now.minute) + ":" + std::to_string(now.second) + "  \r\n";
  entry += "Date : " + std::to_string(now.month) + "/" + std::to_string(now.day) + "/" + std::to_string(now.year) +
           ".\r\n";
  entry.append(message);
  entry += "\r\n\r\n";
  return entry;
}

void WriteCrashEntry(int log_fd, std::string_view message, LocalScreen& screen, const Clock& clock) {
  const std::string entry = CrashEntry(message, clock.Now());
  screen.WriteLine(message);
  // One write per entry: O_APPEND then keeps entries of nodes crashing at
  // the same moment from interleaving. A log that takes nothing loses the
  // entry; the screen still shows it.
  if (log_fd >= 0) static_cast<void>(WriteAll(log_fd, entry));
}

void ReportStartupError(const StartupError& error, LocalScreen& screen, const Clock& clock) {
  screen.Clear();
  const Descriptor log = OpenCrashLog();
  screen.WriteLine("");
  screen.WriteLine("This door has crashed.  Please find out where it crashed.");
  screen.WriteLine(kCrashAuthorLine);
  screen.WriteLine("ERROR " + std::to_string(error.number));
  WriteCrashEntry(log.Get(), StartupErrorMessage(error), screen, clock);
  screen.WriteLine("");
  screen.WriteLine("Report error message to Author.");
  screen.WriteLine("");
  throw DoorExit{0};
}

}  // namespace ky
