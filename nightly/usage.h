#pragma once
// What `nitejob --help` and `nitejob --version` print.
#include "platform/process/program_info.h"

namespace ky {

inline constexpr ProgramInfo kNitejobInfo{
    "nitejob",
    "Usage: nitejob [X [Y]]\n"
    "The nightly run of the Kyran Stars games. Start it in the game's working\n"
    "directory (PUSER and BUSER files, GAME1 to GAME5) from the nightly event.\n"
    "  X  players a game needs before it runs, 1 to 11 (default 9)\n"
    "  Y  missed turns in a row before the computer takes an empire over (default 5)\n"
    "Runs ./cplayer.exe GAMEn /LIST and ./host.exe GAMEn for every game that runs,\n"
    "each for at most NITEJOB_TIME_LIMIT (seconds, or minutes with m; default 60m).\n"
    "See nitejob(1).\n"};

}  // namespace ky
