#pragma once
// The rules applied to one game on a night it runs, on records in memory.
#include <array>
#include <string>

#include "registry/records.h"

namespace ky {

// "1".."9" for empires 1..9, "a" for 10, "b" for 11.
char EmpireCode(int empire);

// 11 minus the free ("NO PLAYER YET") and excluded ("NOT IN USE") empires.
int CountPlayers(const PlayerNameRecord& names);

// Which empires have a turn file tonight, index m - 1.
using TurnFiles = std::array<bool, kEmpireCount>;

// For every empire in order: decides whether the computer plays it tonight,
// then keeps its missed-turn count (reset by a turn file, otherwise one more,
// stopping at 255) and hands it to the computer for good once the count
// passes `inactivity_limit`. A negative limit takes nobody over. Returns the
// computer-play list ("38ab"); the records are changed in place.
std::string PlayGameNight(PlayerNameRecord& names, PlayerOptionRecord& options, const TurnFiles& turn_files,
                          int inactivity_limit);

}  // namespace ky
