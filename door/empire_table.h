#pragma once
// The eleven-row table of a game's empires, their factions and who plays
// them, as the join and list commands show it.
#include <string>
#include <string_view>

#include "door/screen_text.h"
#include "registry/records.h"

namespace ky {

// The row of empire m (1..11) showing `player`: the number lined up on the
// right (two blanks before 10 and 11), the faction padded to 18 columns.
std::string EmpireRow(int empire, std::string_view player);

// Header, eleven rows with DisplayName of each empire (shown safely, see
// text_helpers.h) and the closing line.
ScreenText EmpireTable(const PlayerNameRecord& names, const PlayerOptionRecord& options, bool alias_off);

}  // namespace ky
