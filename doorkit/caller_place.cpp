#include "doorkit/caller_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/line/line_address.h"

namespace ky {
namespace {

using Kind = CallerPlace::Kind;

CallerPlace Place(Kind kind, std::string name) {
  CallerPlace place;
  place.kind = kind;
  place.name = std::move(name);
  return place;
}

CallerPlace StandardStreams(bool serial_device) {
  CallerPlace place = Place(Kind::kStandardStreams, "standard streams");
  place.serial_device = serial_device;
  place.standard_streams_taken = true;
  return place;
}

// Where /F puts the line: the standard streams unless KYDOOR_LINE names
// another (a value that names none is kept for the open to report).
CallerPlace HandedOver(std::string_view kydoor_line) {
  const std::optional<LineAddress> address = ParseLineAddress(kydoor_line);
  if (address && address->kind == LineAddress::Kind::kStandardStreams) return StandardStreams(false);
  CallerPlace place = Place(Kind::kLineAddress, std::string(kydoor_line));
  place.address = kydoor_line;
  return place;
}

CallerPlace Door32Descriptor(int descriptor, bool serial_device) {
  CallerPlace place = Place(Kind::kDescriptor, "descriptor " + std::to_string(descriptor) + " of DOOR32.SYS");
  place.descriptor = descriptor;
  place.serial_device = serial_device;
  return place;
}

}  // namespace

CallerPlace DecideCallerPlace(const CallerInfo& caller, std::string_view kydoor_line, bool handle_carries_line) {
  const int handle = caller.LineDescriptor.value_or(-1);
  if (caller.Door32File && !caller.LocalMode) {
    const bool serial_device = !caller.TelnetLine;
    return handle <= STDOUT_FILENO ? StandardStreams(serial_device) : Door32Descriptor(handle, serial_device);
  }
  if (caller.Door32File && caller.UseFossil) {
    if (handle > STDERR_FILENO && handle_carries_line) return Door32Descriptor(handle, false);
    return HandedOver(kydoor_line);
  }
  if (caller.LocalMode) {
    CallerPlace local = Place(Kind::kLocal, "local");
    // /F on the standard streams holds them for the board even so.
    local.standard_streams_taken = caller.UseFossil && HandedOver(kydoor_line).kind == Kind::kStandardStreams;
    return local;
  }
  if (caller.UseFossil) return HandedOver(kydoor_line);
  return Place(Kind::kComPort, "COM" + std::to_string(caller.ComPort + 1));
}

bool CarriesLine(int fd) {
  struct stat status{};
  return fstat(fd, &status) == 0 && (S_ISSOCK(status.st_mode) || isatty(fd) == 1);
}

void PlaceCaller(CallerInfo& caller) {
  const char* line = std::getenv("KYDOOR_LINE");
  const bool carries = caller.LineDescriptor && *caller.LineDescriptor >= 0 && CarriesLine(*caller.LineDescriptor);
  caller.Place = DecideCallerPlace(caller, line == nullptr ? "" : line, carries);
  caller.LocalMode = caller.Place.kind == CallerPlace::Kind::kLocal;
}

bool RelayChangesBytes(const CallerInfo& caller) {
  return caller.Door32File && caller.TelnetLine && caller.LineDescriptor && *caller.LineDescriptor < 0;
}

}  // namespace ky
