#include "doorkit/status_line.h"

#include "doorkit/output.h"
#include "kit_fixture.h"

namespace ky {
namespace {

using testing::KitTest;

class StatusLineTest : public KitTest {};

const std::string kRow25 = " Kyran Stars play-by-modem door   KYRAN STARS DOOR INTERFACE V1.40        14:00\n";
const std::string kAttributes = "4E*1 70*79\n70*33 71*34 70*13\n";

TEST_F(StatusLineTest, RowsForEachKindOfCall) {
  struct {
    const char* name;
    bool local;
    bool pcboard;
    std::string row24;
  } cases[] = {
      {"local", true, false,
       "1(Local) Jo Caller                     F10=Chat F8=EXIT DOOR    Time Left : 60\n"},
      {"PCBOARD.SYS", false, true,
       "2(14400) Jo Caller                     F10=Chat F8=EXIT DOOR    Time Left : 60\n"},
      {"other drop file", false, false,
       "1        Jo Caller                     F10=Chat F8=EXIT DOOR    Time Left : 60\n"},
  };
  for (const auto& c : cases) {
    kit.caller.LocalMode = c.local;
    kit.caller.PCBoardFile = c.pcboard;
    kit.caller.NodeNumber = 2;
    kit.caller.ConnectText = "14400";
    DrawStatusLine(kit);
    EXPECT_EQ(kit.screen.Dump(24, 25), c.row24 + kRow25) << c.name;
    EXPECT_EQ(kit.screen.DumpAttributes(24, 25), kAttributes) << c.name;
  }
  EXPECT_EQ(port.Sent(), "");  // never sent to the caller
}

TEST_F(StatusLineTest, KeepsCursorColoursAndTheMainWindow) {
  SendText(kit, "\x1b[1;33mprompt: ");
  const uint8_t attribute = kit.screen.Attribute();
  DrawStatusLine(kit);
  RefreshStatusLine(kit);
  EXPECT_EQ(kit.screen.CursorRow(), 1);
  EXPECT_EQ(kit.screen.CursorColumn(), 9);
  EXPECT_EQ(kit.screen.Attribute(), attribute);
  EXPECT_EQ(kit.screen.Window(), (ScreenRect{1, 1, 80, 23}));
  // Output that scrolls the main window leaves rows 24 and 25 alone.
  for (int i = 0; i < 40; ++i) SendLine(kit, "line " + std::to_string(i));
  EXPECT_EQ(kit.screen.Dump(25, 25), kRow25);
  EXPECT_EQ(kit.screen.DumpAttributes(24, 25), kAttributes);
}

TEST_F(StatusLineTest, RefreshWritesOnlyMinutesAndClock) {
  kit.caller.LocalMode = false;
  DrawStatusLine(kit);
  const std::string before = kit.screen.Dump(24, 25);
  clock.SetTime(16, 5);  // 125 minutes in: -65 left
  RefreshStatusLine(kit);
  std::string expected = before;
  expected.replace(before.find("60\n"), 2, "-65");
  expected.replace(expected.find("14:00"), 5, "16:05");
  EXPECT_EQ(kit.screen.Dump(24, 25), expected);
  EXPECT_EQ(kit.screen.DumpAttributes(24, 25), kAttributes);
  EXPECT_EQ(kit.screen.At(24, 77).ch, '-');
  EXPECT_EQ(kit.screen.At(25, 75).ch, '1');
}

TEST(MinuteTurnTest, MillisecondsToTheNextMinute) {
  const struct {
    int second;
    int hundredths;
    int ms;
  } cases[] = {{0, 0, 60000}, {0, 1, 59990}, {30, 50, 29500}, {59, 99, 10}, {60, 0, 1000}};
  for (const auto& c : cases) {
    LocalTime now;
    now.second = c.second;
    now.hundredths = c.hundredths;
    EXPECT_EQ(MillisecondsToNextMinute(now), c.ms) << c.second << "." << c.hundredths;
  }
}

TEST_F(StatusLineTest, StatusClockRefreshesOnlyWhenTheMinuteTurns) {
  DrawStatusLine(kit);
  clock.SetNow({2026, 12, 17, 14, 0, 45, 0});
  StatusClock status_clock(kit);
  kit.screen.WriteAt(25, 75, 0x70, "xxxxx");
  EXPECT_EQ(status_clock.Follow(), 15000);
  EXPECT_EQ(kit.screen.Dump(25, 25).substr(74), "xxxxx\n");
  clock.SetNow({2026, 12, 17, 14, 1, 0, 20});
  EXPECT_EQ(status_clock.Follow(), 59800);
  EXPECT_EQ(kit.screen.Dump(25, 25).substr(73), " 14:01\n");
  EXPECT_EQ(kit.screen.Dump(24, 24).substr(64), "Time Left : 59\n");
}

TEST_F(StatusLineTest, EndDoorTellsTheSysopWhyAndLetsTheLineGo) {
  struct {
    const char* name;
    bool local;
    bool carrier;
    bool bell;
    std::string sent;
    std::string reason;
  } cases[] = {
      {"local", true, true, false, "", "No input for over 2 minutes!!"},
      {"silent caller", false, true, true, "\a\r\n", "No input for over 2 minutes!!"},
      {"lost caller", false, false, false, "", "Carrier lost."},
  };
  for (const auto& c : cases) {
    if (!c.local) Remote();
    port.SetCarrier(c.carrier);
    SendLine(kit, "menu");
    port.ClearSent();
    EXPECT_EQ(ExitCodeOf([&] { EndDoor(kit, c.bell); }), 0) << c.name;
    EXPECT_EQ(port.Sent(), c.sent) << c.name;
    EXPECT_EQ(Main(), "Program exiting... " + c.reason + "\nReturning control to BBS.\n" + std::string(21, '\n'))
        << c.name;
    EXPECT_EQ(port.Deactivated(), !c.local) << c.name;
  }
}

}  // namespace
}  // namespace ky
