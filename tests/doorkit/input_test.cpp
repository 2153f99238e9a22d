#include "doorkit/input.h"

#include "doorkit/line_editor.h"
#include "doorkit/output.h"
#include "doorkit/status_line.h"
#include "kit_fixture.h"

namespace ky {
namespace {

using testing::KitTest;

class WaitKeyTest : public KitTest {};

TEST_F(WaitKeyTest, SilentCallerIsRungAtOneMinuteAndLetGoAtTwo) {
  Remote();
  DrawStatusLine(kit);
  std::string sent_at_60;
  At(30, [&] { clock.SetTime(14, 1); });
  At(60.5, [&] { sent_at_60 = port.Sent(); });
  EXPECT_EQ(ExitCodeOf([&] { WaitKey(kit); }), 0);
  EXPECT_EQ(sent_at_60, "");
  // The bell line, then the end's own bell line.
  EXPECT_EQ(port.Sent(), "\a\r\n\a\r\n");
  EXPECT_GT(Elapsed(), 121);
  EXPECT_LT(Elapsed(), 121.1);
  EXPECT_EQ(kit.screen.Dump(1, 2), "Program exiting... No input for over 2 minutes!!\nReturning control to BBS.\n");
  EXPECT_TRUE(port.Deactivated());
}

TEST_F(WaitKeyTest, BellLineComesOnceAndRefreshesTheStatusLine) {
  Remote();
  DrawStatusLine(kit);
  std::string status_after_bell;
  At(30, [&] { clock.SetTime(14, 1); });
  At(61.5, [&] { status_after_bell = kit.screen.Dump(24, 25); });
  At(90, [&] { port.Feed("x"); });
  EXPECT_EQ(WaitKey(kit), 'x');
  EXPECT_EQ(port.Sent(), "\a\r\n");
  EXPECT_NE(status_after_bell.find("Time Left : 59\n"), std::string::npos);
  EXPECT_NE(status_after_bell.find("14:01"), std::string::npos);
  // Every call counts its own two minutes afresh.
  At(Elapsed() + 100, [&] { port.Feed("y"); });
  EXPECT_EQ(WaitKey(kit), 'y');
  EXPECT_EQ(port.Sent(), "\a\r\n\a\r\n");
}

// The wait sleeps to its next deadline (the minute on the status clock,
// then the bell) in one pass each, and a key ends the long sleep at once.
TEST_F(WaitKeyTest, SleepsToTheNextDeadlineAndInputEndsTheSleep) {
  Remote();
  DrawStatusLine(kit);
  clock.SetNow({2026, 12, 17, 14, 0, 30, 50});
  At(29.5, [&] { clock.SetNow({2026, 12, 17, 14, 1, 0, 0}); });
  At(45, [&] { port.Feed("x"); });
  EXPECT_EQ(WaitKey(kit), 'x');
  // 29.5 s to the minute; then 61.04 s to the bell, less the 29.5 s passed.
  ASSERT_EQ(timeouts.size(), 2u);
  EXPECT_EQ(timeouts[0], 29500);
  EXPECT_NEAR(timeouts[1], 61044 - 29500, 60);
  EXPECT_GE(Elapsed(), 45);
  EXPECT_LT(Elapsed(), 45.1);
  EXPECT_EQ(kit.screen.Dump(25, 25).substr(73), " 14:01\n");
  EXPECT_EQ(port.Sent(), "");
}

// A wait that only timed out reads nothing: the line is pumped when the
// wait begins, at the bell and when input comes, never at the minute.
TEST_F(WaitKeyTest, TimedOutPassesDoNotReadTheLine) {
  Remote();
  std::vector<double> pumped_at;
  port.OnPump([&] { pumped_at.push_back(Elapsed()); });
  At(90, [&] { port.Feed("x"); });
  EXPECT_EQ(WaitKey(kit), 'x');
  EXPECT_EQ(port.Sent(), "\a\r\n");
  ASSERT_FALSE(pumped_at.empty());
  for (double at : pumped_at) {
    EXPECT_TRUE(at == 0 || (at > 61 && at < 61.1) || at == Elapsed()) << at;
  }
  EXPECT_EQ(idle_passes, 3);  // the minute (fake clock's time stands still), the bell, the key
}

// A key that comes in while the wait looks at the line (either look reads
// it) is seen before the wait sleeps, not a minute later at the bell.
TEST_F(WaitKeyTest, InputThatArrivesWhileTheWaitLooksIsNotSleptThrough) {
  for (int arrives_at_pump : {1, 2}) {
    Remote();
    int pumps = 0;
    port.OnPump([&] {
      if (++pumps == arrives_at_pump) port.Feed("x");
    });
    const int passes_before = idle_passes;
    EXPECT_EQ(WaitKey(kit), 'x') << arrives_at_pump;
    EXPECT_EQ(idle_passes, passes_before) << arrives_at_pump;
    EXPECT_EQ(port.Sent(), "") << arrives_at_pump;
  }
}

TEST_F(WaitKeyTest, LostCarrierEndsTheVisitAtOnce) {
  Remote();
  At(10, [&] { port.SetCarrier(false); });
  EXPECT_EQ(ExitCodeOf([&] { WaitKey(kit); }), 0);
  EXPECT_LT(Elapsed(), 10.1);
  EXPECT_EQ(port.Sent(), "");
  EXPECT_EQ(kit.screen.Dump(1, 2), "Program exiting... Carrier lost.\nReturning control to BBS.\n");
  EXPECT_TRUE(port.Deactivated());
}

TEST_F(WaitKeyTest, CallerWhoStopsReadingIsLostAfterTwoMinutes) {
  Remote();
  port.SetPeerStalled(true);
  port.OnPump([&] { clock.AdvanceTicks(1); });
  const std::string row(79, '*');
  for (int rows = 0; rows < 200; ++rows) SendLine(kit, row);  // far more than the queue holds
  EXPECT_GE(Elapsed(), ModemLine::kStalledSeconds);
  EXPECT_LT(Elapsed(), ModemLine::kStalledSeconds + 1);
  const double output_done = Elapsed();
  EXPECT_EQ(ExitCodeOf([&] { WaitKey(kit); }), 0);
  EXPECT_LT(Elapsed() - output_done, 1);
  EXPECT_EQ(port.Sent(), "");
  EXPECT_EQ(kit.line.QueuedBytes(), 0u);
  EXPECT_EQ(kit.screen.Dump(1, 2), "Program exiting... Carrier lost.\nReturning control to BBS.\n");
  EXPECT_TRUE(port.Deactivated());
}

TEST_F(WaitKeyTest, LocalKeysComeFirstAndCountAsTheCallers) {
  Remote();
  port.Feed("r");
  keyboard.Push("k");
  EXPECT_EQ(WaitKey(kit), 'k');
  EXPECT_EQ(WaitKey(kit), 'r');
  EXPECT_EQ(idle_passes, 0);
}

TEST_F(WaitKeyTest, LocalModeWaitsWithoutWatch) {
  At(500, [&] { keyboard.Push("z"); });
  EXPECT_EQ(WaitKey(kit), 'z');
  EXPECT_GE(Elapsed(), 500);
  EXPECT_EQ(Main(), std::string(23, '\n'));  // no bell line
  EXPECT_GT(refreshes, 0);                   // the sysop's terminal is kept up to date while waiting
}

TEST_F(WaitKeyTest, ExtendedKeysWithoutSysopKeysComeInTwoCalls) {
  keyboard.Push(testing::kF10);
  EXPECT_EQ(WaitKey(kit), 0);
  EXPECT_EQ(WaitKey(kit), 68);
}

TEST_F(WaitKeyTest, StatusLineIsRefreshedAfterEveryKey) {
  DrawStatusLine(kit);
  clock.SetTime(14, 5);
  keyboard.Push("a");
  WaitKey(kit);
  EXPECT_EQ(kit.screen.Dump(24, 24).substr(64), "Time Left : 55\n");
  EXPECT_EQ(kit.screen.Dump(25, 25).substr(73), " 14:05\n");
}

class InputLineTest : public KitTest {};

TEST_F(InputLineTest, EchoesAndSignalsOnBothSides) {
  Remote();
  port.Feed("abcd\r");
  std::string typed = "junk";
  InputLine(kit, typed, 3);
  EXPECT_EQ(typed, "abc");
  EXPECT_EQ(port.Sent(), "abc" + std::string(kLineFullSignal));
  EXPECT_EQ(kit.screen.Dump(1, 1), "abc\n");
}

TEST_F(InputLineTest, LocalKeysEditTheSameLine) {
  Remote();
  port.Feed("ab");
  At(1, [&] { keyboard.Push("\x1b" "c\t\r"); });
  std::string typed;
  InputLine(kit, typed, 20);
  EXPECT_EQ(typed, "c   ");
  EXPECT_EQ(port.Sent(), "ab\b \b\b \bc   ");
}

TEST_F(InputLineTest, LineEndBeforeAnEchoInColumn80) {
  Remote();
  SendText(kit, std::string(79, '.'));
  port.ClearSent();
  port.Feed("xy\r");
  std::string typed;
  InputLine(kit, typed, 9);
  EXPECT_EQ(typed, "xy");
  EXPECT_EQ(port.Sent(), "\r\nxy");
  EXPECT_EQ(kit.screen.Dump(1, 2), std::string(79, '.') + "\nxy\n");
}

TEST_F(InputLineTest, LineEndsFollowTheCallersColumnNotTheLocalScreen) {
  Remote();
  const std::string dots(79, '.');
  struct {
    const char* name;
    std::function<void()> before;
    std::string sent;
  } cases[] = {
      {"local cursor in column 80 only", [&] { kit.screen.GotoXY(80, 5); }, "xy"},
      {"sysop's own line in column 80", [&] { kit.local.Write(dots); }, "xy"},
      {"caller in column 80, local window narrowed", [&] {
         SendText(kit, dots);
         kit.screen.SetWindow(1, 1, 40, 23);
       }, "\r\nxy"},
      {"caller moved to column 80", [&] { SendText(kit, std::string(69, '.') + "\x1b[11C"); }, "\r\nxy"},
      {"caller moved back from column 80", [&] { SendText(kit, dots + "\x1b[10D"); }, "xy"},
      {"caller's screen cleared", [&] { SendText(kit, dots); ClearScreen(kit); }, "xy"},
  };
  for (const auto& c : cases) {
    SendNewLine(kit);
    kit.screen.SetWindow(1, 1, 80, 23);
    c.before();
    port.ClearSent();
    port.Feed("xy\r");
    std::string typed;
    InputLine(kit, typed, 9);
    EXPECT_EQ(port.Sent(), c.sent) << c.name;
  }
}

TEST_F(InputLineTest, LostCarrierEndsTheVisit) {
  Remote();
  port.Feed("ab");
  At(5, [&] { port.SetCarrier(false); });
  std::string typed;
  EXPECT_EQ(ExitCodeOf([&] { InputLine(kit, typed, 9); }), 0);
  EXPECT_EQ(port.Sent(), "ab");
  EXPECT_NE(Main().find("Program exiting... Carrier lost."), std::string::npos);
}

TEST_F(InputLineTest, LocalF10IsRejectedInsideALine) {
  kit.values.SysopKeys = true;
  keyboard.Push("a" + testing::kF10 + "\r");
  std::string typed;
  InputLine(kit, typed, 9);
  EXPECT_EQ(typed, "a");
  EXPECT_EQ(kit.screen.Dump(1, 2), "a F10 doesn't work if your logged on locally stupid!\n\n");
  EXPECT_EQ(port.Sent(), "");
}

}  // namespace
}  // namespace ky
