#include "door/turn_file_commands.h"

#include <optional>

#include "door/caller_lines.h"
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
std::optional<int16_t> AskGame(Door& door, std::string_view question) {
  Kit& kit = door.kit;
  ClearScreen(kit);
  BlankLine(kit);
  SendLine(kit, question);
  SendText(kit, kGamePromptDash);
  const int16_t game = ReadGameNumber(kit);
  door.call.current_game = game;
  if (game < 1 || game > kGameCount || !door.PlaysIn(game)) {
    Notice(kit, kNotActiveInThatGame);
    return std::nullopt;
  }
  return game;
}

}  // namespace

void DownloadResultFile(Door& door) {
  const auto game = AskGame(door, kDownloadQuestion);
  if (!game) return;
  Kit& kit = door.kit;
  const int16_t empire = door.SlotIn(*game);
  const std::string path = ResultFileName(*game, empire);
  // Only read: a result file without write permission is sent all the same.
  if (!CanReadFile(path)) {
    Send(kit, NoResultFileYet());
    return;
  }
  ClearScreen(kit);
  SendLine(kit, "  ");
  SendLine(kit, ResultFileComing(empire));
  TransferFile(kit, false, path);
  BlankLine(kit);
}

void UploadTurnFile(Door& door) {
  const auto game = AskGame(door, kUploadQuestion);
  if (!game) return;
  Kit& kit = door.kit;
  const int16_t empire = door.SlotIn(*game);
  ClearScreen(kit);
  SendLine(kit, "  ");
  Send(kit, TurnFileWanted(empire));
  TransferFile(kit, true, TurnFileName(*game, empire));
  BlankLine(kit);
  SendLine(kit, kPressReturn);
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
  SendLine(kit, kArchiveComing);
  TransferFile(kit, false, door.call.archive_dir + "KS300.ZIP");
  BlankLine(kit);
}

}  // namespace ky
