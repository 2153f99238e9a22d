#pragma once
// What opening a device layer gives: the open port, or why it did not open.
#include <memory>
#include <string>

#include "platform/line/port.h"

namespace ky {

struct LineOpenFailure {
  std::string device;  // as the sysop names it: "COM1 (/dev/ttyS0)", "KYDOOR_LINE=tcp:127.0.0.1:2323"
  std::string reason;  // "No such file or directory", "not a serial device", ...
  int status = 0;      // the kit's status code: 2900 cannot open, 8900 port number out of range
};

struct OpenResult {
  std::unique_ptr<Port> port;  // null when the open failed
  LineOpenFailure failure;     // set when port is null
};

}  // namespace ky
