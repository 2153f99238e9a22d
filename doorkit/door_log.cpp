#include "doorkit/door_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/console/utf8.h"
#include "platform/text/text_helpers.h"

namespace ky {

namespace {

// Control bytes become "?", so that an event is always one line and never
// moves a terminal that shows the log.
std::string LogText(const std::string& text) { return Cp437ToUtf8(ShownText(text)); }

}  // namespace

std::string DoorLogLine(const LocalTime& when, const std::string& node, const std::string& event) {
  char stamp[32];
  // These values always fit the buffer (and snprintf cuts rather than overruns), so the count needs no check.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", when.year, when.month, when.day, when.hour,
                when.minute, when.second);
  return std::string(stamp) + " node " + LogText(node) + ": " + LogText(event) + "\n";
}

DoorLog::DoorLog(const Clock& clock, std::string node, const std::string& path)
    : clock_(clock), node_(std::move(node)),
      fd_(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666)) {
  if (!fd_.Valid()) problem_ = path + ": " + std::strerror(errno);
}

void DoorLog::Event(const std::string& event) {
  if (!fd_.Valid()) return;
  // One append per line keeps the nodes' lines whole; a log that cannot be
  // written must not stop the door.
  static_cast<void>(WriteAll(fd_.Get(), DoorLogLine(clock_.Now(), node_, event)));
}

}  // namespace ky
