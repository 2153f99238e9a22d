#include "nightly/nightly_run.h"

#include <string>

#include "nightly/game_night.h"
#include "registry/file_names.h"
#include "registry/registry_files.h"

namespace ky {

namespace {

void WriteBanner(const ConsoleLine& console) {
  console(" ");
  console("   KYRAN STARS NITEJOB FILE ------------");
  console(" ");
  console("Make sure this program is ran nightly in your event/maintenance file.");
  console("Also make sure that the current path is where your PUSER files are. ");
  console("Plus that you have the subdirs GAME1, GAME2, GAME3, GAME4, GAME5 made");
  console("With game files in each from the master.exe program set to 11 players.");
  console("Searching for PUSER.DAT & BUSER.DAT FILES... ");
}

// Runs one program of the game and names any trouble on the console.
void RunProgram(const std::string& n, std::string_view program, const std::string& tail, const TimeLimit& limit,
                ProgramRunner& runner, const ConsoleLine& console) {
  const ProgramOutcome outcome = runner.Run(program, tail);
  const std::string named = "GAME" + n + ": " + std::string(program);
  if (outcome.stop_signal != 0) {
    if (outcome.started) console(named + " was stopped because NITEJOB is ending.");
    return;
  }
  const std::string trouble = ProgramTrouble(outcome, limit.Text());
  if (!trouble.empty()) console(named + " " + trouble + "; the night goes on.");
}

// Says that the night ends before `next_game` ("NITEJOB was ended by signal
// 15 (Terminated): GAME3 to GAME5 wait for the next night.") and returns the signal.
int EndNight(int signal, int next_game, const ConsoleLine& console) {
  std::string line = "NITEJOB was ended by " + SignalText(signal);
  if (next_game < kGameCount) {
    line += ": GAME" + std::to_string(next_game) + " to GAME5 wait for the next night.";
  } else if (next_game == kGameCount) {
    line += ": GAME5 waits for the next night.";
  } else {
    line += ".";
  }
  console(line);
  return signal;
}

void RunGame(int game, const NightlyArguments& arguments, const TimeLimit& limit, ProgramRunner& runner,
             const ConsoleLine& console) {
  HeldGame held(game, [&] {
    console(kUserFileCreationLine);
    console(" ");
  });
  const std::string n = std::to_string(game);
  const std::string x = std::to_string(arguments.start_threshold);
  const int players = CountPlayers(held.records.names);
  if (players >= arguments.start_threshold) {
    console("GAME" + n + " has more than " + x + " players so host will run...");
    console("There BETTER be a GAME" + n + " subdirectory with the game files present.");
    console(" ");
    TurnFiles turn_files{};
    for (int m = 1; m <= kEmpireCount; ++m) turn_files[m - 1] = FileExists(TurnFileName(game, m));
    const std::string list =
        PlayGameNight(held.records.names, held.records.options, turn_files, arguments.inactivity_limit);
    RunProgram(n, "cplayer.exe", " GAME" + n + " /" + list, limit, runner, console);
    RunProgram(n, "host.exe", " GAME" + n + " ", limit, runner, console);
  } else {
    console("GAME" + n + " does not have enough players yet...There are ");
    console(std::to_string(players) + " players, but you need at least " + x + " to play.");
  }
  held.WriteBack();
}

}  // namespace

int RunNightly(const NightlyArguments& arguments, const TimeLimit& limit, ProgramRunner& runner,
               const ConsoleLine& console) {
  if (arguments.threshold_invalid) {
    for (const std::string& line : InvalidThresholdLines()) console(line);
  }
  WriteBanner(console);
  for (int game = 1; game <= kGameCount; ++game) {
    if (runner.StopSignal() != 0) return EndNight(runner.StopSignal(), game, console);
    RunGame(game, arguments, limit, runner, console);
  }
  if (runner.StopSignal() != 0) return EndNight(runner.StopSignal(), kGameCount + 1, console);
  return 0;
}

}  // namespace ky
