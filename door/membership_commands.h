#pragma once
// The menu commands that change the registry for the caller: J joins a
// game, N sets the alias of the caller's empire, A switches computer play
// of missed turns; P and R have no function. A caller whose name is one the
// registry reserves (IsReservedName) plays nothing and cannot join.
#include <cstdint>
#include <string_view>

#include "door/door.h"

namespace ky {

// What an answer at the join prompt asks for, by its first character: Q or
// q quits, a digit from 1 to 9 names an empire by the digits of the whole
// answer as typed (kBadNumber outside 1 to 11), anything else is no command.
struct JoinAnswer {
  enum class Kind : uint8_t { kQuit, kNoCommand, kBadNumber, kEmpire };
  Kind kind;
  int16_t empire = 0;  // kEmpire: 1 to 11
};
JoinAnswer InterpretJoinAnswer(std::string_view answer);

void JoinGame(Door& door);
void EditAlias(Door& door);
void SwitchComputerPlay(Door& door);
// P and R: the screen is cleared, nothing else happens.
void NoFunction(Door& door);

}  // namespace ky
