#pragma once
// The caller record and the kit values that live for the whole door run.
// Start-up fills them once; everything after only reads them, except the
// few values the door sets before its command loop.
#include <cstdint>
#include <optional>
#include <string>

namespace ky {

// Where the caller is: decided once at start-up from the command line and
// the drop file together (caller_place.h), before the door writes anything
// anywhere, and then the one answer for the console, the door's own lines
// and the opening of the line.
struct CallerPlace {
  enum class Kind {
    kLocal,            // no caller on a line
    kComPort,          // COMn through the UART layer
    kStandardStreams,  // read on descriptor 0, written on 1
    kDescriptor,       // the descriptor DOOR32.SYS names, left open by the board
    kLineAddress,      // where KYDOOR_LINE says (fd:N, tcp:HOST:PORT, unix:PATH)
  };
  Kind kind = Kind::kLocal;
  int descriptor = -1;          // kDescriptor
  bool serial_device = false;   // the board's open serial device (DOOR32.SYS line type 1): the UART layer on it
  std::string address;          // kLineAddress: the value of KYDOOR_LINE
  std::string name;             // the line as the sysop knows it ("COM2", "descriptor 5 of DOOR32.SYS")
  // The standard streams are the board's line to the caller, or held for
  // one (/F on them with a drop file that says local): no console, start-up
  // or error line of the door's goes there.
  bool standard_streams_taken = false;
  bool operator==(const CallerPlace&) const = default;
};

struct CallerInfo {
  std::string CallerName;      // at most 39 characters; empty without a drop file
  int16_t TimeLimit = 0;       // minutes granted for this run
  uint16_t StartHour = 0;      // clock time when the time field was converted
  uint16_t StartMinute = 0;
  bool LocalMode = true;       // no caller on a modem line
  uint16_t ComPort = 0;        // 0 = COM1 .. 3 = COM4
  bool PCBoardFile = false;    // the drop file was PCBOARD.SYS
  uint8_t NodeNumber = 0;      // PCBOARD.SYS and DOOR32.SYS
  std::string ConnectText;     // exactly 5 characters, or empty
  bool AliasOff = false;       // show own names only, no alias editing
  bool UseFossil = false;      // the board hands the line over (standard streams, socket)
  bool SoftwareFlow = false;   // XON/XOFF on the line
  bool Door32File = false;     // the drop file was DOOR32.SYS
  std::optional<int> LineDescriptor;  // DOOR32.SYS line 2: the line the board left open (negative: none of its own)
  bool TelnetLine = false;     // DOOR32.SYS: that line is a telnet connection
  CallerPlace Place;           // where the caller is, once decided (caller_place.h)
};

struct KitValues {
  std::string BoardName;       // value of @BOARDNAME@
  bool SysopKeys = false;      // extended local keys go to the sysop-key handler
  std::string StatusName;      // at most 25 characters, shown on the status line
};

}  // namespace ky
