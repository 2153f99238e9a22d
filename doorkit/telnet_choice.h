#pragma once
// Whether the caller's line speaks telnet, and why, as the sysop reads it.
#include <string>

#include "doorkit/caller_info.h"
#include "platform/line/line_stream.h"
#include "platform/line/telnet_stream.h"

namespace ky {

// A serial line (COMn, the board's open serial device): no telnet unless set.
bool SerialLine(const CallerPlace& place);

// "telnet on (KYDOOR_TELNET)", "telnet on (the caller's program answered)",
// "telnet off (no answer)", "telnet off (serial line)" and the like, for the
// line as it is now; empty in local mode.
std::string TelnetText(TelnetSetting setting, const CallerInfo& caller, LineTelnet line);

}  // namespace ky
