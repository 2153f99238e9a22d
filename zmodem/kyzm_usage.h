/*
 * Defines the program name and usage text that kyzm prints for its help and version options.
 */
#pragma once
// What `kyzm --help` and `kyzm --version` print.
#include "platform/process/program_info.h"

namespace ky {

// Built from two string literals at compile time, so it needs no construction at startup.
inline constexpr ProgramInfo kKyzmInfo{
    "kyzm",
    "Usage: kyzm [--telnet] [--escape-all] send FILE...\n"
    "       kyzm [--telnet] [--escape-all] recv PATH\n"
    "Zmodem on standard input and output: send the files, or receive one file\n"
    "and store it at PATH. With --telnet the streams are a telnet connection.\n"
    "With --escape-all every control character, DEL and 255 go out escaped and\n"
    "no LF goes out, for relays that change them.\n"
    "Exit status 0 when the transfer succeeded; otherwise one line on standard\n"
    "error says why.\n"
    "See kyzm(1).\n"};

}  // namespace ky
