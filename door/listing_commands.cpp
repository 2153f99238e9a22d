#include "door/listing_commands.h"

#include <optional>
#include <string>

#include "door/file_stamp.h"
#include "door/fixed_screens.h"
#include "door/read_number.h"
#include "door/shared_screens.h"
#include "doorkit/input.h"
#include "doorkit/output.h"
#include "doorkit/show_text_file.h"
#include "registry/faction_names.h"
#include "registry/file_names.h"
#include "registry/registry_files.h"

namespace ky {

namespace {

constexpr size_t kListAnswerLength = 6;

void ReadGame(Door& door, int16_t game) {
  door.call.current_game = game;
  door.call.names = ReadPlayerNames(game);
  door.call.options = ReadPlayerOptions(game);
}

void ShowListedGame(Door& door) {
  Kit& kit = door.kit;
  const int16_t game = door.call.current_game;
  const bool plays = door.PlaysIn(game);
  const int16_t empire = door.SlotIn(game);
  std::optional<std::string> turn_stamp;
  std::optional<std::string> result_stamp;
  if (plays) {
    turn_stamp = FileStamp(TurnFileName(game, empire));
    result_stamp = FileStamp(ResultFileName(game, empire));
  }
  BlankLine(kit);
  SendLine(kit, "\x1b[40m$WHITE$Game " + std::to_string(game) + " $YELLOW$");
  BlankLine(kit);
  if (result_stamp) {
    SendLine(kit, "Date/Time of your PLAYER" + std::to_string(empire) + ".RST file - " + *result_stamp);
  } else {
    SendLine(kit, plays ? "This game has not started yet... There are no .RST files in dir."
                        : "You have no .RST file to download.");
  }
  if (turn_stamp) {
    SendLine(kit, "Date/Time of TRN file - " + *turn_stamp);
  } else {
    SendLine(kit, plays ? "Your .TRN file has not been uploaded yet." : "You are not a player in this game.");
  }
  BlankLine(kit);
  ShowEmpireTable(door);
}

struct LogView {
  const char* question;
  std::string (*file)(int game);
};

void ShowLog(Door& door, const LogView& view) {
  Kit& kit = door.kit;
  ClearScreen(kit);
  BlankLine(kit);
  SendLine(kit, view.question);
  SendText(kit, "  - ");
  const int16_t game = door.call.current_game = ReadGameNumber(kit);
  if (game < 1 || game > kGameCount) {
    Notice(kit, " That is an invalid game number to pick.");
    return;
  }
  const bool plays = door.PlaysIn(game);
  ClearScreen(kit);
  BlankLine(kit);
  SendLine(kit, plays ? "$BLUE$You are in \x1b[40mGame " + std::to_string(game) + ". "
                      : "$BLUE$This is game number " + std::to_string(game) + ".");
  BlankLine(kit);
  const std::string marker = std::string("\x1b[34m") + box::kSmallSquare;
  if (plays) {
    SendLine(kit, marker + " $CYAN$You control " + std::string(FactionName(door.SlotIn(game))) + "$WHITE$");
  } else {
    SendLine(kit, marker + " $CYAN$You are not active in this game.");
  }
  BlankLine(kit);
  ShowTextFile(kit, view.file(game));
  BlankLine(kit);
  BlankLine(kit);
  WaitForAnyKey(kit);
  SendLine(kit, kEndConcealed);
  BlankLine(kit);
}

}  // namespace

std::optional<int16_t> ListAnswerGame(std::string_view answer, int16_t shown) {
  const char first = answer.empty() ? '\0' : answer.front();
  int game = 0;
  if (first == '+') {
    game = shown + 1;
  } else if (first == '-') {
    game = shown - 1;
  } else if (first >= '0' && first <= '9') {
    game = first - '0';  // the first character alone names the game
  }
  if (game < 1 || game > kGameCount) return std::nullopt;
  return static_cast<int16_t>(game);
}

void ListGames(Door& door) {
  Kit& kit = door.kit;
  ReadGame(door, 1);
  for (;;) {
    ShowListedGame(door);
    const int16_t game = door.call.current_game;
    SendText(kit, "\x1b[0;34m[\x1b[1;36m+\x1b[0;34m] \x1b[1mList next game  \x1b[0;34m[\x1b[1;36m-\x1b[0;34m] \x1b[1mList ");
    SendLine(kit, "previous game  \x1b[0;34m[\x1b[1;36m#\x1b[0;34m] \x1b[1mList game number   "
                  "\x1b[0;34m[\x1b[1;36mQ\x1b[0;34m]\x1b[1muit");
    BlankLine(kit);
    SendText(kit, "\x1b[33m(\x1b[31m@TIMELEFT@ \x1b[33mmin. left) List Command (?/help): ");
    std::string answer;
    InputLine(kit, answer, kListAnswerLength);
    BlankLine(kit);
    const char first = answer.empty() ? '\0' : answer.front();
    if (first == 'Q' || first == 'q') return;
    if (const std::optional<int16_t> next = ListAnswerGame(answer, game)) ReadGame(door, *next);
  }
}

void ShowScoreLog(Door& door) { ShowLog(door, {"Which game do you wish to view the score file of ? ", ScoreLogName}); }

void ShowErrorLog(Door& door) { ShowLog(door, {"Which game do you wish to view the error log of ? ", ErrorLogName}); }

}  // namespace ky
