#include "doorkit/charset_choice.h"

#include <algorithm>
#include <cctype>
#include <functional>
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

// Reads the line until `done()`, `wait` ticks after `start` or a hang-up,
// handing each byte to `feed`. The deadline holds on every byte and the
// carrier is looked at between reads: a caller who never stops sending
// holds the door no longer.
void ReadUntil(Kit& kit, uint32_t start, uint32_t wait, const std::function<bool()>& done,
               const std::function<void(uint8_t)>& feed) {
  const auto waited = [&] { return kit.clock.Ticks() - start; };
  while (!done() && waited() < wait && kit.line.CarrierPresent()) {
    size_t read = 0;
    while (read < kReadSlice && !done() && waited() < wait && kit.line.CharReady()) {
      feed(kit.line.ReceiveChar());
      ++read;
    }
    if (read == 0 && !done() && waited() < wait) IdlePass(kit, MillisecondsForTicks(wait - waited()));
  }
}

// The line's telnet question goes right before the probe's request, whose
// erase wipes what a plain terminal shows of it; nothing on lines that know.
bool AskTelnet(Kit& kit) {
  LineStream* line = kit.line.PortHandle();
  if (line == nullptr || line->Telnet() != LineTelnet::kUndecided) return false;
  line->AskTelnet();
  return line->Telnet() == LineTelnet::kUndecided;
}

bool TelnetDecided(Kit& kit) { return kit.line.PortHandle()->Telnet() != LineTelnet::kUndecided; }

// Silence until now is no: bytes that waited on the decision come as typed.
void EndTelnetQuestion(Kit& kit) {
  if (LineStream* line = kit.line.PortHandle()) line->EndTelnetQuestion();
}

// With the character set fixed the question has no probe to ride on: it
// waits as long as the probe would, or until the caller's program answers.
void AskTelnetAlone(Kit& kit) {
  if (!AskTelnet(kit)) return;
  kit.line.Send(CharsetProbe::kErase);
  std::string typed;
  ReadUntil(kit, kit.clock.Ticks(), ProbeWaitTicks(kit.line.PortHandle()->ReadSettings().speed),
            [&] { return TelnetDecided(kit); }, [&](uint8_t byte) { typed += static_cast<char>(byte); });
  EndTelnetQuestion(kit);
  kit.caller_text.KeepTyped(typed);
}

}  // namespace

std::string ChooseCallerCharset(Kit& kit, const char* setting) {
  if (kit.caller.LocalMode) return "Caller's character set: none in local mode.";
  if (const auto fixed = FixedCharset(setting)) {
    kit.caller_text.SetCharset(*fixed);
    AskTelnetAlone(kit);
    return "Caller's character set: " + std::string(Name(*fixed)) + " (KYDOOR_CHARSET).";
  }
  const LineStream* line = kit.line.PortHandle();
  const uint32_t wait = ProbeWaitTicks(line != nullptr ? line->ReadSettings().speed : 0);
  const uint32_t start = kit.clock.Ticks();
  CharsetProbe probe;
  const bool asked = AskTelnet(kit);
  kit.line.Send(CharsetProbe::kRequest);
  ReadUntil(kit, start, wait, [&] { return probe.Done(); }, [&](uint8_t byte) { probe.Feed(byte); });
  if (asked && !TelnetDecided(kit)) {
    EndTelnetQuestion(kit);
    // What waited on the decision is read at once: the answers may be among it.
    for (size_t read = 0; read < kReadSlice && !probe.Done() && kit.line.CharReady(); ++read) {
      probe.Feed(kit.line.ReceiveChar());
    }
  }
  kit.line.Send(CharsetProbe::kErase);
  kit.caller_text.SetCharset(probe.Verdict());
  kit.caller_text.KeepTyped(probe.TakeTyped(!kit.line.CharReady()));
  if (!probe.Done()) kit.caller_text.AwaitLateAnswers(probe, kit.clock.Ticks());
  return "Caller's character set: " + std::string(Name(probe.Verdict())) +
         (probe.Done() ? " (the terminal's answer)." : " (no answer from the terminal).");
}

}  // namespace ky
