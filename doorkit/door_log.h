#pragma once
// The sysop's door log: every node of a board appends one line per event
// to "kydoor.log" in the board directory, "YYYY-MM-DD HH:MM:SS node N:
// event", in UTF-8 (names from drop files are code page 437). Each line
// leaves in one write to a file opened for appending, so the lines of nodes
// writing at once never mix and `tail -f` follows the whole board.
#include <string>

#include "platform/clock/clock.h"
#include "monitor/door_log_name.h"
#include "platform/files/descriptor.h"

namespace ky {

// One line of the log, with its line end.
std::string DoorLogLine(const LocalTime& when, const std::string& node, const std::string& event);

class DoorLog {
 public:
  // Without the file (no right to write it, say) events are dropped: the
  // log is the sysop's aid, never a reason to turn a caller away. The
  // door tells the sysop so once (Problem).
  DoorLog(const Clock& clock, std::string node, const std::string& path = kDoorLogName);
  DoorLog(const DoorLog&) = delete;
  DoorLog& operator=(const DoorLog&) = delete;

  void Event(const std::string& event);
  // Why the log could not be opened ("kydoor.log: Permission denied"), or
  // an empty string.
  const std::string& Problem() const { return problem_; }

 private:
  const Clock& clock_;
  std::string node_;
  Descriptor fd_;
  std::string problem_;
};

}  // namespace ky
