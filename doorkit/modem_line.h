#pragma once
// The door's one modem line: taken over at start (CommOpen), used through
// four small operations, let go at the end (CommClose) without hanging up.
// In local mode nothing here touches a port. A port that cannot be opened
// ends the door with a crash report; nothing uses it afterwards.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "doorkit/caller_info.h"
#include "doorkit/local_screen.h"
#include "platform/clock/clock.h"
#include "platform/line/open_result.h"
#include "platform/line/port.h"

namespace ky {

// Kit status codes of the line (CommStatus); texts by the code modulo 10000.
enum CommStatusCode : int {
  kCommOk = 0,
  kCannotOpenPort = 2900,       // "Cannot open port, no slots available"
  kNoRoomForChar = 12921,       // "No room for new char in buffer"
  kNoCharactersToGet = 2922,    // "No characters to get"
  kPortNotOpen = 8902,          // "Port not open"
};

// Opens the device layer for the caller's line.
using PortOpener = std::function<OpenResult(const CallerInfo&)>;

// The device layer for the caller's place (info.Place, decided at start-up):
// the UART layer on COMn or on the serial device DOOR32.SYS names (also on
// the standard streams, read on 0 and written on 1); else the FOSSIL layer
// on the standard streams, the descriptor DOOR32.SYS names or where
// KYDOOR_LINE says. On the lines the board hands over, the telnet layer
// runs as KYDOOR_TELNET says: "on", "off", or by default on a DOOR32.SYS
// telnet line and, once the peer's first bytes show it, on a socket.
OpenResult OpenDeviceLayer(const CallerInfo& info);

// "Cannot open the modem line COM1 (/dev/ttyS0): Permission denied."
std::string LineOpenMessage(const LineOpenFailure& failure);

// Puts the message on the local screen and as a crash entry in "error.log",
// then ends the door (DoorExit, exit code 0) as a start-up error does.
[[noreturn]] void ReportLineOpenFailure(const LineOpenFailure& failure, LocalScreen& screen, const Clock& clock);

// "\xFE Opening: COM1: BBS locked at 2400bps E71"
std::string OpeningLine(uint16_t com_port, const LineSettings& settings);

class ModemLine {
 public:
  // Levels of the receive buffer at which the caller's side is held back and let go.
  static constexpr size_t kFlowStopLevel = 3072;
  static constexpr size_t kFlowResumeLevel = 1024;
  // How long one wait for room in the transmit queue lasts.
  static constexpr int kSendWaitMs = 50;
  // A caller whose line takes no byte for this long while SendChar waits
  // for room is gone: the line reads as carrier lost from then on.
  static constexpr uint32_t kStalledSeconds = 120;
  // CommClose sends what is still queued for at most this long.
  static constexpr uint32_t kCloseDrainSeconds = 5;
  // A run that ends on an error without CommClose sends what is queued for
  // at most this long before the port is given back.
  static constexpr uint32_t kErrorDrainSeconds = 2;

  // Opens the port through `opener` at CommOpen; `clock` dates a crash entry
  // and times the waits on the line.
  explicit ModemLine(PortOpener opener = OpenDeviceLayer, const Clock& clock = DefaultClock());
  // Uses a port that is already open (tests); the caller keeps it alive
  // and gives it back.
  explicit ModemLine(Port& port, const Clock& clock = DefaultClock());
  // Gives back the port it opened. When CommClose never ran (the general
  // error exit), what is queued is sent first, for at most kErrorDrainSeconds.
  ~ModemLine();
  ModemLine(const ModemLine&) = delete;
  ModemLine& operator=(const ModemLine&) = delete;

  // Takes the line over (remote mode only) and writes the opening line to
  // the local screen. A port that cannot be opened is reported
  // (ReportLineOpenFailure) and the door ends.
  void CommOpen(const CallerInfo& info, LocalScreen& screen);
  // Sends what is still queued while the caller is there (bounded), then
  // stops using the line without dropping DTR. The program ends right after.
  void CommClose();

  // Queues one character; waits for room while the carrier holds, until
  // no byte has left for kStalledSeconds: then the caller counts as gone
  // and what is queued is dropped. Does nothing once the line is closed.
  void SendChar(uint8_t character);
  bool CharReady();
  // The oldest received character; 255 (status 2922) when none waits.
  uint8_t ReceiveChar();
  // True in local mode; false once the caller is gone (carrier lost, line
  // stalled) or the port never opened.
  bool CarrierPresent();
  int CommStatus() const { return status_; }

  // The open port for the file transfer; null in local mode or before CommOpen.
  Port* PortHandle() { return port_; }
  // The descriptor to wait on for the caller's input, or -1.
  int WaitDescriptor() const { return port_ ? port_->WaitDescriptor() : -1; }
  // The descriptor to wait on for room while output is queued, or -1.
  int OutputWaitDescriptor() const { return port_ && !closed_ ? port_->OutputWaitDescriptor() : -1; }

  // Called before each wait of SendChar for room (kSendWaitMs apart while a
  // caller takes nothing): the sysop's monitor is served from there.
  void SetRoomWaitHook(std::function<void()> hook) { room_wait_hook_ = std::move(hook); }

 private:
  // Sends what is queued until it is gone, the caller is gone or `seconds`
  // pass; what is left then is dropped, with what the device still holds,
  // so that giving the port back never waits for a caller who reads nothing.
  void SendQueued(uint32_t seconds);

  PortOpener opener_;
  const Clock* clock_ = nullptr;
  std::unique_ptr<Port> owned_;
  Port* port_ = nullptr;
  Port* given_ = nullptr;
  bool remote_ = false;
  bool closed_ = false;
  bool stalled_ = false;
  int status_ = kCommOk;
  std::function<void()> room_wait_hook_;
};

}  // namespace ky
