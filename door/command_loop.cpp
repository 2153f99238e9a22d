#include "door/command_loop.h"

#include <string>

#include "door/archive_dir.h"
#include "door/caller_lines.h"
#include "door/listing_commands.h"
#include "door/membership_commands.h"
#include "door/menu.h"
#include "door/shared_screens.h"
#include "door/turn_file_commands.h"
#include "doorkit/input.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"
#include "registry/registry_files.h"

namespace ky {

namespace {

constexpr size_t kCommandLength = 6;
constexpr int kQuitPauseMs = 50;

void Dispatch(Door& door, MenuCommand command) {
  switch (command) {
    case MenuCommand::kQuit: door.call.quit = true; break;
    case MenuCommand::kList: ListGames(door); break;
    case MenuCommand::kUpload: UploadTurnFile(door); break;
    case MenuCommand::kScores: ShowScoreLog(door); break;
    case MenuCommand::kErrorLog: ShowErrorLog(door); break;
    case MenuCommand::kNoFunction: NoFunction(door); break;
    case MenuCommand::kExpertMode: door.call.expert_mode = !door.call.expert_mode; break;
    case MenuCommand::kHelp: ShowGameHelp(door.kit); break;
    case MenuCommand::kAlias: EditAlias(door); break;
    case MenuCommand::kComputerPlay: SwitchComputerPlay(door); break;
    case MenuCommand::kJoin: JoinGame(door); break;
    case MenuCommand::kCredits: ShowCredits(door.kit); break;
    case MenuCommand::kDownload: DownloadResultFile(door); break;
    case MenuCommand::kArchive: DownloadArchive(door); break;
    case MenuCommand::kInvalid: SendLine(door.kit, kInvalidCommand); break;
  }
}

}  // namespace

void WelcomeAndScan(Door& door) {
  Kit& kit = door.kit;
  SendLine(kit, " ");
  SendLine(kit, kWelcomeLine);
  SendNewLine(kit);
  SendLine(kit, SearchingLine());
  SendNewLine(kit);

  door.call.current_game = 1;
  bool found = false;
  for (int16_t game = 1; game <= kGameCount; ++game) {
    GameRecords records = EnsureAndReadGame(game, [&kit] {
      SendLine(kit, kUserFileCreationLine);
      SendNewLine(kit);
    });
    door.call.names = std::move(records.names);
    door.call.options = std::move(records.options);
    const int16_t empire = FindEmpire(door.call.names, kit.caller.CallerName);
    if (empire < 1 || empire > kEmpireCount) continue;
    door.SlotIn(game) = empire;
    door.call.current_game = game;
    found = true;
    SendLine(kit, YouControlLine(empire, game));
    BlankLine(kit);
  }

  if (found) {
    BlankLine(kit);
    SendText(kit, kFoundPressKey);
    SendText(kit, "\x1b[8m   \x1b[2D");
  } else {
    SendLine(kit, NotInAnyGameLine());
    SendNewLine(kit);
    SendText(kit, kNotFoundPressKey);
    SendText(kit, "\x1b[8m \x1b[1D");
  }
  WaitKey(kit);
  SendLine(kit, "\x1b[0m");
  ClearScreen(kit);
}

void MenuRound(Door& door) {
  Kit& kit = door.kit;
  BlankLine(kit);
  if (!door.call.expert_mode) Send(kit, MenuBox());
  SendText(kit, kMenuPrompt);
  std::string command = " ";
  kit.activity = "menu";
  InputLine(kit, command, kCommandLength);
  kit.activity = "command " + command;
  BlankLine(kit);
  Dispatch(door, CommandFor(command));
}

void CommandLoop(Door& door) {
  Kit& kit = door.kit;
  ClearScreen(kit);
  ShowIntroScreen(kit);
  DrawStatusLine(kit);
  SendText(kit, "\x1b[8m \x1b[1D");
  kit.screen.SetCursorVisible(false);
  WaitKey(kit);
  SendText(kit, "\x1b[0m");
  kit.screen.SetCursorVisible(true);
  ClearScreen(kit);
  door.call.archive_dir = ReadArchiveDir();
  WelcomeAndScan(door);

  while (!door.call.quit) MenuRound(door);

  ClearScreen(kit);
  BlankLine(kit);
  SendLine(kit, "");
  SendLine(kit, "");
  if (kit.delay) kit.delay(kQuitPauseMs);
}

}  // namespace ky
