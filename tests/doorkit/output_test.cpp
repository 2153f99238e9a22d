#include "doorkit/output.h"

#include "kit_fixture.h"

namespace ky {
namespace {

using testing::KitTest;

class OutputTest : public KitTest {};

TEST_F(OutputTest, RemoteTextGoesToTheCallerAndTheLocalScreen) {
  Remote();
  SendText(kit, "$RED$Hello$GRAY$ ");
  SendLine(kit, "@USER@");
  EXPECT_EQ(port.Sent(), "\x1b[1;31mHello\x1b[0m Jo Caller\r\n");
  EXPECT_EQ(kit.screen.Dump(1, 2), "Hello Jo Caller\n\n");
  EXPECT_EQ(kit.screen.At(1, 1).attr, 0x0C);  // bright red on black
  EXPECT_EQ(kit.screen.At(1, 7).attr, 0x07);
  EXPECT_EQ(kit.screen.CursorRow(), 2);
}

TEST_F(OutputTest, EmptyLineIsOnlyALineEnd) {
  Remote();
  SendText(kit, "");
  EXPECT_EQ(port.Sent(), "");
  SendLine(kit, "");
  EchoChar(kit, 'x');
  SendNewLine(kit);
  EXPECT_EQ(port.Sent(), "\r\nx\r\n");
  EXPECT_EQ(kit.screen.Dump(1, 3), "\nx\n\n");
}

TEST_F(OutputTest, LocalModeHandsNothingToTheLine) {
  int bells = 0;
  kit.ansi.SetBell([&] { ++bells; });
  SendText(kit, "$GREEN$abc");
  SendLine(kit, "\a");
  SendNewLine(kit);
  EchoChar(kit, 'z');
  ClearScreen(kit);
  SendLine(kit, "after @TIMELEFT@");
  EXPECT_EQ(port.Sent(), "");
  EXPECT_EQ(line.CommStatus(), kCommOk);  // no SendChar on an unopened line
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(kit.screen.Dump(1, 2), "after 60\n\n");
}

TEST_F(OutputTest, ClearScreenClearsBothSides) {
  Remote();
  SendLine(kit, "old text");
  ClearScreen(kit);
  EXPECT_EQ(port.Sent(), "old text\r\n\x1b[2J\x1b[H");  // every terminal homes the cursor
  EXPECT_EQ(Main(), std::string(23, '\n'));
}

TEST_F(OutputTest, TextsAreCutAt255) {
  Remote();
  SendText(kit, std::string(300, 'a'));
  EXPECT_EQ(port.Sent(), std::string(255, 'a'));
  port.ClearSent();
  SendLine(kit, std::string(250, 'b') + "$RED$");
  EXPECT_EQ(port.Sent(), std::string(250, 'b') + "\x1b[1;3\r\n");
}

TEST_F(OutputTest, MinutesLeftFollowTheClock) {
  struct {
    int16_t limit;
    uint16_t start_hour, start_minute;
    int hour, minute;
    const char* shown;
  } cases[] = {
      {60, 14, 0, 14, 55, "05"},
      {120, 14, 0, 14, 0, "120"},
      {60, 14, 0, 15, 2, "-2"},
      {30, 23, 50, 0, 10, "10"},
      {60, 22, 50, 0, 10, "-20"},
  };
  Remote();
  for (const auto& c : cases) {
    kit.caller.TimeLimit = c.limit;
    kit.caller.StartHour = c.start_hour;
    kit.caller.StartMinute = c.start_minute;
    clock.SetTime(c.hour, c.minute, 30);
    port.ClearSent();
    SendText(kit, "@TIMELEFT@");
    EXPECT_EQ(port.Sent(), c.shown);
  }
}

}  // namespace
}  // namespace ky
