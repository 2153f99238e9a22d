// The door's output operations on typical menu lines, in remote mode over
// the in-memory line and the local ANSI interpreter:
// - SendLine of lines with colour and information macros, against the same
//   lines already expanded (no "$" or "@": no table pass at all);
// - ExpandMacros alone on those lines, against copying them.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "doorkit/kit.h"
#include "doorkit/macros.h"
#include "doorkit/output.h"
#include "fakes/memory_port.h"

namespace {

class NoKeyboard final : public ky::Keyboard {
 public:
  bool KeyPressed() override { return false; }
  uint8_t ReadKey() override { return 0; }
  int WaitDescriptor() const override { return -1; }
};

std::vector<std::string> MenuLines() {
  return {
      "$WHITE$Welcome to @BOARDNAME@, $YELLOW$@USER@$WHITE$!",
      "$CYAN$J$DCYAN$) Join a game and choose your empire",
      "$CYAN$D$DCYAN$) Download the result of the last turn",
      "$CYAN$U$DCYAN$) Upload the orders for the next turn",
      "$RED$You have @TIMELEFT@ minutes left.$GRAY$",
      "$GREEN$Command (? for help): $WHITE$",
  };
}

template <typename Body>
double Seconds(Body body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  constexpr int kRounds = 50000;
  ky::SystemClock clock;
  ky::MemoryPort port;
  ky::ModemLine line(port, clock);
  ky::ScreenModel screen;
  NoKeyboard keyboard;
  ky::Kit kit(clock, line, screen, keyboard);
  kit.caller.LocalMode = false;
  kit.caller.CallerName = "Jo Caller";
  kit.caller.TimeLimit = 60;
  kit.values.BoardName = "Kyran Board";
  line.CommOpen(kit.caller, kit.local);

  const std::vector<std::string> lines = MenuLines();
  std::vector<std::string> expanded = lines;
  for (std::string& text : expanded) ky::ExpandMacros(kit, text, ky::kMaxTextLength);

  auto send_all = [&](const std::vector<std::string>& texts) {
    for (int round = 0; round < kRounds; ++round) {
      for (const std::string& text : texts) ky::SendLine(kit, text);
      port.ClearSent();
    }
  };
  const double total = static_cast<double>(kRounds) * lines.size();
  const double with_macros = Seconds([&] { send_all(lines); });
  const double plain = Seconds([&] { send_all(expanded); });
  std::printf("SendLine with macros:   %10.0f lines/s\n", total / with_macros);
  std::printf("SendLine plain text:    %10.0f lines/s\n", total / plain);
  std::printf("ratio macros/plain:     %10.2f x the time\n", with_macros / plain);

  size_t sink = 0;
  const double expand = Seconds([&] {
    for (int round = 0; round < kRounds; ++round) {
      for (const std::string& text : lines) {
        std::string copy = text;
        ky::ExpandMacros(copy, ky::kMaxTextLength, {"Kyran Board", "Jo Caller", 42});
        sink += copy.size();
      }
    }
  });
  const double copy = Seconds([&] {
    for (int round = 0; round < kRounds; ++round) {
      for (const std::string& text : lines) {
        std::string duplicate = text;
        sink += duplicate.size();
      }
    }
  });
  std::printf("ExpandMacros:           %10.0f lines/s\n", total / expand);
  std::printf("copy only:              %10.0f lines/s\n", total / copy);
  std::printf("ratio expand/copy:      %10.2f x the time (checksum %zu)\n", expand / copy, sink);
  return 0;
}
