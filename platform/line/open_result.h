#pragma once
// What opening a device layer gives: the open line, or why it did not open.
#include <memory>
#include <string>

#include "platform/line/line_stream.h"

namespace ky {

struct LineOpenFailure {
  std::string device;  // as the sysop names it: "COM1 (/dev/ttyS0)", "KYDOOR_LINE=tcp:127.0.0.1:2323"
  std::string reason;  // "No such file or directory", "not a serial device", ...
  int status = 0;      // the kit's status code: 2900 cannot open, 8900 port number out of range
};

struct OpenResult {
  std::unique_ptr<LineStream> line;  // null when the open failed
  // The device's name also when it opened (a refused setting names it);
  // the reason and status only when line is null.
  LineOpenFailure failure;
};

}  // namespace ky
