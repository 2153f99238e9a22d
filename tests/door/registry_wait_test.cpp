#include "door/registry_wait.h"

#include <gtest/gtest.h>

#include "doorkit/kit_fixture.h"
#include "doorkit/monitor_kit_fixture.h"
#include "fakes/lock_holder.h"
#include "fakes/scratch_dir.h"
#include "registry/registry_files.h"

namespace ky {
namespace {

// The door reads a game that another program (NITEJOB) holds; every pause
// of the wait moves the fake clock by its length, and the test's script
// runs at the moments it names.
class RegistryWaitTest : public testing::KitTest {
 protected:
  RegistryWaitTest() {
    kit.delay = [this](int ms) {
      delays.push_back(ms);
      clock.AdvanceTicks(static_cast<uint32_t>(ms * kTicksPerSecond / 1000 + 0.5));
      RunDue();
    };
  }

  testing::ScratchDir dir{true};
  GameRecords fresh_game = EnsureAndReadGame(1, [] {});
  testing::LockHolder holder{(dir / "PUSER1.DAT").string()};
  RegistryWait wait{kit};
};

TEST_F(RegistryWaitTest, CallerIsToldOnceAfterThreeSecondsAndTheDoorGoesOn) {
  Remote();
  ASSERT_TRUE(holder.Holding());
  std::string sent_at_2;
  At(2.5, [&] { sent_at_2 = port.Sent(); });
  At(40, [&] { holder.Release(); });
  EXPECT_EQ(ReadPlayerNames(1), DefaultPlayerNames());
  EXPECT_EQ(sent_at_2, "");
  EXPECT_EQ(port.Sent(), std::string(kGamesBeingUpdated) + "\r\n");
  EXPECT_GE(Elapsed(), 40);
  EXPECT_LT(Elapsed(), 41);
  for (int ms : delays) EXPECT_EQ(ms, RegistryWait::kPauseMs);

  // A later wait tells the caller again.
  testing::LockHolder again((dir / "PUSER1.DAT").string());
  port.ClearSent();
  At(Elapsed() + 5, [&] { again.Release(); });
  ReadPlayerNames(1);
  EXPECT_EQ(port.Sent(), std::string(kGamesBeingUpdated) + "\r\n");
}

TEST_F(RegistryWaitTest, HangUpWhileWaitingEndsTheVisitWithinASecond) {
  Remote();
  At(10, [&] { port.SetCarrier(false); });
  const std::string before = testing::ScratchDir::Read(dir / "PUSER1.DAT");
  EXPECT_EQ(ExitCodeOf([&] { UpdatePlayerNames(1, [](PlayerNameRecord& r) { r.Names[0] = "Jo Caller"; }); }), 0);
  EXPECT_LT(Elapsed(), 11);
  EXPECT_EQ(Main().substr(0, 58), "Program exiting... Carrier lost.\nReturning control to BBS.");
  EXPECT_TRUE(port.Deactivated());
  holder.Release();
  EXPECT_EQ(testing::ScratchDir::Read(dir / "PUSER1.DAT"), before);
}

TEST_F(RegistryWaitTest, LocalModeWaitsAndSaysSoOnTheLocalScreen) {
  At(4, [&] { holder.Release(); });
  ReadPlayerNames(1);
  EXPECT_NE(Main().find("The games are being updated right now."), std::string::npos);
  EXPECT_EQ(port.Sent(), "");
}

// The wait's pauses serve the sysop's monitor: one that attaches while the
// door waits sees the caller told why nothing happens.
class RegistryWaitMonitorTest : public testing::MonitorKitTest {
 protected:
  GameRecords fresh_game = EnsureAndReadGame(1, [] {});
  testing::LockHolder holder{(board / "PUSER1.DAT").string()};
  RegistryWait wait{kit};
};

TEST_F(RegistryWaitMonitorTest, AMonitorAttachingDuringTheWaitIsServedAtOnce) {
  Remote();
  ASSERT_TRUE(holder.Holding());
  AttachAt(4);
  At(10, [&] { holder.Release(); });
  EXPECT_EQ(ReadPlayerNames(1), DefaultPlayerNames());
  EXPECT_GE(Elapsed(), 10);
  EXPECT_TRUE(shown_in_time);
  ASSERT_TRUE(monitor->Read());
  ScreenModel watched;
  ShowImage(monitor->image, watched);
  const std::string shown = watched.Dump(1, 23);
  EXPECT_NE(shown.find("The games are being updated right now."), std::string::npos) << shown;
}

}  // namespace
}  // namespace ky
