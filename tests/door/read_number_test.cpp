#include "door/read_number.h"

#include <gtest/gtest.h>

#include "doorkit/kit_fixture.h"

namespace ky {
namespace {

using ReadNumberTest = testing::KitTest;

TEST_F(ReadNumberTest, OnlyAFinishedNumberFromOneToFiveReturns) {
  Remote();
  port.Feed("0712\r\b\r");
  EXPECT_EQ(ReadGameNumber(kit), 1);
  EXPECT_EQ(port.Sent(), "12\b \b\r\n");
  EXPECT_EQ(kit.screen.Dump(1, 1), "1\n");  // the same on the sysop's screen
}

TEST_F(ReadNumberTest, AnEchoInTheLastColumnStartsANewLineFirst) {
  Remote();
  kit.screen.GotoXY(80, 5);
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
