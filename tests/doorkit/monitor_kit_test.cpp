#include "doorkit/monitor_kit.h"

#include <gtest/gtest.h>

#include "doorkit/input.h"
#include "doorkit/output.h"
#include "doorkit/monitor_kit_fixture.h"
#include "doorkit/show_text_file.h"
#include "doorkit/sysop_keys.h"

namespace ky {
namespace {

using testing::MonitorKitTest;

// A monitor that attaches while the door waits gets the screen within the
// wait, whichever wait it is; the caller's key ends each.
TEST_F(MonitorKitTest, EveryWaitServesAMonitorThatAttachesDuringIt) {
  Remote();
  board.Write("LONG.TXT", [] {
    std::string text;
    for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
  }());
  struct Case {
    const char* wait;
    std::function<void()> run;
    bool sysop_ends = false;  // F10 ends the chat; the caller's key wakes the wait to see it
  };
  const Case cases[] = {
      {"a key wait", [this] { WaitKey(kit); }},
      {"the pager's pause", [this] { ShowTextFile(kit, "LONG.TXT"); }},
      {"the chat",
       [this] {
         keyboard.Push(std::string(1, static_cast<char>(kScanF10)));  // the 0 before it is read
         uint8_t key = 0;
         SysopKey(kit, key);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    shown_in_time = false;
    const double now = Elapsed();
    AttachAt(now + 1);
    At(now + 3, [this, &c] {
      if (c.sysop_ends) keyboard.PushExtended(kScanF10);
      port.Feed("x");
    });
    c.run();
    EXPECT_TRUE(shown_in_time);
    EXPECT_GE(Elapsed(), now + 3);
    kit.line.Queue()->FlushReceive();
    while (keyboard.KeyPressed()) keyboard.ReadKey();
    monitor.reset();
  }
}

// Text for a caller who takes nothing waits for room on the line; the
// monitor is served meanwhile.
TEST_F(MonitorKitTest, SendingToACallerWhoTakesNothingServesTheMonitor) {
  Remote();
  port.SetPeerStalled(true);
  port.OnPump([this] {
    clock.AdvanceTicks(1);
    RunDue();
  });
  AttachAt(1);
  At(3, [this] { port.SetPeerStalled(false); });
  // More lines than the line's queue holds.
  for (size_t sent = 0; sent < 2 * kTransmitBufferSize; sent += 80) SendLine(kit, std::string(78, 'x'));
  EXPECT_TRUE(shown_in_time);
  EXPECT_GE(Elapsed(), 3);
}

TEST_F(MonitorKitTest, APauseServesTheMonitorForItsWholeLength) {
  AttachAt(0.5);
  kit.delay(2000);
  EXPECT_TRUE(shown_in_time);
  EXPECT_GE(Elapsed(), 2);
  EXPECT_LT(Elapsed(), 2.2);
}

TEST_F(MonitorKitTest, AListShowsTheTimeSinceTheVisitBeganUntilTheFirstKey) {
  Remote();
  clock.AdvanceSeconds(10);
  EXPECT_EQ(KitNodeInfo(kit).idle_seconds, 10u);
  At(5, [this] { port.Feed("x"); });
  WaitKey(kit);
  clock.AdvanceSeconds(3);
  EXPECT_EQ(KitNodeInfo(kit).idle_seconds, 3u);
}

}  // namespace
}  // namespace ky
