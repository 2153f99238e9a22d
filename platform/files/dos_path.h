#pragma once
// DOS-style names on Linux: "GAME1\PLAYER1.RST" names the same file as
// "game1/player1.rst" when only the latter exists.
#include <string>
#include <string_view>

namespace ky {

// Turns '\' separators into '/'.
std::string WithSlashes(std::string_view name);

// The Linux path of a DOS-style name. Each component is tried as spelled,
// then matched without regard to letter case in its directory; from the first
// component that matches nothing, the rest keep their spelling, so a file
// that is about to be created gets the program's own name.
std::string LocatePath(std::string_view name);

}  // namespace ky
