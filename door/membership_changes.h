#pragma once
// The registry changes of the membership commands. Each is applied to the
// record as it is on disk at the moment of writing, under the file's
// exclusive lock, so that door nodes sharing the registry never undo each
// other's changes.
#include <string_view>

namespace ky {

enum class JoinOutcome { kJoined, kTaken };

// Writes the caller's name, cut to 30 characters, into entry `empire` of
// the game's player-name file when that entry is still "NO PLAYER YET";
// kTaken (nothing written) when another node or tool got there first.
JoinOutcome JoinEmpire(int game, int empire, std::string_view caller_name);

// The alias of the empire in the game's player-option file.
void SetAlias(int game, int empire, std::string_view alias);

// The empire's switch for computer play of missed turns: 1 on, 0 off.
void SetComputerPlay(int game, int empire, bool on);

// True when the answer starts with "y" or "Y".
bool AnsweredYes(std::string_view answer);

}  // namespace ky
