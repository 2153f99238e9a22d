#include "door/menu.h"

#include <gtest/gtest.h>

#include <string>

namespace ky {
namespace {

// Columns a text takes on the screen: escape sequences take none.
size_t ShownWidth(const std::string& text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
      continue;
    }
    ++width;
  }
  return width;
}

TEST(MenuBox, TitleBordersAndRows) {
  const ScreenText box = MenuBox();
  ASSERT_EQ(box.size(), 2u + 1 + 16 + 1 + 1);
  EXPECT_EQ(box[0].text.substr(0, 45), "\x1b[2C\x1b[0mKYRAN STARS Door Interface v1.40\x1b[15C");
  EXPECT_EQ(box[1], Line(" "));
  const std::string half(37, '\xC4');
  EXPECT_EQ(box[2], Line("\x1b[1;34;44m\xDD\xDA" + half + "\xC2" + half + "\xBF\xDE\x1b[40m"));
  EXPECT_EQ(box[19], Line("\x1b[44m\xDD\xC0" + half + "\xC1" + half + "\xD9\xDE\x1b[40m"));
  EXPECT_EQ(box[20], Line("\x1b[44m\x1b[40m"));
  EXPECT_EQ(box[3], Text("\x1b[44m\xDD\xB3  [\x1b[37m?\x1b[34m] \x1b[33mSame as HELP command           \x1b[34m\xB3  "
                         "[\x1b[37mN\x1b[34m] \x1b[33m"));
  EXPECT_EQ(box[4], Line("Edit your empire player Name   \x1b[34m\xB3\xDE\x1b[40m"));
  for (size_t row = 0; row < 8; ++row) {
    const TextPiece& left = box[3 + 2 * row];
    const TextPiece& right = box[4 + 2 * row];
    EXPECT_FALSE(left.line_end);
    EXPECT_TRUE(right.line_end);
    EXPECT_EQ(ShownWidth(left.text + right.text), 79u) << row;
  }
  EXPECT_EQ(ShownWidth(box[2].text), 79u);
  EXPECT_EQ(ShownWidth(box[19].text), 79u);
  EXPECT_NE(box[17].text.find("L\x1b[34m] \x1b[33mList games and players"), std::string::npos);
  EXPECT_NE(box[18].text.find("Expert mode (on/off)"), std::string::npos);
}

TEST(MenuBox, CommandsByFirstCharacter) {
  struct Case {
    const char* answer;
    MenuCommand command;
  } cases[] = {
      {"q", MenuCommand::kQuit},          {"Quit", MenuCommand::kQuit},      {"list", MenuCommand::kList},
      {"U", MenuCommand::kUpload},        {"s", MenuCommand::kScores},       {"E", MenuCommand::kErrorLog},
      {"p", MenuCommand::kNoFunction},    {"R", MenuCommand::kNoFunction},   {"xyz", MenuCommand::kExpertMode},
      {"?", MenuCommand::kHelp},          {"help", MenuCommand::kHelp},      {"n", MenuCommand::kAlias},
      {"A", MenuCommand::kComputerPlay},  {"j", MenuCommand::kJoin},         {"C", MenuCommand::kCredits},
      {"d", MenuCommand::kDownload},      {"V", MenuCommand::kArchive},      {"", MenuCommand::kInvalid},
      {" ", MenuCommand::kInvalid},       {"Z", MenuCommand::kInvalid},      {"1", MenuCommand::kInvalid},
      {"\xE9", MenuCommand::kInvalid},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandFor(c.answer), c.command) << c.answer;
}

}  // namespace
}  // namespace ky
