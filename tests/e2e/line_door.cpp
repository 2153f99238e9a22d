// A door-like program on the modem line, for the end-to-end tests of the
// line layers: opens the line as the door does, says "READY", echoes what
// the caller types and waits between keys as the door's key wait does.
//   line_door uart|fossil
// Keys: q ends normally, e ends through the general error exit (101),
// x calls exit(3) without closing the line. Carrier loss ends with 0, and
// so does a line that cannot be opened (with a crash entry in "error.log").
// The local screen is standard error.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "doorkit/caller_place.h"
#include "doorkit/idle_release.h"
#include "doorkit/modem_line.h"
#include "doorkit/door_exit.h"
#include "platform/line/hangup_signal.h"
#include "platform/process/runtime_error.h"

namespace {

class ErrorStreamScreen final : public ky::LocalScreen {
 public:
  void Write(std::string_view bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
  }
};

int RunLineDoor(bool use_fossil) {
  ErrorStreamScreen screen;
  ky::CallerInfo info;
  info.LocalMode = false;
  info.UseFossil = use_fossil;
  ky::PlaceCaller(info);
  ky::ModemLine line(ky::OpenDeviceLayer, ky::DefaultClock());
  line.CommOpen(info, screen);
  // Asks the caller nothing: the line is plain unless KYDOOR_TELNET says on.
  line.PortHandle()->EndTelnetQuestion();
  const ky::IdleRelease release(line, nullptr);
  line.Send("READY\r\n");
  while (true) {
    if (!line.CarrierPresent()) {
      screen.WriteLine("Carrier lost.");
      line.CommClose();
      return 0;
    }
    if (!line.CharReady()) {
      release(ky::kNoTimeLimit);
      continue;
    }
    const uint8_t key = line.ReceiveChar();
    if (key == 'q') {
      line.Send("BYE\r\n");
      line.CommClose();
      return 0;
    }
    if (key == 'e') throw ky::RuntimeError(ky::kDiskWriteError, "LineDoor");
    if (key == 'x') std::exit(3);
    line.SendChar(key);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: line_door uart|fossil\n");
    return 2;
  }
  const bool use_fossil = std::string_view(argv[1]) == "fossil";
  ky::CatchHangupSignals();
  return ky::RunDoor([&] { return RunLineDoor(use_fossil); }, stderr);
}
