#pragma once
// The screens several commands share, sent over the kit.
#include "door/door.h"

namespace ky {

// The empire table of the game whose records the door read last.
void ShowEmpireTable(Door& door);
// Two pages of game help, each ended by a key.
void ShowGameHelp(Kit& kit);
// The credits, ended by Enter (what the caller types there is ignored).
void ShowCredits(Kit& kit);
// The opening screen, ready for its key.
void ShowIntroScreen(Kit& kit);

// The line naming the caller's faction: "You control <faction> in Game n.".
std::string YouControlLine(int empire, int game);

}  // namespace ky
