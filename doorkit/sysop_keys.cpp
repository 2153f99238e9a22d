#include "doorkit/sysop_keys.h"

#include "doorkit/caller_watch.h"
#include "doorkit/door_exit.h"
#include "doorkit/line_editor.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"

namespace ky {

namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kDelete = 127;
constexpr int kKickPauseMs = 100;

// The scan code after a 0 from the keyboard; both come together, so a
// missing one reads as 0, a key without effect.
uint8_t ReadScanCode(Kit& kit) { return kit.keyboard.KeyPressed() ? kit.keyboard.ReadKey() : 0; }

// Whatever either side types is shown on both screens until the sysop
// presses F10 again. The watch on the caller goes on meanwhile.
void Chat(Kit& kit) {
  const std::string was_doing = kit.activity;
  kit.activity = "chat with the sysop";
  LogEvent(kit, "chat started");
  for (std::string_view line : kChatOpening) SendLine(kit, line);
  for (;;) {
    WaitForInput(kit);
    bool ending = false;
    uint8_t key;
    if (kit.keyboard.KeyPressed()) {
      key = kit.keyboard.ReadKey();
      if (key == 0) {
        // Other extended keys type their scan code: F8 is "B" here.
        key = ReadScanCode(kit);
        ending = key == kScanF10;
      }
    } else {
      key = kit.caller_text.ReadKey();
    }
    RefreshStatusLine(kit);
    if (ending) break;
    if (key == kEnter) {
      SendLine(kit, "");
    } else if (key == kBackspace || key == kEscape || key == kDelete) {
      SendText(kit, kEraseSignal);
    } else if (key >= 32 && key != 255) {
      EchoChar(kit, key);
    } else {
      SendText(kit, kRejectSignal);
    }
  }
  for (std::string_view line : kChatClosing) SendLine(kit, line);
  LogEvent(kit, "chat ended");
  kit.activity = was_doing;
}

[[noreturn]] void Kick(Kit& kit) {
  LogEvent(kit, "end: kicked by the sysop");
  ClearScreen(kit);
  for (std::string_view line : kKickLines) SendLine(kit, line);
  if (kit.refresh) kit.refresh();
  if (kit.delay) kit.delay(kKickPauseMs);
  kit.line.CommClose();
  throw DoorExit{0};
}

}  // namespace

void SysopKey(Kit& kit, uint8_t& key) {
  if (key != 0) return;
  switch (ReadScanCode(kit)) {
    case kScanF10:
      if (kit.caller.LocalMode) {
        SendLine(kit, kNoChatLocally);
        key = 0;
      } else {
        Chat(kit);
        key = ' ';
      }
      return;
    case kScanF8:
      Kick(kit);
    default:
      key = 0;
  }
}

}  // namespace ky
