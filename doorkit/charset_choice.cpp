#include "doorkit/charset_choice.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "doorkit/charset_probe.h"
#include "doorkit/timer.h"

namespace ky {
namespace {

std::string_view Name(CallerCharset charset) { return charset == CallerCharset::kUtf8 ? "UTF-8" : "CP437"; }

void SendRaw(ModemLine& line, std::string_view bytes) {
  for (char c : bytes) line.SendChar(static_cast<uint8_t>(c));
}

}  // namespace

std::optional<CallerCharset> FixedCharset(const char* setting) {
  std::string value = setting == nullptr ? "" : setting;
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
  if (value == "cp437") return CallerCharset::kCp437;
  if (value == "utf8" || value == "utf-8") return CallerCharset::kUtf8;
  return std::nullopt;
}

std::string ChooseCallerCharset(Kit& kit, const char* setting) {
  if (kit.caller.LocalMode) return "Caller's character set: none in local mode.";
  if (const auto fixed = FixedCharset(setting)) {
    kit.caller_text.SetCharset(*fixed);
    return "Caller's character set: " + std::string(Name(*fixed)) + " (KYDOOR_CHARSET).";
  }
  Port* port = kit.line.PortHandle();
  const uint32_t wait = ProbeWaitTicks(port != nullptr ? port->ReadSettings().speed : 0);
  const uint32_t start = kit.clock.Ticks();
  CharsetProbe probe;
  SendRaw(kit.line, CharsetProbe::kRequest);
  while (!probe.Done() && kit.clock.Ticks() - start < wait && kit.line.CarrierPresent()) {
    while (!probe.Done() && kit.line.CharReady()) probe.Feed(kit.line.ReceiveChar());
    const uint32_t waited = kit.clock.Ticks() - start;
    if (!probe.Done()) IdlePass(kit, MillisecondsForTicks(waited < wait ? wait - waited : 0));
  }
  SendRaw(kit.line, CharsetProbe::kErase);
  kit.caller_text.SetCharset(probe.Verdict());
  kit.caller_text.KeepTyped(probe.TakeTyped(kit.clock.Ticks(), !kit.line.CharReady()));
  if (!probe.Done()) kit.caller_text.AwaitLateAnswers(probe);
  return "Caller's character set: " + std::string(Name(probe.Verdict())) +
         (probe.Done() ? " (the terminal's answer)." : " (no answer from the terminal).");
}

}  // namespace ky
