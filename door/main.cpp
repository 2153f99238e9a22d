// KYDOOR: the Kyran Stars game door. Started by the board for one caller
// with the drop file's options; shows the game menu until the caller quits.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/command_loop.h"
#include "door/door.h"
#include "door/door_texts.h"
#include "door/local_log.h"
#include "door/registry_wait.h"
#include "door/shown_text.h"
#include "door/usage.h"
#include "doorkit/charset_choice.h"
#include "doorkit/door_exit.h"
#include "doorkit/door_init.h"
#include "doorkit/door_log.h"
#include "doorkit/kit.h"
#include "doorkit/monitor_kit.h"
#include "doorkit/status_layout.h"
#include "doorkit/terminal_kit.h"
#include "platform/console/terminal_keyboard.h"
#include "platform/console/terminal_renderer.h"
#include "platform/monitor/monitor_keyboard.h"
#include "platform/monitor/monitor_server.h"
#include "platform/process/runtime_error.h"

namespace {

constexpr size_t kStatusNameLength = 25;
// Rows 24 and 25 belong to the status line.
constexpr int kMainWindowBottom = 23;

// The caller's line as the door log names it.
std::string LineName(const ky::CallerInfo& caller) {
  if (caller.LocalMode) return "local";
  if (!caller.UseFossil) return "COM" + std::to_string(caller.ComPort + 1);
  const char* line = std::getenv("KYDOOR_LINE");
  return line != nullptr && *line != '\0' ? line : "standard streams";
}

// The game a monitor's list shows: the one the caller last chose, and the
// caller's empire in it.
std::string GameText(ky::Door& door) {
  const int game = door.call.CurrentGame;
  if (game < 1 || game > ky::kGameCount) return "";
  std::string text = "game " + std::to_string(game);
  if (door.PlaysIn(game)) text += ", empire " + std::to_string(door.SlotIn(game));
  return text;
}

int RunKyDoor(const std::vector<std::string>& parameters) {
  using namespace ky;
  Clock& clock = DefaultClock();
  // The door's own lines, printed after the terminal is given back; declared
  // before the terminal so that this comes last at every end.
  struct KeptLines {
    std::string text;
    bool print = false;
    ~KeptLines() {
      if (!print) return;
      // Best effort: a closed or full standard output has nobody to tell, and must not stop the program.
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
    }
  } kept;
  ScreenModel screen;
  const bool line_on_streams = LineOnStandardStreams(parameters);
  TerminalRenderer terminal(screen, LocalTerminal(line_on_streams));
  kept.print = terminal.Active();
  TerminalKeyboard keyboard(terminal);
  // The sysop's monitor: the same screen, and keys that act as the local ones.
  MonitorServer monitor(screen);
  MonitorKeyboard keys(keyboard, monitor);
  ModemLine line;
  Kit kit(clock, line, screen, keys);
  AttachTerminal(kit, terminal);
  AttachMonitor(kit, monitor);
  LocalLog local(kit.local, terminal.Active() || line_on_streams ? nullptr : stdout, &kept.text);
  kit.sysop_lines = &local;
  RegistryWait registry_wait(kit);
  // Whatever ends the run, the sysop's terminal shows the last of it.
  struct FinalRefresh {
    TerminalRenderer& terminal;
    ~FinalRefresh() { terminal.Refresh(); }
  } final_refresh{terminal};

  local.WriteLine("Starting up...");
  kit.caller.AliasOff = false;
  kit.caller.UseFossil = false;
  kit.caller.SoftwareFlow = false;
  local.WriteLine("Declaring variables.");
  screen.SetWindow(1, 1, ScreenModel::kColumns, ScreenModel::kRows);
  screen.ClearWindow();
  local.WriteLine("Reinitializing CRT");
  Door door{kit, {}};
  DoorInit(parameters, kit.caller, clock, local);
  local.WriteLine(" Processed BBS Drop file. ");
  if (kit.caller.LocalMode && !terminal.Active()) {
    constexpr const char* kNoTerminal = "Local mode needs the sysop's terminal: nobody could type here.";
    local.WriteLine(kNoTerminal);
    // On the standard streams nothing else reaches the board's log.
    if (line_on_streams) std::fprintf(stderr, "%s\n", kNoTerminal);
    return 1;
  }
  line.CommOpen(kit.caller, local);
  local.WriteLine(ChooseCallerCharset(kit, std::getenv("KYDOOR_CHARSET")));
  local.WriteLine("Initialed Communication Handler.");
  // Served under the node number the status line shows; a second live
  // node of that number is served under its process id.
  const std::string node = NodeText(kit.caller);
  if (const std::string problem = monitor.Open(node); !problem.empty()) {
    local.WriteLine("No sysop's monitor: " + problem);
  }
  DoorLog log(clock, monitor.Serving() ? monitor.Name() : node);
  kit.log_event = [&log](const std::string& event) { log.Event(event); };
  LogEvent(kit, "start: caller \"" + kit.caller.CallerName + "\" on " + LineName(kit.caller));
  kit.values.BoardName = std::string(kBoardName);
  kit.values.StatusName = ShownText(kit.caller.CallerName.substr(0, kStatusNameLength));
  local.WriteLine("Initialed Variables.");
  screen.SetWindow(1, 1, ScreenModel::kColumns, kMainWindowBottom);
  local.WriteLine("Opened main window.");
  kit.values.SysopKeys = true;
  local.WriteLine("Entering main game loop.");
  monitor.SetInfo([&kit, &door] {
    NodeInfo info = KitNodeInfo(kit);
    info.game = GameText(door);
    return info;
  });

  try {
    CommandLoop(door);
  } catch (const RuntimeError& error) {
    LogEvent(kit, "end: " + RuntimeErrorLine(error));
    throw;
  }
  LogEvent(kit, "end: the caller quit");

  local.WriteLine("Finished Game loop.  Entering End com procedure");
  line.CommClose();
  local.WriteLine("Successfully ended communications handler, reloading BBS up");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = ky::AnswerInfoRequest(argc, argv, ky::kKydoorInfo)) return *answered;
  const std::vector<std::string> parameters(argv + 1, argv + argc);
  // A run-time error is the sysop's business: never sent down the caller's line.
  std::FILE* errors = ky::LineOnStandardStreams(parameters) ? stderr : stdout;
  return ky::RunDoor([&parameters] { return RunKyDoor(parameters); }, errors);
}
