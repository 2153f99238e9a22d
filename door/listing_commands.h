#pragma once
// The menu commands that only show things: L lists the games one by one
// with the caller's file dates and the empire table; S and E show a game's
// score log and error log.
#include <cstdint>
#include <optional>
#include <string_view>

#include "door/door.h"

namespace ky {

// The game the list prompt's answer (other than Q) asks for while game
// `shown` is listed: + the next, - the previous, a first character from 1
// to 5 that game; nothing where that leaves 1 to 5 or for any other answer
// (the same game is listed again).
std::optional<int16_t> ListAnswerGame(std::string_view answer, int16_t shown);

void ListGames(Door& door);
void ShowScoreLog(Door& door);
void ShowErrorLog(Door& door);

}  // namespace ky
