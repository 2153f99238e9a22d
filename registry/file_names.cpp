#include "registry/file_names.h"

#include <sys/stat.h>

#include "platform/files/dos_path.h"

namespace ky {

std::string PlayerNameFileName(int game) { return "PUSER" + std::to_string(game) + ".DAT"; }
std::string PlayerOptionFileName(int game) { return "BUSER" + std::to_string(game) + ".DAT"; }
std::string GameDirName(int game) { return "GAME" + std::to_string(game); }

std::string TurnFileName(int game, int empire) {
  return GameDirName(game) + "\\PLAYER" + std::to_string(empire) + ".TRN";
}

std::string ResultFileName(int game, int empire) {
  return GameDirName(game) + "\\PLAYER" + std::to_string(empire) + ".RST";
}

std::string ScoreLogName(int game) { return GameDirName(game) + "\\SCORE.LOG"; }
std::string ErrorLogName(int game) { return GameDirName(game) + "\\ERROROLD.LOG"; }

bool FileExists(std::string_view name) {
  if (name.empty()) return false;
  struct stat st{};
  if (stat(LocatePath(name).c_str(), &st) != 0) return false;
  return !S_ISDIR(st.st_mode);
}

}  // namespace ky
