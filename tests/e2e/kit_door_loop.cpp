// A small door on the kit alone, for the end-to-end tests: the caller on
// COM1 (KYDOOR_COM1 may name the device), the sysop's screen with its status
// line on the terminal it runs in. It reads lines until the caller types Q;
// the sysop keys work while it waits.
#include <string>

#include "doorkit/caller_place.h"
#include "doorkit/door_exit.h"
#include "doorkit/input.h"
#include "doorkit/kit.h"
#include "doorkit/terminal_kit.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"
#include "platform/console/terminal_keyboard.h"
#include "platform/console/terminal_renderer.h"
#include "platform/line/hangup_signal.h"

int main() {
  using namespace ky;
  return RunDoor([] {
    Clock& clock = DefaultClock();
    ScreenModel screen;
    TerminalRenderer terminal(screen, LocalTerminal(false));
    TerminalKeyboard keyboard(terminal);
    ModemLine line(OpenDeviceLayer, clock);
    Kit kit(clock, line, screen, keyboard);
    AttachTerminal(kit, terminal);

    const LocalTime now = clock.Now();
    kit.caller.LocalMode = false;
    kit.caller.ComPort = 0;
    PlaceCaller(kit.caller);
    kit.caller.CallerName = "Test Caller";
    kit.caller.TimeLimit = 60;
    kit.caller.StartHour = static_cast<uint16_t>(now.hour);
    kit.caller.StartMinute = static_cast<uint16_t>(now.minute);
    kit.values.BoardName = "Test Board";
    kit.values.StatusName = kit.caller.CallerName;

    CatchHangupSignals();
    line.CommOpen(kit.caller, kit.local);
    screen.SetWindow(1, 1, 80, 23);
    kit.values.SysopKeys = true;
    DrawStatusLine(kit);
    SendLine(kit, "$GREEN$Kit door loop on @BOARDNAME@: type a line, Q quits.$GRAY$");
    for (;;) {
      SendText(kit, "Command: ");
      std::string typed;
      InputLine(kit, typed, 20);
      SendNewLine(kit);
      if (typed == "Q" || typed == "q") break;
      SendLine(kit, "You typed: " + typed);
    }
    SendLine(kit, "Bye.");
    line.CommClose();
    return 0;
  });
}
