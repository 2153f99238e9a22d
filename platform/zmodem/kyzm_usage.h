#pragma once
// What `kyzm --help` and `kyzm --version` print.
#include "platform/process/program_info.h"

namespace ky {

inline constexpr ProgramInfo kKyzmInfo{
    "kyzm",
    "Usage: kyzm send FILE...\n"
    "       kyzm recv PATH\n"
    "Zmodem on standard input and output: send the files, or receive one file\n"
    "and store it at PATH. Exit status 0 when the transfer succeeded; otherwise\n"
    "one line on standard error says why.\n"
    "See kyzm(1).\n"};

}  // namespace ky
