#include "door/membership_commands.h"

#include <string>

#include "door/caller_lines.h"
#include "door/membership_changes.h"
#include "door/menu.h"
#include "door/read_number.h"
#include "door/shared_screens.h"
#include "doorkit/input.h"
#include "doorkit/output.h"
#include "platform/text/text_helpers.h"
#include "registry/registry_files.h"

namespace ky {

namespace {

constexpr size_t kJoinAnswerLength = 6;
constexpr size_t kAliasLength = 20;
constexpr size_t kYesNoLength = 3;

bool ValidGame(int16_t game) { return game >= 1 && game <= kGameCount; }

bool HasFreeEmpire(const PlayerNameRecord& names) {
  for (const std::string& name : names.Names) {
    if (name == kNoPlayerYet) return true;
  }
  return false;
}

void AnnounceCreation(Kit& kit) {
  SendLine(kit, kUserFileCreationLine);
  SendNewLine(kit);
}

// Asks for the game, then for the empire until the caller joins one or
// quits. Returns when the command is finished.
void PickEmpire(Door& door, int16_t game) {
  Kit& kit = door.kit;
  for (;;) {
    BlankLine(kit);
    SendLine(kit, GameHeading(game));
    BlankLine(kit);
    BlankLine(kit);
    ShowEmpireTable(door);
    Send(kit, JoinKeys());
    BlankLine(kit);
    SendText(kit, kJoinPrompt);
    std::string answer;
    InputLine(kit, answer, kJoinAnswerLength);
    BlankLine(kit);

    const JoinAnswer choice = InterpretJoinAnswer(answer);
    if (choice.kind == JoinAnswer::Kind::kQuit) return;
    if (choice.kind == JoinAnswer::Kind::kNoCommand) {
      SendLine(kit, kInvalidCommand);
      continue;
    }
    if (choice.kind == JoinAnswer::Kind::kBadNumber) {
      SendLine(kit, kBadEmpireNumber);
      continue;
    }
    const int16_t empire = choice.empire;
    // The record in memory may be minutes old: the join itself looks at the
    // entry as it is on disk, under the lock, and refuses a taken one.
    if (door.call.names.Names[empire - 1] != kNoPlayerYet ||
        JoinEmpire(game, empire, kit.caller.CallerName) == JoinOutcome::kTaken) {
      door.call.names = ReadPlayerNames(game);
      Notice(kit, kTakenEmpire);
      continue;
    }
    door.call.names.Names[empire - 1] = kit.caller.CallerName.substr(0, kNameCapacity);
    door.SlotIn(game) = empire;
    LogEvent(kit, "joined game " + std::to_string(game) + " as empire " + std::to_string(empire));
    BlankLine(kit);
    SendLine(kit, JoinedLine(empire));
    return;
  }
}

}  // namespace

JoinAnswer InterpretJoinAnswer(std::string_view answer) {
  const char first = answer.empty() ? '\0' : answer.front();
  if (first == 'Q' || first == 'q') return {JoinAnswer::Kind::kQuit};
  if (first < '1' || first > '9') return {JoinAnswer::Kind::kNoCommand};
  // Checked as typed: the 16-bit reading makes 32768 and up negative and
  // 65537 empire 1.
  const int32_t number = DigitsValue(answer);
  if (number < 1 || number > kEmpireCount) return {JoinAnswer::Kind::kBadNumber};
  return {JoinAnswer::Kind::kEmpire, static_cast<int16_t>(number)};
}

void JoinGame(Door& door) {
  Kit& kit = door.kit;
  ClearScreen(kit);
  BlankLine(kit);
  if (IsReservedName(kit.caller.CallerName)) {
    // The name entry would read as a free, computer-run or excluded empire.
    Notice(kit, kReservedName);
    return;
  }
  SendLine(kit, kWhichGameToJoin);
  SendText(kit, kGamePromptDash);
  const int16_t game = door.call.current_game = ReadGameNumber(kit);
  if (!ValidGame(game)) {
    Notice(kit, kInvalidGameNumber);
    return;
  }
  if (door.SlotIn(game) != kNoEmpire) {
    Notice(kit, kAlreadyPlayer);
    return;
  }
  ShowGameHelp(kit);
  door.call.options = ReadPlayerOptions(game);
  EnsurePlayerNameFile(game, [&kit] { AnnounceCreation(kit); });
  door.call.names = ReadPlayerNames(game);
  if (!HasFreeEmpire(door.call.names)) {
    Notice(kit, kGameFull);
    return;
  }
  PickEmpire(door, game);
}

void EditAlias(Door& door) {
  Kit& kit = door.kit;
  ClearScreen(kit);
  BlankLine(kit);
  if (kit.caller.AliasOff) {
    Notice(kit, kAliasOff);
    return;
  }
  Send(kit, AliasIntro());
  SendLine(kit, kWhichGameAlias);
  SendText(kit, kAliasGamePrompt);
  const int16_t game = door.call.current_game = ReadGameNumber(kit);
  if (!ValidGame(game)) {
    Notice(kit, kInvalidGamePick);
    return;
  }
  if (!door.PlaysIn(game)) {
    Notice(kit, kNotPlayerInThatGameCyan);
    return;
  }
  BlankLine(kit);
  SendLine(kit, kEnterAlias);
  SendText(kit, kAliasPrompt);
  std::string alias;
  InputLine(kit, alias, kAliasLength);
  SetAlias(game, door.SlotIn(game), alias);
  LogEvent(kit, "alias in game " + std::to_string(game) + " set to \"" + alias + "\"");
  Notice(kit, kNameChanged);
}

void SwitchComputerPlay(Door& door) {
  Kit& kit = door.kit;
  ClearScreen(kit);
  Send(kit, ComputerPlayIntro());
  SendText(kit, kComputerPlayGamePrompt);
  const int16_t game = door.call.current_game = ReadGameNumber(kit);
  if (!ValidGame(game)) {
    Notice(kit, kInvalidGamePick);
    return;
  }
  if (!door.PlaysIn(game)) {
    Notice(kit, kNotPlayerInThatGame);
    return;
  }
  BlankLine(kit);
  SendLine(kit, YouControlLine(door.SlotIn(game), game));
  BlankLine(kit);
  SendText(kit, kComputerPlayQuestion);
  std::string answer;
  InputLine(kit, answer, kYesNoLength);
  BlankLine(kit);
  const bool on = AnsweredYes(answer);
  SetComputerPlay(game, door.SlotIn(game), on);
  LogEvent(kit, "computer play in game " + std::to_string(game) + (on ? " on" : " off"));
  Notice(kit, on ? kComputerPlayOn : kComputerPlayOff);
}

void NoFunction(Door& door) {
  ClearScreen(door.kit);
  BlankLine(door.kit);
}

}  // namespace ky
