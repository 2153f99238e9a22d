#pragma once
// The lines and prompts the door's commands send the caller, kept here as
// data so that every one of them is held to the caller's screen width
// (kCallerTextWidth) by one test. The fixed screens (fixed_screens.h), the
// menu box (menu.h) and the empire table (empire_table.h) are screens of
// their own; control sequences without text (a concealed field) stay where
// they are sent. Pieces of one line sent apart (a SendText, then a
// SendLine) are one ScreenText.
#include <string>
#include <string_view>

#include "door/screen_text.h"

namespace ky {

// The opening scan of the games (command_loop.cpp).
inline constexpr std::string_view kWelcomeLine = "   \x1b[0;1;33mWelcome to Kyran Stars Door Interface.";
std::string SearchingLine();
std::string NotInAnyGameLine();
inline constexpr std::string_view kFoundPressKey = "  Press any key to continue. \x1b[0m";
inline constexpr std::string_view kNotFoundPressKey = "   Press any key to continue. \x1b[0m ";

// Game prompts and their answers, shared by several commands.
inline constexpr std::string_view kGamePromptDash = "  - ";
inline constexpr std::string_view kInvalidGamePick = " That is an invalid game number to pick.";
// "Game 3", bright white on black, then yellow for what follows.
std::string GameHeading(int game);

// L, S and E (listing_commands.cpp).
std::string ResultStampLine(int empire, std::string_view stamp);
inline constexpr std::string_view kGameNotStarted = "This game has not started yet... There are no .RST files in dir.";
inline constexpr std::string_view kNoResultFile = "You have no .RST file to download.";
std::string TurnStampLine(std::string_view stamp);
inline constexpr std::string_view kTurnNotUploaded = "Your .TRN file has not been uploaded yet.";
inline constexpr std::string_view kNotPlayerInThisGame = "You are not a player in this game.";
ScreenText ListKeys();
inline constexpr std::string_view kListPrompt = "\x1b[33m(\x1b[31m@TIMELEFT@ \x1b[33mmin. left) List Command (?/help): ";
inline constexpr std::string_view kScoreQuestion = "Which game do you wish to view the score file of ? ";
inline constexpr std::string_view kErrorLogQuestion = "Which game do you wish to view the error log of ? ";
// Above a game's log: the game, and whether the caller plays in it.
std::string LogGameLine(bool plays, int game);
std::string YouControlFactionLine(int empire);
std::string NotActiveInGameLine();

// J (membership_commands.cpp).
inline constexpr std::string_view kReservedName =
    " Your name is reserved by the game, so you cannot join a game under it.";
inline constexpr std::string_view kWhichGameToJoin = "Which game do you wish to join?";
inline constexpr std::string_view kInvalidGameNumber = " You have entered in an invalid game number.";
inline constexpr std::string_view kAlreadyPlayer = " Sorry but you are already a player in that game.";
inline constexpr std::string_view kGameFull = " Sorry but that game is full.  You are going to have to pick another.";
ScreenText JoinKeys();
inline constexpr std::string_view kJoinPrompt = "\x1b[33m(\x1b[31m@TIMELEFT@ \x1b[33mmin. left) Join Command : ";
inline constexpr std::string_view kBadEmpireNumber = "You have entered in a bad #";
inline constexpr std::string_view kTakenEmpire = "I'm sorry, but someone is already playing that empire.";
std::string JoinedLine(int empire);

// N.
inline constexpr std::string_view kAliasOff = "  Your Sysop has turned ALIAS SUPPORT off. ";
ScreenText AliasIntro();
inline constexpr std::string_view kWhichGameAlias = "Which game do you wish to edit your name in ?";
inline constexpr std::string_view kAliasGamePrompt = "$WHITE$ (1 to 5) - ";
inline constexpr std::string_view kNotPlayerInThatGameCyan = "$CYAN$ You are not a player in that game.";
inline constexpr std::string_view kEnterAlias = "$CYAN$ Enter in the Alias you wish to use (max 20 characters). ";
inline constexpr std::string_view kAliasPrompt = "$WHITE$ - ";
inline constexpr std::string_view kNameChanged = "$CYAN$ Your name has been changed. ";

// A.
ScreenText ComputerPlayIntro();
inline constexpr std::string_view kComputerPlayGamePrompt = " $WHITE$(1 to 5) - ";
inline constexpr std::string_view kNotPlayerInThatGame = " You are not a player in that game.";
inline constexpr std::string_view kComputerPlayQuestion =
    "Do you wish to have A.I. missed turn taking On (Y/N)? :$WHITE$ ";
inline constexpr std::string_view kComputerPlayOn = " Artificial Intelligent missed turn taking is on for this game.";
inline constexpr std::string_view kComputerPlayOff = " Artificial Intelligent missed turn taking is off for this game.";

// D, U and V (turn_file_commands.cpp).
inline constexpr std::string_view kDownloadQuestion = "Which game number do you wish to download a RST file from? ";
inline constexpr std::string_view kUploadQuestion = "Which game number do you wish to upload your TRN file to? ";
inline constexpr std::string_view kNotActiveInThatGame = " You are not currently active in that game.";
ScreenText NoResultFileYet();
std::string ResultFileComing(int empire);
ScreenText TurnFileWanted(int empire);
inline constexpr std::string_view kPressReturn = " Press RETURN to Continue....";
inline constexpr std::string_view kArchiveComing = " Get ready to receive the KS300.ZIP file via Z-Modem.";

}  // namespace ky
