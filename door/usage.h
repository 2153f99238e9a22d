#pragma once
// What `kydoor --help` and `kydoor --version` print.
#include "platform/process/program_info.h"

namespace ky {

inline constexpr ProgramInfo kKydoorInfo{
    "kydoor",
    "Usage: kydoor [/A] [/F] [/S] [/Ddir | /R[n]dir | /Wdir | /Pdir | /3dir]\n"
    "The Kyran Stars door. The board starts it in the game's working directory.\n"
    "  /Ddir     read DOOR.SYS from dir\n"
    "  /R[n]dir  read DORINFOn.DEF (without n: DOORINFO.DEF) from dir\n"
    "  /Wdir     read CHAIN.TXT from dir\n"
    "  /Pdir     read PCBOARD.SYS from dir\n"
    "  /3dir     read DOOR32.SYS from dir; its line 2 is the caller's line\n"
    "  /F        the caller's line is handed over: the standard streams, or\n"
    "            KYDOOR_LINE=fd:N (a socket) or KYDOOR_LINE=tcp:HOST:PORT\n"
    "  /S        XON/XOFF flow control on the serial line\n"
    "  /A        aliases off\n"
    "Without /F, COMn of the drop file is /dev/ttyS(n-1), or the device in\n"
    "KYDOOR_COMn. KYDOOR_TELNET=on|off: the telnet protocol on a handed-over\n"
    "line (default: on a DOOR32.SYS telnet line, or when a socket's peer\n"
    "negotiates). Without a drop file the door runs in local mode.\n"
    "See kydoor(1).\n"};

}  // namespace ky
