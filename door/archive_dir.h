#pragma once
// "KSPATH.CFG": the sysop's one-line file naming the directory of the game
// archive, put directly in front of the archive's name (so it ends with a
// backslash or a slash).
#include <string>
#include <string_view>

namespace ky {

inline constexpr std::string_view kArchiveDirFile = "KSPATH.CFG";

// The first line of the file, at most 255 characters, trailing blanks and
// control characters removed; empty when the file is missing or cannot be
// opened. A read error after the file was opened is fatal (RuntimeError).
std::string ReadArchiveDir(std::string_view name = kArchiveDirFile);

}  // namespace ky
