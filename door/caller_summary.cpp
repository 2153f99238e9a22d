#include "door/caller_summary.h"

#include "doorkit/text_helpers.h"

namespace ky {

namespace {

std::string Printable(std::string text) {
  for (char& c : text) {
    if (c < 32 || c > 126) c = '?';
  }
  return text;
}

std::string OptionList(const CallerInfo& caller) {
  std::string list;
  const auto add = [&list](const char* option) { list += list.empty() ? option : std::string(", ") + option; };
  if (caller.AliasOff) add("aliases off");
  if (caller.UseFossil) add("line handed over by the board");
  if (caller.SoftwareFlow) add("XON/XOFF");
  return list.empty() ? "none" : list;
}

}  // namespace

std::vector<std::string> CallerSummary(const CallerInfo& caller) {
  std::vector<std::string> lines;
  lines.push_back("Caller     : " + Printable(caller.CallerName));
  lines.push_back("Time limit : " + NumberText(caller.TimeLimit) + " minutes from " + NumberText(caller.StartHour) +
                  ":" + TwoDigits(static_cast<int16_t>(caller.StartMinute)));
  lines.push_back("Line       : " + (caller.LocalMode ? std::string("local") : "COM" + NumberText(caller.ComPort + 1)));
  if (caller.PCBoardFile) {
    lines.push_back("Node       : " + NumberText(caller.NodeNumber) + "  connect " + Printable(caller.ConnectText));
  }
  lines.push_back("Options    : " + OptionList(caller));
  return lines;
}

}  // namespace ky
