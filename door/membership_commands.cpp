#include "door/membership_commands.h"

#include <string>

#include "door/membership_changes.h"
#include "door/menu.h"
#include "door/read_number.h"
#include "door/shared_screens.h"
#include "doorkit/input.h"
#include "doorkit/output.h"
#include "platform/text/text_helpers.h"
#include "registry/faction_names.h"
#include "registry/registry_files.h"

namespace ky {

namespace {

constexpr size_t kJoinAnswerLength = 6;
constexpr size_t kAliasLength = 20;
constexpr size_t kYesNoLength = 3;
constexpr const char* kInvalidGamePick = " That is an invalid game number to pick.";
constexpr const char* kTakenEmpire = "I'm sorry, but someone is already playing that empire.";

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
    SendLine(kit, "\x1b[40m$WHITE$Game " + std::to_string(game) + " $YELLOW$");
    BlankLine(kit);
    BlankLine(kit);
    ShowEmpireTable(door);
    SendText(kit, "\x1b[0;34m[\x1b[1;36m#\x1b[0;34m] \x1b[1mNumber of Empire you wish to be  ");
    SendLine(kit, "\x1b[0;34m[\x1b[1;36mQ\x1b[0;34m]\x1b[1muit, I don't want to play.");
    BlankLine(kit);
    SendText(kit, "\x1b[33m(\x1b[31m@TIMELEFT@ \x1b[33mmin. left) Join Command : ");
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
      SendLine(kit, "You have entered in a bad #");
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
    SendLine(kit, " Ok you are now " + std::string(FactionName(empire)));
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
    Notice(kit, " Your name is reserved by the game, so you cannot join a game under it.");
    return;
  }
  SendLine(kit, "Which game do you wish to join?");
  SendText(kit, "  - ");
  const int16_t game = door.call.current_game = ReadGameNumber(kit);
  if (!ValidGame(game)) {
    Notice(kit, " You have entered in an invalid game number.");
    return;
  }
  if (door.SlotIn(game) != kNoEmpire) {
    Notice(kit, " Sorry but you are already a player in that game.");
    return;
  }
  ShowGameHelp(kit);
  door.call.options = ReadPlayerOptions(game);
  EnsurePlayerNameFile(game, [&kit] { AnnounceCreation(kit); });
  door.call.names = ReadPlayerNames(game);
  if (!HasFreeEmpire(door.call.names)) {
    Notice(kit, " Sorry but that game is full.  You are going to have to pick another.");
    return;
  }
  PickEmpire(door, game);
}

void EditAlias(Door& door) {
  Kit& kit = door.kit;
  ClearScreen(kit);
  BlankLine(kit);
  if (kit.caller.AliasOff) {
    Notice(kit, "  Your Sysop has turned ALIAS SUPPORT off. ");
    return;
  }
  SendLine(kit, "$CYAN$This command allows you to edit the $WHITE$player name$CYAN$ that is displayed in");
  SendLine(kit, "the \"L\" command online.  Simply put, it gives you an $WHITE$alias$CYAN$ in the game");
  BlankLine(kit);
  SendLine(kit, "Which game do you wish to edit your name in ?");
  SendText(kit, "$WHITE$ (1 to 5) - ");
  const int16_t game = door.call.current_game = ReadGameNumber(kit);
  if (!ValidGame(game)) {
    Notice(kit, kInvalidGamePick);
    return;
  }
  if (!door.PlaysIn(game)) {
    Notice(kit, "$CYAN$ You are not a player in that game.");
    return;
  }
  BlankLine(kit);
  SendLine(kit, "$CYAN$ Enter in the Alias you wish to use (max 20 characters). ");
  SendText(kit, "$WHITE$ - ");
  std::string alias;
  InputLine(kit, alias, kAliasLength);
  SetAlias(game, door.SlotIn(game), alias);
  LogEvent(kit, "alias in game " + std::to_string(game) + " set to \"" + alias + "\"");
  Notice(kit, "$CYAN$ Your name has been changed. ");
}

void SwitchComputerPlay(Door& door) {
  Kit& kit = door.kit;
  ClearScreen(kit);
  SendLine(kit, "$CYAN$ ");
  SendLine(kit, "  This command allows you to enable or disable the computer from ");
  SendLine(kit, "taking your turn in a game if your .TRN file is not uploaded in time.  ");
  BlankLine(kit);
  SendLine(kit, "I.E. if turned on, the computer will take your turn only when the TRN");
  SendLine(kit, "     files are processed and the computer finds that your .TRN file is");
  SendLine(kit, "     missing.  If turned off then if the computer can't find your .TRN");
  SendLine(kit, "     file it will just skip your .TRN and do nothing.  ");
  BlankLine(kit);
  SendLine(kit, "$RED$Warning $WHITE$ : $CYAN$If you miss too many turns your empire will become inactive");
  SendLine(kit, "           and the computer will then take it over for good.");
  BlankLine(kit);
  SendLine(kit, "Which game do you wish to turn missed turn A.I. on or off in ?");
  SendText(kit, " $WHITE$(1 to 5) - ");
  const int16_t game = door.call.current_game = ReadGameNumber(kit);
  if (!ValidGame(game)) {
    Notice(kit, kInvalidGamePick);
    return;
  }
  if (!door.PlaysIn(game)) {
    Notice(kit, " You are not a player in that game.");
    return;
  }
  BlankLine(kit);
  SendLine(kit, YouControlLine(door.SlotIn(game), game));
  BlankLine(kit);
  SendText(kit, "Do you wish to have A.I. missed turn taking On (Y/N)? :$WHITE$ ");
  std::string answer;
  InputLine(kit, answer, kYesNoLength);
  BlankLine(kit);
  const bool on = AnsweredYes(answer);
  SetComputerPlay(game, door.SlotIn(game), on);
  LogEvent(kit, "computer play in game " + std::to_string(game) + (on ? " on" : " off"));
  Notice(kit, on ? " Artificial Intelligent missed turn taking is on for this game."
                 : " Artificial Intelligent missed turn taking is off for this game.");
}

void NoFunction(Door& door) {
  ClearScreen(door.kit);
  BlankLine(door.kit);
}

}  // namespace ky
