#include "doorkit/charset_choice.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "doorkit/charset_probe.h"
#include "doorkit/timer.h"

namespace ky {
namespace {

std::string_view Name(CallerCharset charset) { return charset == CallerCharset::kUtf8 ? "UTF-8" : "CP437"; }

// Bytes read between two looks at the carrier: one receive buffer's worth.
constexpr size_t kReadSlice = kReceiveBufferSize;

}  // namespace

std::optional<CallerCharset> FixedCharset(const char* setting) {
  std::string value = setting == nullptr ? "" : setting;
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
  if (value == "cp437") return CallerCharset::kCp437;
  if (value == "utf8" || value == "utf-8") return CallerCharset::kUtf8;
  return std::nullopt;
}

namespace {

// The line's telnet question is still to be asked (an undecided telnet layer).
bool TelnetUndecided(Kit& kit) {
  const LineStream* line = kit.line.PortHandle();
  return line != nullptr && line->Telnet() == LineTelnet::kUndecided;
}

// Silence until now is no: what waited on the decision is read at once
// (the terminal's answers may be among it).
void EndTelnetQuestion(Kit& kit, CharsetProbe& probe) {
  kit.line.PortHandle()->EndTelnetQuestion();
  for (size_t read = 0; read < kReadSlice && !probe.Done() && kit.line.CharReady(); ++read) {
    probe.Feed(kit.line.ReceiveChar());
  }
}

// Sends the probe and reads its answers until both are in, its wait is over
// or the caller hangs up, however much the caller sends meanwhile. The
// line's telnet question goes right before the request, whose erase wipes
// what a plain terminal shows of it, and is decided within the same wait.
CharsetProbe Probe(Kit& kit) {
  LineStream* line = kit.line.PortHandle();
  const uint32_t wait = ProbeWaitTicks(line != nullptr ? line->ReadSettings().speed : 0);
  const uint32_t start = kit.clock.Ticks();
  const auto waited = [&] { return kit.clock.Ticks() - start; };
  CharsetProbe probe;
  const bool asked = TelnetUndecided(kit);
  if (asked) line->AskTelnet();
  kit.line.Send(CharsetProbe::kRequest);
  while (!probe.Done() && waited() < wait && kit.line.CarrierPresent()) {
    // The deadline holds on every byte and the carrier is looked at between
    // reads: a caller who never stops sending holds the door no longer.
    size_t read = 0;
    while (read < kReadSlice && !probe.Done() && waited() < wait && kit.line.CharReady()) {
      probe.Feed(kit.line.ReceiveChar());
      ++read;
    }
    if (read == 0 && waited() < wait) IdlePass(kit, MillisecondsForTicks(wait - waited()));
  }
  if (asked && TelnetUndecided(kit)) EndTelnetQuestion(kit, probe);
  kit.line.Send(CharsetProbe::kErase);
  return probe;
}

std::string FixedLine(CallerCharset charset) {
  return "Caller's character set: " + std::string(Name(charset)) + " (KYDOOR_CHARSET).";
}

}  // namespace

std::string ChooseCallerCharset(Kit& kit, const char* setting) {
  if (kit.caller.LocalMode) return "Caller's character set: none in local mode.";
  const std::optional<CallerCharset> fixed = FixedCharset(setting);
  if (fixed && !TelnetUndecided(kit)) {
    kit.caller_text.SetCharset(*fixed);
    return FixedLine(*fixed);
  }
  // With the set fixed the probe still carries the telnet question: its
  // answers end the wait at once, where a wait for the telnet answer alone
  // would last its whole length on every line without telnet.
  CharsetProbe probe = Probe(kit);
  kit.caller_text.SetCharset(fixed.value_or(probe.Verdict()));
  kit.caller_text.KeepTyped(probe.TakeTyped(!kit.line.CharReady()));
  if (!probe.Done()) kit.caller_text.AwaitLateAnswers(probe, kit.clock.Ticks());
  if (fixed) return FixedLine(*fixed);
  return "Caller's character set: " + std::string(Name(probe.Verdict())) +
         (probe.Done() ? " (the terminal's answer)." : " (no answer from the terminal).");
}

}  // namespace ky
