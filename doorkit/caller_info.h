#pragma once
// The caller record and the kit values that live for the whole door run.
// Start-up fills them once; everything after only reads them, except the
// few values the door sets before its command loop.
#include <cstdint>
#include <string>

namespace ky {

struct CallerInfo {
  std::string CallerName;      // at most 39 characters; empty without a drop file
  int16_t TimeLimit = 0;       // minutes granted for this run
  uint16_t StartHour = 0;      // clock time when the time field was converted
  uint16_t StartMinute = 0;
  bool LocalMode = true;       // no caller on a modem line
  uint16_t ComPort = 0;        // 0 = COM1 .. 3 = COM4
  bool PCBoardFile = false;    // the drop file was PCBOARD.SYS
  uint8_t NodeNumber = 0;
  std::string ConnectText;     // exactly 5 characters, or empty
  bool AliasOff = false;       // show own names only, no alias editing
  bool UseFossil = false;      // the board hands the line over (standard streams, socket)
  bool SoftwareFlow = false;   // XON/XOFF on the line
  int LineDescriptor = -1;     // DOOR32.SYS: the line the board left open (a serial device or a socket)
  bool TelnetLine = false;     // DOOR32.SYS: that line is a telnet connection
};

struct KitValues {
  std::string BoardName;       // value of @BOARDNAME@
  bool SysopKeys = false;      // extended local keys go to the sysop-key handler
  std::string StatusName;      // at most 25 characters, shown on the status line
};

}  // namespace ky
