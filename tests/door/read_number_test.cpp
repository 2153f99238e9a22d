#include "door/read_number.h"

#include <gtest/gtest.h>

#include <string>

#include "doorkit/kit_fixture.h"
#include "doorkit/output.h"

namespace ky {
namespace {

using ReadNumberTest = testing::KitTest;

// What a run of keys sends: echoed characters as they are, other steps in
// brackets; plus the text typed and whether Enter finished the prompt.
struct Typed {
  std::string sent;
  std::string text;
  bool done;
};

Typed TypeKeys(const std::string& keys) {
  LineEditor field(2, NumberRules(5));
  Typed typed;
  for (char key : keys) {
    for (const EditStep& step : field.Press(static_cast<uint8_t>(key))) {
      typed.sent += step.echo ? step.text : "[" + step.text + "]";
    }
  }
  typed.text = field.Line();
  typed.done = field.Done();
  return typed;
}

const std::string kFull = "[" + std::string(kLineFullSignal) + "]";
const std::string kErase = "[" + std::string(kEraseSignal) + "]";

TEST(NumberRules, KeyRulesOfTheGamePrompt) {
  struct Case {
    const char* name;
    std::string keys;
    std::string sent;
    std::string text;
    bool done;
  } cases[] = {
      {"a digit and Enter", "3\r", "3", "3", true},
      {"0 and 6 to 9 do nothing", "06789", "", "", false},
      {"letters do nothing", "ab", "", "", false},
      {"Enter on an empty prompt does nothing", "\r", "", "", false},
      {"12 can be typed but Enter does nothing", "12\r", "12", "12", false},
      {"a third digit rings", "123", "12" + kFull, "12", false},
      {"backspace corrects 12 to 1", "12\b\r", "12" + kErase, "1", true},
      {"delete erases too", "4\x7f", "4" + kErase, "", false},
      {"backspace on an empty prompt sends nothing", "\b", "", "", false},
      {"escape clears the field", "12\x1b", "12" + kErase + kErase, "", false},
      {"tab fills an empty prompt with blanks", "\t\r", "  ", "  ", false},
      {"tab after a digit adds one blank", "2\t", "2 ", "2 ", false},
      {"tab on a full prompt rings", "22\t", "22" + kFull, "22", false},
      {"blanks erased, then a digit", "\t\x1b" "5\r", "  " + kErase + kErase + "5", "5", true},
      {"a blank before the digit still counts", "\t\b4\r", "  " + kErase + "4", " 4", true},
  };
  for (const Case& c : cases) {
    const Typed typed = TypeKeys(c.keys);
    EXPECT_EQ(typed.sent, c.sent) << c.name;
    EXPECT_EQ(typed.text, c.text) << c.name;
    EXPECT_EQ(typed.done, c.done) << c.name;
  }
}

TEST_F(ReadNumberTest, ValueIsTheDigitsTyped) {
  keyboard.Push("\b4\t\b\r");
  EXPECT_EQ(ReadGameNumber(kit), 4);
}

TEST(NumberRules, LargerValuesAllowMoreDigits) {
  LineEditor field(3, NumberRules(9));
  for (char key : std::string("9870\r")) field.Press(static_cast<uint8_t>(key));
  EXPECT_EQ(field.Line(), "987");
  EXPECT_FALSE(field.Done());  // 987 is beyond 9
}


TEST_F(ReadNumberTest, OnlyAFinishedNumberFromOneToFiveReturns) {
  Remote();
  port.Feed("0712\r\b\r");
  EXPECT_EQ(ReadGameNumber(kit), 1);
  EXPECT_EQ(port.Sent(), "12\b \b\r\n");
  EXPECT_EQ(kit.screen.Dump(1, 1), "1\n");  // the same on the sysop's screen
}

TEST_F(ReadNumberTest, AnEchoInTheLastColumnStartsANewLineFirst) {
  Remote();
  SendText(kit, std::string(79, '.'));
  port.ClearSent();
  port.Feed("4\r");
  EXPECT_EQ(ReadGameNumber(kit), 4);
  EXPECT_EQ(port.Sent(), "\r\n4\r\n");
}

TEST_F(ReadNumberTest, LocalKeysCountLikeTheCallers) {
  keyboard.Push("9\t\x1b" "5\r");
  EXPECT_EQ(ReadGameNumber(kit), 5);
  EXPECT_EQ(port.Sent(), "");  // local mode: nothing on the line
}

}  // namespace
}  // namespace ky
