#include "doorkit/sysop_keys.h"

#include "doorkit/input.h"
#include "doorkit/line_editor.h"
#include "doorkit/output.h"
#include "kit_fixture.h"

namespace ky {
namespace {

using testing::KitTest;
using testing::kF10;
using testing::kF8;

class SysopKeysTest : public KitTest {
 protected:
  SysopKeysTest() { kit.values.SysopKeys = true; }
};

const std::string kChatOpening =
    " \r\n"
    "\x1b[1;31m  The SysOp wants to chat with you! \r\n"
    "  SysOp, Press F10 again to exit CHAT mode. \x1b[1;32m\r\n";
const std::string kChatClosing =
    " \r\n"
    " \x1b[1;31m Hit the ENTER key once to continue...\x1b[1;37m\r\n";

TEST_F(SysopKeysTest, ChatShowsBothSidesTypingUntilF10) {
  Remote();
  keyboard.Push(kF10);
  At(1, [&] { port.Feed("yo"); });
  At(2, [&] { keyboard.Push("hi" + kF8 + "\b"); });
  At(3, [&] { port.Feed("\r\x01" "!"); });
  At(4, [&] { keyboard.Push(kF10); });
  EXPECT_EQ(WaitKey(kit), ' ');
  EXPECT_EQ(port.Sent(), kChatOpening + "yohiB\b \b\r\n" + std::string(kRejectSignal) + "!" + kChatClosing);
  EXPECT_EQ(Main(),
            "\n"
            "  The SysOp wants to chat with you!\n"
            "  SysOp, Press F10 again to exit CHAT mode.\n"
            "yohi\n"
            "!\n"  // the closing notice's blank line follows the last key
            "  Hit the ENTER key once to continue...\n" +
                std::string(17, '\n'));
}

TEST_F(SysopKeysTest, ChatOpenedInsideALineAddsOneBlank) {
  Remote();
  port.Feed("ab");
  At(1, [&] { keyboard.Push(kF10); });
  At(2, [&] { keyboard.Push(kF10); });
  At(3, [&] { port.Feed("\r"); });
  std::string typed;
  InputLine(kit, typed, 9);
  EXPECT_EQ(typed, "ab ");
  EXPECT_EQ(port.Sent(), "ab" + kChatOpening + kChatClosing + " ");
}

TEST_F(SysopKeysTest, SilentChatEndsLikeAnyWait) {
  Remote();
  keyboard.Push(kF10);
  EXPECT_EQ(ExitCodeOf([&] { WaitKey(kit); }), 0);
  EXPECT_EQ(port.Sent(), kChatOpening + "\a\r\n\a\r\n");
  EXPECT_GT(Elapsed(), 121);
  EXPECT_NE(Main().find("No input for over 2 minutes!!"), std::string::npos);
}

TEST_F(SysopKeysTest, CarrierLostInChatEndsTheVisit) {
  Remote();
  keyboard.Push(kF10);
  At(3, [&] { port.SetCarrier(false); });
  EXPECT_EQ(ExitCodeOf([&] { WaitKey(kit); }), 0);
  EXPECT_EQ(port.Sent(), kChatOpening);
  EXPECT_NE(Main().find("Program exiting... Carrier lost."), std::string::npos);
}

TEST_F(SysopKeysTest, F10LocallyOnlyExplains) {
  keyboard.Push(kF10);
  EXPECT_EQ(WaitKey(kit), 0);
  EXPECT_EQ(kit.screen.Dump(1, 1), " F10 doesn't work if your logged on locally stupid!\n");
}

TEST_F(SysopKeysTest, OtherFunctionKeysAreSwallowed) {
  Remote();
  keyboard.Push(testing::Extended(59) + "q");
  EXPECT_EQ(WaitKey(kit), 0);
  EXPECT_EQ(WaitKey(kit), 'q');
  EXPECT_EQ(port.Sent(), "");
}

TEST_F(SysopKeysTest, F8KicksTheCaller) {
  const std::string farewell =
      "The clouds begin to part....You look up to the sky.\r\n"
      "The SysOp looks down at you.  The SysOp speaks...\r\n"
      " 'Sorry, but I'm kicking you of this door.' \r\n";
  for (bool local : {true, false}) {
    if (!local) Remote();
    SendLine(kit, "menu");
    port.ClearSent();
    delays.clear();
    keyboard.Push(kF8);
    EXPECT_EQ(ExitCodeOf([&] { WaitKey(kit); }), 0);
    EXPECT_EQ(port.Sent(), local ? "" : "\x1b[2J\x1b[H" + farewell);
    EXPECT_EQ(port.Deactivated(), !local);
    EXPECT_EQ(delays, std::vector<int>{100});
    EXPECT_EQ(kit.screen.Dump(1, 4),
              "The clouds begin to part....You look up to the sky.\n"
              "The SysOp looks down at you.  The SysOp speaks...\n"
              " 'Sorry, but I'm kicking you of this door.'\n\n");
  }
}

}  // namespace
}  // namespace ky
