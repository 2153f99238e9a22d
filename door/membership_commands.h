#pragma once
// The menu commands that change the registry for the caller: J joins a
// game, N sets the alias of the caller's empire, A switches computer play
// of missed turns; P and R have no function. A caller whose name is one the
// registry reserves (IsReservedName) plays nothing and cannot join.
#include "door/door.h"

namespace ky {

void JoinGame(Door& door);
void EditAlias(Door& door);
void SwitchComputerPlay(Door& door);
// P and R: the screen is cleared, nothing else happens.
void NoFunction(Door& door);

}  // namespace ky
