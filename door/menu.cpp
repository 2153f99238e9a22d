#include "door/menu.h"

#include <array>
#include <cctype>
#include <string>

#include "door/door_texts.h"

namespace ky {

namespace {

struct MenuRow {
  char left_key;
  std::string_view left_text;
  char right_key;
  std::string_view right_text;
};

constexpr std::array<MenuRow, 8> kMenuRows = {{
    {'?', "Same as HELP command", 'N', "Edit your empire player Name"},
    {'A', "AI missed turn taker (on/off)", 'P', "View your game password"},
    {'C', "Credits (who did what)", 'Q', "Quit game and return to BBS"},
    {'D', "Download your PLAYERx.RST file", 'R', "Retire from a game"},
    {'E', "See your games error log file", 'S', "See scores of your game"},
    {'H', "Help on how to play KYST", 'U', "Upload your PLAYERx.TRN file"},
    {'J', "Join an existing game", 'V', "KS300.ZIP (main game) download"},
    {'L', "List games and players", 'X', "Expert mode (on/off)"},
}};

constexpr size_t kMenuTextWidth = 31;
constexpr size_t kMenuHalfWidth = 37;

// A command's text in its menu column: cut or filled with blanks to the column's width.
std::string MenuColumnText(std::string_view text) {
  std::string column_text(text);
  column_text.resize(kMenuTextWidth, ' ');
  return column_text;
}

std::string Border(char left, char middle, char right) {
  return std::string{box::kLeftHalfBlock, left} + Horizontals(kMenuHalfWidth) + middle +
         Horizontals(kMenuHalfWidth) + right + box::kRightHalfBlock + "\x1b[40m";
}

}  // namespace

ScreenText MenuBox() {
  ScreenText box;
  box.push_back(Line("\x1b[2C\x1b[0mKYRAN STARS Door Interface v1.40\x1b[15C" + std::string(kMenuBanner)));
  box.push_back(Line(" "));
  box.push_back(Line("\x1b[1;34;44m" + Border(box::kTopLeft, box::kDownTee, box::kTopRight)));
  for (const MenuRow& row : kMenuRows) {
    box.push_back(Text(std::string("\x1b[44m") + box::kLeftHalfBlock + box::kVertical + "  [\x1b[37m" +
                       row.left_key + "\x1b[34m] \x1b[33m" + MenuColumnText(row.left_text) + "\x1b[34m" +
                       box::kVertical + "  [\x1b[37m" + row.right_key + "\x1b[34m] \x1b[33m"));
    box.push_back(
        Line(MenuColumnText(row.right_text) + "\x1b[34m" + box::kVertical + box::kRightHalfBlock + "\x1b[40m"));
  }
  box.push_back(Line("\x1b[44m" + Border(box::kBottomLeft, box::kUpTee, box::kBottomRight)));
  box.push_back(Line("\x1b[44m\x1b[40m"));
  return box;
}

MenuCommand CommandFor(std::string_view answer) {
  if (answer.empty()) return MenuCommand::kInvalid;
  switch (std::toupper(static_cast<unsigned char>(answer.front()))) {
    case 'Q': return MenuCommand::kQuit;
    case 'L': return MenuCommand::kList;
    case 'U': return MenuCommand::kUpload;
    case 'S': return MenuCommand::kScores;
    case 'E': return MenuCommand::kErrorLog;
    case 'P':
    case 'R': return MenuCommand::kNoFunction;
    case 'X': return MenuCommand::kExpertMode;
    case '?':
    case 'H': return MenuCommand::kHelp;
    case 'N': return MenuCommand::kAlias;
    case 'A': return MenuCommand::kComputerPlay;
    case 'J': return MenuCommand::kJoin;
    case 'C': return MenuCommand::kCredits;
    case 'D': return MenuCommand::kDownload;
    case 'V': return MenuCommand::kArchive;
    default: return MenuCommand::kInvalid;
  }
}

}  // namespace ky
