#pragma once
// One night of NITEJOB over games 1 to 5 in the working directory.
#include <functional>
#include <string_view>

#include "nightly/arguments.h"
#include "platform/process/program_runner.h"

namespace ky {

// Receives each console line without its line end.
using ConsoleLine = std::function<void(std::string_view)>;

// Writes the banner, then for each game: makes sure its registry files
// exist, holds them locked, plays the night when it has enough players
// (cplayer.exe, then host.exe; one that did not start or failed is named
// with the reason, and the night goes on) and writes both records back. A
// registry failure throws RuntimeError before that game's records are written.
void RunNightly(const NightlyArguments& arguments, ProgramRunner& runner, const ConsoleLine& console);

}  // namespace ky
