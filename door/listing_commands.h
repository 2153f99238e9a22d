#pragma once
// The menu commands that only show things: L lists the games one by one
// with the caller's file dates and the empire table; S and E show a game's
// score log and error log.
#include "door/door.h"

namespace ky {

void ListGames(Door& door);
void ShowScoreLog(Door& door);
void ShowErrorLog(Door& door);

}  // namespace ky
