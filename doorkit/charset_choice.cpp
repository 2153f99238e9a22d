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

std::string ChooseCallerCharset(Kit& kit, const char* setting) {
  if (kit.caller.LocalMode) return "Caller's character set: none in local mode.";
  if (const auto fixed = FixedCharset(setting)) {
    kit.caller_text.SetCharset(*fixed);
    return "Caller's character set: " + std::string(Name(*fixed)) + " (KYDOOR_CHARSET).";
  }
  const LineStream* line = kit.line.PortHandle();
  const uint32_t wait = ProbeWaitTicks(line != nullptr ? line->ReadSettings().speed : 0);
  const uint32_t start = kit.clock.Ticks();
  const auto waited = [&] { return kit.clock.Ticks() - start; };
  CharsetProbe probe;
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
  kit.line.Send(CharsetProbe::kErase);
  kit.caller_text.SetCharset(probe.Verdict());
  kit.caller_text.KeepTyped(probe.TakeTyped(!kit.line.CharReady()));
  if (!probe.Done()) kit.caller_text.AwaitLateAnswers(probe, kit.clock.Ticks());
  return "Caller's character set: " + std::string(Name(probe.Verdict())) +
         (probe.Done() ? " (the terminal's answer)." : " (no answer from the terminal).");
}

}  // namespace ky
