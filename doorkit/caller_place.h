#pragma once
// Where the caller is, decided once from the command line and the drop file
// together, before the door writes anything anywhere:
// - DOOR32.SYS line type 1 or 2: the descriptor of line 2; 0, 1 or a
//   negative one: the standard streams (the board runs the door on them).
// - DOOR32.SYS line type 0 with /F: the board hands the line over although
//   the file says local: the descriptor of line 2 when it is an open socket
//   or terminal other than 0, 1 and 2, else where /F puts the line.
// - Any other drop file that says local, or none: local mode.
// - /F: the standard streams, or where KYDOOR_LINE says.
// - Else COMn.
#include <string_view>

#include "doorkit/caller_info.h"

namespace ky {

// `kydoor_line`: the value of KYDOOR_LINE, empty when unset;
// `handle_carries_line`: the descriptor of DOOR32.SYS line 2 is an open
// socket or terminal.
CallerPlace DecideCallerPlace(const CallerInfo& caller, std::string_view kydoor_line, bool handle_carries_line);

// True when `fd` is an open socket or terminal.
bool CarriesLine(int fd);

// DOOR32.SYS line type 2 with a negative handle: the board runs the door
// on a pseudo-terminal behind a telnet relay of its own that changes bytes
// on the way (LF to CR LF, 255 left single), so Zmodem must escape them.
bool RelayChangesBytes(const CallerInfo& caller);

// Decides the caller's place with this run's KYDOOR_LINE and descriptors
// and stores it in caller.Place, with LocalMode to match.
void PlaceCaller(CallerInfo& caller);

}  // namespace ky
