#pragma once
// Names of the per-game files, DOS-style and relative to the working
// directory (n the game 1..5, m the empire 1..11), and the presence test.
#include <string>
#include <string_view>

namespace ky {

std::string PlayerNameFileName(int game);    // "PUSER1.DAT"
std::string PlayerOptionFileName(int game);  // "BUSER1.DAT"
std::string GameDirName(int game);           // "GAME1"
std::string TurnFileName(int game, int empire);    // "GAME1\PLAYER11.TRN"
std::string ResultFileName(int game, int empire);  // "GAME1\PLAYER11.RST"
std::string ScoreLogName(int game);          // "GAME1\SCORE.LOG"
std::string ErrorLogName(int game);          // "GAME1\ERROROLD.LOG"

// True when the name is that of an existing file that is not a directory;
// an empty name or any failure to look at the file gives false.
bool FileExists(std::string_view name);

}  // namespace ky
