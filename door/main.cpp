// KYDOOR: the Kyran Stars game door. Started by the board for one caller
// with the drop file's options; shows the game menu until the caller quits.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "door/command_loop.h"
#include "door/door.h"
#include "door/door_texts.h"
#include "door/local_log.h"
#include "door/registry_wait.h"
#include "door/usage.h"
#include "doorkit/charset_choice.h"
#include "doorkit/door_exit.h"
#include "doorkit/door_init.h"
#include "doorkit/door_log.h"
#include "doorkit/kit.h"
#include "doorkit/monitor_kit.h"
#include "doorkit/status_layout.h"
#include "doorkit/telnet_choice.h"
#include "doorkit/terminal_kit.h"
#include "platform/console/terminal_keyboard.h"
#include "platform/console/terminal_renderer.h"
#include "monitor/monitor_keyboard.h"
#include "monitor/monitor_server.h"
#include "platform/line/hangup_signal.h"
#include "platform/process/runtime_error.h"
#include "platform/text/text_helpers.h"

namespace {

constexpr size_t kStatusNameLength = 25;
// Rows 24 and 25 belong to the status line.
constexpr int kMainWindowBottom = 23;

// What the start-up finds before the door writes anything anywhere: the
// caller record with the caller's place, or the problem to report.
struct StartUp {
  ky::CallerInfo caller;
  std::optional<ky::StartupError> error;
};

StartUp ReadStartUp(const std::vector<std::string>& parameters) {
  StartUp start;
  start.error = ky::DoorInit(parameters, start.caller, ky::DefaultClock());
  return start;
}

// The game a monitor's list shows: the one the caller last chose, and the
// caller's empire in it.
std::string GameText(ky::Door& door) {
  const int game = door.call.current_game;
  if (game < 1 || game > ky::kGameCount) return "";
  std::string text = "game " + std::to_string(game);
  if (door.PlaysIn(game)) text += ", empire " + std::to_string(door.SlotIn(game));
  return text;
}

// The door's own lines, printed after the terminal is given back.
struct KeptLines {
  // A terminal that takes nothing for this long is not read.
  static constexpr int kPatienceMs = 500;
  std::string text;
  bool print = false;
  ~KeptLines() {
    // Best effort: a closed or full standard output has nobody to tell, and must not stop the program.
    if (print) ky::WriteKeptLines(STDOUT_FILENO, text, kPatienceMs);
  }
};

// Takes the start-up's caller record (or reports its problem). False when
// nobody could type: local mode with no terminal.
bool TakeCaller(const StartUp& start, bool has_terminal, ky::Kit& kit, ky::LocalLog& local) {
  local.WriteLine("Starting up...");
  local.WriteLine("Declaring variables.");
  kit.screen.SetWindow(1, 1, ky::ScreenModel::kColumns, ky::ScreenModel::kRows);
  kit.screen.ClearWindow();
  local.WriteLine("Reinitializing CRT");
  if (start.error) ky::ReportStartupError(*start.error, local, kit.clock);
  kit.caller = start.caller;
  local.WriteLine(" Processed BBS Drop file. ");
  if (kit.caller.LocalMode && !has_terminal) {
    constexpr const char* kNoTerminal = "Local mode needs the sysop's terminal: nobody could type here.";
    local.WriteLine(kNoTerminal);
    // The standard streams are the board's: nothing else reaches its log.
    if (kit.caller.Place.standard_streams_taken) std::fprintf(stderr, "%s\n", kNoTerminal);
    return false;
  }
  return true;
}

// Opens the caller's line in the character set the caller's terminal
// speaks, found out together with whether the line speaks telnet; returns
// what the line speaks ("telnet on (...)"), empty in local mode.
std::string OpenCallersLine(ky::Kit& kit, ky::ModemLine& line, ky::LocalLog& local) {
  // From here a hang-up (SIGHUP, SIGTERM) reads as carrier loss, so the
  // door ends on its own road; a local door keeps the signals' default end.
  if (!kit.caller.LocalMode) ky::CatchHangupSignals();
  line.CommOpen(kit.caller, local);
  local.WriteLine(ky::ChooseCallerCharset(kit, std::getenv("KYDOOR_CHARSET")));
  const ky::LineStream* stream = line.PortHandle();
  const std::string telnet = ky::TelnetText(ky::ParseTelnetSetting(std::getenv("KYDOOR_TELNET")), kit.caller,
                                            stream != nullptr ? stream->Telnet() : ky::LineTelnet::kNone);
  if (!telnet.empty()) local.WriteLine("Caller's line: " + telnet + ".");
  local.WriteLine("Initialed Communication Handler.");
  return telnet;
}

// Serves the screen to monitors under the node number the status line
// shows (a second live node of that number is served under its process id),
// from before the caller's line opens, so that every wait after is served.
// Says on the local lines what went wrong and keeps it in `troubles` for the
// door log. Returns the name the door log knows the node by.
std::string ServeMonitor(ky::MonitorServer& monitor, ky::Door& door, ky::LocalLog& local,
                         std::vector<std::string>& troubles) {
  const std::string node = ky::NodeText(door.kit.caller);
  if (const std::string problem = monitor.Open(node); !problem.empty()) {
    troubles.push_back("No sysop's monitor: " + problem);
  }
  for (const std::string& warning : monitor.Warnings()) troubles.push_back("Sysop's monitor: " + warning);
  for (const std::string& trouble : troubles) local.WriteLine(trouble);
  monitor.SetInfo([&door] {
    ky::NodeInfo info = ky::KitNodeInfo(door.kit);
    info.game = GameText(door);
    return info;
  });
  return monitor.Serving() ? monitor.Name() : node;
}

// The status line's values and the main window above it.
void OpenMainWindow(ky::Kit& kit, ky::LocalLog& local) {
  kit.values.BoardName = std::string(ky::kBoardName);
  kit.values.StatusName = ky::ShownText(kit.caller.CallerName.substr(0, kStatusNameLength));
  local.WriteLine("Initialed Variables.");
  kit.screen.SetWindow(1, 1, ky::ScreenModel::kColumns, kMainWindowBottom);
  local.WriteLine("Opened main window.");
  kit.values.SysopKeys = true;
}

// The menu until the caller quits, then the line given back.
int PlayUntilTheCallerQuits(ky::Door& door, ky::ModemLine& line, ky::LocalLog& local) {
  local.WriteLine("Entering main game loop.");
  try {
    ky::CommandLoop(door);
  } catch (const ky::RuntimeError& error) {
    ky::LogEvent(door.kit, "end: " + ky::RuntimeErrorLine(error));
    throw;
  }
  ky::LogEvent(door.kit, "end: the caller quit");
  local.WriteLine("Finished Game loop.  Entering End com procedure");
  line.CommClose();
  local.WriteLine("Successfully ended communications handler, reloading BBS up");
  return 0;
}

int RunKyDoor(const StartUp& start) {
  using namespace ky;
  Clock& clock = DefaultClock();
  // Declared before the terminal so that its lines come last at every end.
  KeptLines kept;
  ScreenModel screen;
  const CallerPlace& place = start.caller.Place;
  TerminalRenderer terminal(screen, LocalTerminal(place.standard_streams_taken));
  kept.print = terminal.Active();
  TerminalKeyboard keyboard(terminal);
  // The sysop's monitor: the same screen, and keys that act as the local ones.
  MonitorServer monitor(screen, clock);
  MonitorKeyboard keys(keyboard, monitor);
  ModemLine line(OpenDeviceLayer, clock);
  Kit kit(clock, line, screen, keys);
  AttachTerminal(kit, terminal);
  AttachMonitor(kit, monitor);
  LocalLog local(kit.local, LocalLinesCopy(place, terminal.Active()), &kept.text);
  kit.sysop_lines = &local;
  RegistryWait registry_wait(kit);
  // Whatever ends the run, the sysop's terminal shows the last of it.
  struct FinalRefresh {
    TerminalRenderer& terminal;
    ~FinalRefresh() { terminal.Refresh(); }
  } final_refresh{terminal};
  Door door{kit, {}};

  if (!TakeCaller(start, terminal.Active(), kit, local)) return 1;
  std::vector<std::string> monitor_troubles;
  const std::string node = ServeMonitor(monitor, door, local, monitor_troubles);
  const std::string telnet = OpenCallersLine(kit, line, local);
  DoorLog log(clock, node);
  if (!log.Problem().empty()) local.WriteLine("No door log: " + log.Problem());
  kit.log_event = [&log](const std::string& event) { log.Event(event); };
  LogEvent(kit, "start: caller \"" + kit.caller.CallerName + "\" on " + kit.caller.Place.name +
                    (telnet.empty() ? "" : ", " + telnet));
  for (const std::string& trouble : monitor_troubles) LogEvent(kit, trouble);
  OpenMainWindow(kit, local);
  return PlayUntilTheCallerQuits(door, line, local);
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = ky::AnswerInfoRequest(argc, argv, ky::kKydoorInfo)) return *answered;
  const StartUp start = ReadStartUp(std::vector<std::string>(argv + 1, argv + argc));
  // A run-time error is the sysop's business: never sent down the caller's line.
  return ky::RunDoor([&start] { return RunKyDoor(start); }, ky::RuntimeErrorStream(start.caller.Place));
}
