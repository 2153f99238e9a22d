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

void RunGame(int game, const NightlyArguments& arguments, ProgramRunner& runner, const ConsoleLine& console) {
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
    const auto run = [&](std::string_view program, const std::string& tail) {
      const std::string trouble = ProgramTrouble(runner.Run(program, tail));
      if (!trouble.empty()) console("GAME" + n + ": " + std::string(program) + " " + trouble + "; the night goes on.");
    };
    run("cplayer.exe", " GAME" + n + " /" + list);
    run("host.exe", " GAME" + n + " ");
  } else {
    console("GAME" + n + " does not have enough players yet...There are ");
    console(std::to_string(players) + " players, but you need at least " + x + " to play.");
  }
  held.WriteBack();
}

}  // namespace

void RunNightly(const NightlyArguments& arguments, ProgramRunner& runner, const ConsoleLine& console) {
  if (arguments.threshold_invalid) {
    for (const std::string& line : InvalidThresholdLines()) console(line);
  }
  WriteBanner(console);
  for (int game = 1; game <= kGameCount; ++game) RunGame(game, arguments, runner, console);
}

}  // namespace ky
