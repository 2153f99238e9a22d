#include "door/turn_file_commands.h"

#include <optional>

#include "door/read_number.h"
#include "doorkit/file_checks.h"
#include "doorkit/input.h"
#include "doorkit/output.h"
#include "doorkit/transfer_file.h"
#include "registry/file_names.h"

namespace ky {

namespace {

constexpr size_t kContinueLength = 9;

// The game prompt of D and U; the game when the caller plays in it.
std::optional<int16_t> AskGame(Door& door, const char* question) {
  Kit& kit = door.kit;
  ClearScreen(kit);
  BlankLine(kit);
  SendLine(kit, question);
  SendText(kit, "  - ");
  const int16_t game = ReadGameNumber(kit);
  door.call.current_game = game;
  if (game < 1 || game > kGameCount || !door.PlaysIn(game)) {
    Notice(kit, " You are not currently active in that game.");
    return std::nullopt;
  }
  return game;
}

void NoResultFileYet(Kit& kit) {
  BlankLine(kit);
  SendLine(kit, "  Your .RST file does not exist.  Your game needs more players still.");
  SendLine(kit, "Use the \"L\" command to check how many players your game currently has");
  SendLine(kit, "Ask your sysop how many players he has it set that it has to reach ");
  SendLine(kit, "before the game starts.  Once that particular number of players is");
  SendLine(kit, "reached, the game will start the next day after.");
  BlankLine(kit);
  SendLine(kit, "  So it could be you have enough players, but the needed number was");
  SendLine(kit, "just reached today, so the game would then start tommorow.");
  BlankLine(kit);
}

}  // namespace

void DownloadResultFile(Door& door) {
  const auto game = AskGame(door, "Which game number do you wish to download a RST file from? ");
  if (!game) return;
  Kit& kit = door.kit;
  const int16_t empire = door.SlotIn(*game);
  const std::string path = ResultFileName(*game, empire);
  // Only read: a result file without write permission is sent all the same.
  if (!CanReadFile(path)) {
    NoResultFileYet(kit);
    return;
  }
  ClearScreen(kit);
  SendLine(kit, "  ");
  SendLine(kit, "Get ready to receive your PLAYER" + std::to_string(empire) + ".RST file via Z-Modem.");
  TransferFile(kit, false, path);
  BlankLine(kit);
}

void UploadTurnFile(Door& door) {
  const auto game = AskGame(door, "Which game number do you wish to upload your TRN file to? ");
  if (!game) return;
  Kit& kit = door.kit;
  const int16_t empire = door.SlotIn(*game);
  ClearScreen(kit);
  SendLine(kit, "  ");
  SendLine(kit, "Start sending PLAYER" + std::to_string(empire) + ".TRN file now via Z-Modem.");
  SendLine(kit, "After the transfer is over, you may have to hit ENTER once or twice");
  SendLine(kit, "to get back to the menu. ");
  TransferFile(kit, true, TurnFileName(*game, empire));
  BlankLine(kit);
  SendLine(kit, " Press RETURN to Continue....");
  SendText(kit, std::string(27, ' '));
  SendText(kit, "\x1b[8m          \x1b[10D");
  std::string ignored;
  InputLine(kit, ignored, kContinueLength);
  SendLine(kit, "\x1b[0m $WHITE$");
  BlankLine(kit);
}

void DownloadArchive(Door& door) {
  Kit& kit = door.kit;
  ClearScreen(kit);
  SendLine(kit, "  ");
  SendLine(kit, " Get ready to receive the KS300.ZIP file via Z-Modem.");
  TransferFile(kit, false, door.call.archive_dir + "KS300.ZIP");
  BlankLine(kit);
}

}  // namespace ky
