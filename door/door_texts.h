#pragma once
// The door's own texts that a board may want to change: the board name, the
// banner texts, the logo art, the credits and the game help. Settings of the
// build, kept together here. Bytes are code page 437.
#include <array>
#include <string_view>

namespace ky {

// @BOARDNAME@ in the door's texts.
inline constexpr std::string_view kBoardName = "Kyran Stars Board";

// After the menu's title line (at most 30 columns fit behind it).
inline constexpr std::string_view kMenuBanner = "by the Kyran Stars door team";
// Bottom right of the opening screen (at most 34 columns).
inline constexpr std::string_view kIntroBanner = "(c) the Kyran Stars door team";

// "KYRAN" in box characters, three rows of exactly 22 columns.
inline constexpr std::array<std::string_view, 3> kLogoArt = {
    "  \xB3\xDA\xD9 \xB3 \xB3 \xDA\xC4\xBF \xDA\xC4\xBF \xDA\xBF\xB3 ",
    "  \xC3\xB4  \xC0\xC2\xD9 \xC3\xC2\xD9 \xC3\xC4\xB4 \xB3\xB3\xB3 ",
    "  \xB3\xC0\xBF  \xB3  \xB3\xC0\xBF \xB3 \xB3 \xB3\xC0\xD9 ",
};

// The credits screen: who did what, and the door's own lines.
inline constexpr std::string_view kCreditGameProgramming = "the Kyran Stars game team";
inline constexpr std::string_view kCreditInterfaceProgramming = "the Kyran Stars door team";
// Shares its line with the "Press Enter" hint: at most 15 columns.
inline constexpr std::string_view kCreditMenuDesign = "the door team";
inline constexpr std::array<std::string_view, 2> kCreditBannerLines = {
    "\x1b[0;36mKyran Stars is a game of conquest among eleven empires, one turn a day.",
    "\x1b[0;36mThis door lets the callers of the board join its games and trade turns.",
};
inline constexpr std::array<std::string_view, 2> kCreditOwnLines = {
    "      \x1b[1;33mThank you for playing.  May your fleets find fair space lanes.",
    "      \x1b[1;33mQuestions about the games go to the sysop of this board.",
};

// The game help, two pages. Every line starts with three or six blanks.
inline constexpr std::array<std::string_view, 21> kHelpPage1 = {
    "   \x1b[1;33mHOW A GAME OF KYRAN STARS IS PLAYED BY MODEM",
    " ",
    "$WHITE$   Kyran Stars is played one turn a day.  Each game on this board has eleven",
    "   empires, and each player owns one of them.  When you call, you download",
    "   the result file of the last turn, a small file of about 2 kilobytes.  You",
    "   hang up and expand it with the game's unpack program, then open the game's",
    "   graphical client and plan your turn at your leisure: move your fleets,",
    "   build on your worlds and deal with your neighbours.  When you are done,",
    "   the game's turn maker writes your orders into a turn file of 24 bytes or",
    "   more.  Call the board again and upload that turn file before the nightly",
    "   run, and your orders are in.",
    " ",
    "   Late at night, when no caller is online, the board collects the turn files",
    "   of every player of the game.  The game's host program works all orders",
    "   into the game's data files at once: battles are fought, worlds change",
    "   hands and new ships leave the yards.  Then it writes a new result file for",
    "   each player, ready for download at your next call.  An empire whose turn",
    "   file is missing does nothing that night, unless you let the computer play",
    "   missed turns for you (menu command A).  Miss too many turns and the",
    "   computer takes your empire over for good.",
    " ",
};

inline constexpr std::array<std::string_view, 22> kHelpPage2 = {
    "   Before you join, download the game archive KS300.ZIP (menu command V).",
    "   It holds everything a player needs: the unpack program, the graphical",
    "   client, the turn maker and their instructions.  Install only the player",
    "   files from it on your computer; the host program belongs on the board.",
    "   Read the instructions once before your first turn, they are short.",
    "   Then join a game with command J and pick one of the free empires.  The",
    "   game starts the night after it has enough players, and from then on",
    "   your result file waits for you after every nightly run (command D), and",
    "   your turn file goes up with command U.",
    " ",
    "   Please join a game only if you mean to call at least twice a day: once",
    "   to fetch your result and once to send your orders.  Players who stop",
    "   calling leave their empires idle, and that spoils the game for everyone",
    "   else in it.",
    " ",
    "   Command L lists the games with their empires and players, and tells you",
    "   whether your result and turn files are there.  Commands S and E show a",
    "   game's score list and its error log.  With N you choose the name shown",
    "   for your empire in the list, and with A you decide whether the computer",
    "   plays your turn when your turn file is missing.",
    "      Good luck, and may your empire prosper among the stars.",
    " ",
};

}  // namespace ky
