/*
 * The program name and the help text kymon prints for --help and --version: the three forms of the
 * command, and the keys that work while watching a node.
 */
#pragma once
// What `kymon --help` and `kymon --version` print.
#include "platform/process/program_info.h"

namespace ky {

inline constexpr ProgramInfo kKymonInfo{
    "kymon",
    "Usage: kymon [-C DIR] [NODE | --log]\n"
    "The sysop's monitor of the door nodes of a board (DIR, or the working directory).\n"
    "  kymon          list the running nodes: caller, game, minutes left, idle time, what the door does\n"
    "  kymon NODE     watch the node's screen and act as its local keyboard:\n"
    "                 F10 chat with the caller, F8 throw the caller out, Ctrl-] detach\n"
    "  kymon --log    print the board's door log (kydoor.log)\n"
    "See kymon(1).\n"};

}  // namespace ky
