#include "doorkit/telnet_choice.h"

namespace ky {

bool SerialLine(const CallerPlace& place) {
  return place.kind == CallerPlace::Kind::kComPort || place.serial_device;
}

std::string TelnetText(TelnetSetting setting, const CallerInfo& caller, LineTelnet line) {
  if (caller.LocalMode) return "";
  const bool on = line == LineTelnet::kOn || line == LineTelnet::kAnswered;
  const std::string state = on ? "telnet on" : "telnet off";
  if (setting != TelnetSetting::kAuto) return state + " (KYDOOR_TELNET)";
  if (SerialLine(caller.Place)) return state + " (serial line)";
  switch (line) {
    case LineTelnet::kAnswered: return state + " (the caller's program answered)";
    case LineTelnet::kOn: return state + " (the caller's program negotiated)";
    case LineTelnet::kNone:
    case LineTelnet::kUndecided:
    case LineTelnet::kOff: break;
  }
  return state + " (no answer)";
}

}  // namespace ky
