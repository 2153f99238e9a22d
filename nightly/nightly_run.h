#pragma once
// One night of NITEJOB over games 1 to 5 in the working directory.
#include <functional>
#include <string_view>

#include "nightly/arguments.h"
#include "platform/process/program_runner.h"
#include "platform/process/time_limit.h"

namespace ky {

// Receives each console line without its line end.
using ConsoleLine = std::function<void(std::string_view)>;

// Writes the banner, then for each game: makes sure its registry files
// exist, holds them locked, plays the night when it has enough players
// (cplayer.exe, then host.exe; one that did not start, failed or ran past
// `limit` is named with the reason, and the night goes on) and writes both
// records back. A registry failure throws RuntimeError before that game's
// records are written.
//
// When NITEJOB is asked to stop (the runner's StopSignal), the program
// running is ended, the game's records are written back as after a failed
// program, no other program or game is started, and the night ends with a
// line that says so. Returns that signal, or 0 after all five games.
int RunNightly(const NightlyArguments& arguments, const TimeLimit& limit, ProgramRunner& runner,
               const ConsoleLine& console);

}  // namespace ky
