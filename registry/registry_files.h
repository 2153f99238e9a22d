#pragma once
// Reading, writing and creating a game's two registry files. Reads take a
// shared lock, changes an exclusive one and are applied to the record as it
// is on disk at that moment. Any failure (missing file, wrong size, access
// denied, disk error) is fatal: a RuntimeError with a DOS error number.
#include <functional>
#include <optional>
#include <string_view>

#include "registry/locked_file.h"
#include "registry/records.h"

namespace ky {

// Announced when a missing player-name file is created; the door expands
// its colour macro, the nightly runner writes it as it stands.
inline constexpr std::string_view kUserFileCreationLine = "\x1b[34m\xfe $CYAN$User file being created............";

PlayerNameRecord ReadPlayerNames(int game);
PlayerOptionRecord ReadPlayerOptions(int game);

// Applies `change` to the record on disk under an exclusive lock and writes
// the result back.
void UpdatePlayerNames(int game, const std::function<void(PlayerNameRecord&)>& change);
void UpdatePlayerOptions(int game, const std::function<void(PlayerOptionRecord&)>& change);

// Creates the player-option file with its default record when FileExists
// says it is missing. True when it was created.
bool EnsurePlayerOptionFile(int game);

// Creates the player-name file with its default record when it is missing,
// calling `announce` first. A file that exists but cannot be opened is fatal
// and never replaced. True when it was created.
bool EnsurePlayerNameFile(int game, const std::function<void()>& announce);

struct GameRecords {
  PlayerNameRecord names;
  PlayerOptionRecord options;
};

// Makes sure both files of the game exist (options first, then names, which
// are announced when created) and reads both records.
GameRecords EnsureAndReadGame(int game, const std::function<void()>& announce);

// A game's records held under exclusive locks from reading to writing back,
// so that no door node changes them in between. The locks go with the object.
class HeldGame {
 public:
  // Ensures both files as EnsureAndReadGame does, locks both (options first)
  // and reads them.
  HeldGame(int game, const std::function<void()>& announce);

  GameRecords records;

  // Writes the options, then the names, back at offset 0.
  void WriteBack() const;

 private:
  std::optional<LockedFile> options_file_;
  std::optional<LockedFile> names_file_;
};

}  // namespace ky
