#include "door/listing_commands.h"

#include <optional>
#include <string>

#include "door/caller_lines.h"
#include "door/file_stamp.h"
#include "door/fixed_screens.h"
#include "door/read_number.h"
#include "door/shared_screens.h"
#include "doorkit/input.h"
#include "doorkit/output.h"
#include "doorkit/show_text_file.h"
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
  SendLine(kit, GameHeading(game));
  BlankLine(kit);
  if (result_stamp) {
    SendLine(kit, ResultStampLine(empire, *result_stamp));
  } else {
    SendLine(kit, plays ? kGameNotStarted : kNoResultFile);
  }
  if (turn_stamp) {
    SendLine(kit, TurnStampLine(*turn_stamp));
  } else {
    SendLine(kit, plays ? kTurnNotUploaded : kNotPlayerInThisGame);
  }
  BlankLine(kit);
  ShowEmpireTable(door);
}

struct LogView {
  std::string_view question;
  std::string (*file)(int game);
};

void ShowLog(Door& door, const LogView& view) {
  Kit& kit = door.kit;
  ClearScreen(kit);
  BlankLine(kit);
  SendLine(kit, view.question);
  SendText(kit, kGamePromptDash);
  const int16_t game = door.call.current_game = ReadGameNumber(kit);
  if (game < 1 || game > kGameCount) {
    Notice(kit, kInvalidGamePick);
    return;
  }
  const bool plays = door.PlaysIn(game);
  ClearScreen(kit);
  BlankLine(kit);
  SendLine(kit, LogGameLine(plays, game));
  BlankLine(kit);
  SendLine(kit, plays ? YouControlFactionLine(door.SlotIn(game)) : NotActiveInGameLine());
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
    Send(kit, ListKeys());
    BlankLine(kit);
    SendText(kit, kListPrompt);
    std::string answer;
    InputLine(kit, answer, kListAnswerLength);
    BlankLine(kit);
    const char first = answer.empty() ? '\0' : answer.front();
    if (first == 'Q' || first == 'q') return;
    if (const std::optional<int16_t> next = ListAnswerGame(answer, game)) ReadGame(door, *next);
  }
}

void ShowScoreLog(Door& door) { ShowLog(door, {kScoreQuestion, ScoreLogName}); }

void ShowErrorLog(Door& door) { ShowLog(door, {kErrorLogQuestion, ErrorLogName}); }

}  // namespace ky
