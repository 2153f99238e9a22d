#include "door/caller_lines.h"

#include "registry/faction_names.h"

namespace ky {

namespace {

// The blue square that starts a line about the caller's games.
std::string Marker() { return std::string("\x1b[34m") + box::kSmallSquare; }

// A line holding one blank, as the door separates its lines.
TextPiece Blank() { return Line(" "); }

}  // namespace

std::string SearchingLine() {
  return std::string("\x1b[31m") + box::kLeftHalfBlock + "\x1b[41m \x1b[37mSearching for player index file \x1b[31;40m" +
         box::kRightHalfBlock + " ";
}

std::string NotInAnyGameLine() { return Marker() + " $CYAN$You are a not currently active in any games."; }

std::string GameHeading(int game) { return "\x1b[40m$WHITE$Game " + std::to_string(game) + " $YELLOW$"; }

std::string ResultStampLine(int empire, std::string_view stamp) {
  return "Date/Time of your PLAYER" + std::to_string(empire) + ".RST file - " + std::string(stamp);
}

std::string TurnStampLine(std::string_view stamp) { return "Date/Time of TRN file - " + std::string(stamp); }

ScreenText ListKeys() {
  return {Text("\x1b[0;34m[\x1b[1;36m+\x1b[0;34m] \x1b[1mList next game  \x1b[0;34m[\x1b[1;36m-\x1b[0;34m] \x1b[1mList "),
          Line("previous game  \x1b[0;34m[\x1b[1;36m#\x1b[0;34m] \x1b[1mList game number   "
               "\x1b[0;34m[\x1b[1;36mQ\x1b[0;34m]\x1b[1muit")};
}

std::string LogGameLine(bool plays, int game) {
  return plays ? "$BLUE$You are in \x1b[40mGame " + std::to_string(game) + ". "
               : "$BLUE$This is game number " + std::to_string(game) + ".";
}

std::string YouControlFactionLine(int empire) {
  return Marker() + " $CYAN$You control " + std::string(FactionName(empire)) + "$WHITE$";
}

std::string NotActiveInGameLine() { return Marker() + " $CYAN$You are not active in this game."; }

ScreenText JoinKeys() {
  return {Text("\x1b[0;34m[\x1b[1;36m#\x1b[0;34m] \x1b[1mNumber of Empire you wish to be  "),
          Line("\x1b[0;34m[\x1b[1;36mQ\x1b[0;34m]\x1b[1muit, I don't want to play.")};
}

std::string JoinedLine(int empire) { return " Ok you are now " + std::string(FactionName(empire)); }

ScreenText AliasIntro() {
  return {Line("$CYAN$This command allows you to edit the $WHITE$player name$CYAN$ that is displayed in"),
          Line("the \"L\" command online.  Simply put, it gives you an $WHITE$alias$CYAN$ in the game"), Blank()};
}

ScreenText ComputerPlayIntro() {
  return {Line("$CYAN$ "),
          Line("  This command allows you to enable or disable the computer from "),
          Line("taking your turn in a game if your .TRN file is not uploaded in time.  "),
          Blank(),
          Line("I.E. if turned on, the computer will take your turn only when the TRN"),
          Line("     files are processed and the computer finds that your .TRN file is"),
          Line("     missing.  If turned off then if the computer can't find your .TRN"),
          Line("     file it will just skip your .TRN and do nothing.  "),
          Blank(),
          Line("$RED$Warning $WHITE$ : $CYAN$If you miss too many turns your empire will become inactive"),
          Line("           and the computer will then take it over for good."),
          Blank(),
          Line("Which game do you wish to turn missed turn A.I. on or off in ?")};
}

ScreenText NoResultFileYet() {
  return {Blank(),
          Line("  Your .RST file does not exist.  Your game needs more players still."),
          Line("Use the \"L\" command to check how many players your game currently has"),
          Line("Ask your sysop how many players he has it set that it has to reach "),
          Line("before the game starts.  Once that particular number of players is"),
          Line("reached, the game will start the next day after."),
          Blank(),
          Line("  So it could be you have enough players, but the needed number was"),
          Line("just reached today, so the game would then start tommorow."),
          Blank()};
}

std::string ResultFileComing(int empire) {
  return "Get ready to receive your PLAYER" + std::to_string(empire) + ".RST file via Z-Modem.";
}

ScreenText TurnFileWanted(int empire) {
  return {Line("Start sending PLAYER" + std::to_string(empire) + ".TRN file now via Z-Modem."),
          Line("After the transfer is over, you may have to hit ENTER once or twice"), Line("to get back to the menu. ")};
}

}  // namespace ky
