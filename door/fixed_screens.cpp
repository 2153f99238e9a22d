#include "door/fixed_screens.h"

#include <string>

#include "door/door_texts.h"
#include "doorkit/show_text_file.h"

namespace ky {

namespace {

constexpr size_t kLogoBoxWidth = 27;
constexpr size_t kCreditsBlankLine = 59;

static_assert([] {
  for (std::string_view row : kLogoArt) {
    if (row.size() != 22) return false;
  }
  return true;
}(), "the logo art fills 22 columns");

// A line of the logo box: half blocks outside, the blue box inside.
std::string LogoBoxLine(const std::string& inside) {
  return std::string("\x1b[24C") + box::kRightHalfBlock + "\x1b[44m" + inside + "\x1b[40m" + box::kLeftHalfBlock;
}

}  // namespace

ScreenText IntroScreen() {
  ScreenText screen;
  screen.push_back(Line("\x1b[40m"));
  for (int i = 0; i < 6; ++i) screen.push_back(Line("\x1b[39m\x1b[40m"));
  screen.push_back(Line("\x1b[39m\x1b[24C\x1b[0;1;34m" + std::string(1, box::kRightHalfBlock) + "\x1b[44m" +
                        box::kTopLeft + Horizontals(kLogoBoxWidth) + box::kTopRight + "\x1b[40m" +
                        box::kLeftHalfBlock));
  for (std::string_view art : kLogoArt) {
    screen.push_back(Line(LogoBoxLine(box::kVertical + std::string("  \x1b[36m") + std::string(art) + "   \x1b[34m" +
                                      box::kVertical)));
  }
  screen.push_back(Line(LogoBoxLine(box::kVertical + std::string("   \x1b[33mDoor Interface v1.40    \x1b[34m") +
                                    box::kVertical)));
  screen.push_back(Line(LogoBoxLine(box::kBottomLeft + Horizontals(kLogoBoxWidth) + box::kBottomRight)));
  screen.push_back(Line(" "));
  screen.push_back(Line("\x1b[27C\x1b[37m(Press a key to continue)"));
  for (int i = 0; i < 6; ++i) screen.push_back(Line(" "));
  screen.push_back(Text("\x1b[45C" + std::string(kIntroBanner)));
  screen.push_back(Text("\x1b[0m\x1b[255D "));
  return screen;
}

ScreenText CreditsScreen() {
  ScreenText screen;
  screen.push_back(Line("\x1b[0;1;31m" + std::string(kLogoArt[0])));
  screen.push_back(Line(std::string(kLogoArt[1]) + "  Door Interface v1.40"));
  screen.push_back(Line("\x1b[0;31m" + std::string(kLogoArt[2])));
  screen.push_back(Line(" "));
  screen.push_back(Line("\x1b[1;36mGame programming ........... \x1b[0;36m" + std::string(kCreditGameProgramming)));
  screen.push_back(Line("\x1b[1mInterface Programming ...... \x1b[0;36m" + std::string(kCreditInterfaceProgramming)));
  screen.push_back(Line(" "));
  for (std::string_view line : kCreditBannerLines) screen.push_back(Line(std::string(line)));
  screen.push_back(Line(" "));
  screen.push_back(Line("\x1b[1mANSI & Menu Design ......... \x1b[0;36m" + std::string(kCreditMenuDesign) +
                        "\x1b[10C\x1b[1;34mPress \x1b[5mEnter \x1b[0;1;34mto continue"));
  screen.push_back(Line(" "));
  for (int i = 1; i <= 10; ++i) {
    if (i == 4) {
      screen.push_back(Line(std::string(kCreditOwnLines[0])));
    } else if (i == 7) {
      screen.push_back(Line(std::string(kCreditOwnLines[1])));
    } else {
      screen.push_back(Line(std::string(kCreditsBlankLine, ' ')));
    }
  }
  screen.push_back(Text(std::string(27, ' ')));
  screen.push_back(Text("\x1b[8m          \x1b[10D"));
  return screen;
}

ScreenText HelpPage1() {
  ScreenText page{Line("$CYAN$  ")};
  for (std::string_view line : kHelpPage1) page.push_back(Line(std::string(line)));
  return page;
}

ScreenText HelpPage2() {
  ScreenText page{Line(kEndConcealed)};
  for (std::string_view line : kHelpPage2) page.push_back(Line(std::string(line)));
  return page;
}

ScreenText KeyPause() {
  return {Text(std::string(kPagePause)), Text("\x1b[8m \x1b[1D")};
}

}  // namespace ky
