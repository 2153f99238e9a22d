#include "doorkit/door_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fakes/fake_clock.h"
#include "fakes/scratch_dir.h"

namespace ky {
namespace {

TEST(DoorLogTest, EveryEventIsOneUtf8LineWithTheTimeAndNode) {
  const LocalTime when{2026, 12, 17, 9, 5, 3, 0};
  EXPECT_EQ(DoorLogLine(when, "1", "start: caller \"Ann\" on COM1"),
            "2026-12-17 09:05:03 node 1: start: caller \"Ann\" on COM1\n");
  // Code page 437 names come out as UTF-8; control bytes never break the line.
  EXPECT_EQ(DoorLogLine(when, "p42", "start: caller \"J\x81rgen\n\x1b[2JX\""),
            "2026-12-17 09:05:03 node p42: start: caller \"J\xC3\xBCrgen??[2JX\"\n");
}

TEST(DoorLogTest, NodesAppendToOneFile) {
  testing::ScratchDir board;
  testing::FakeClock clock;
  const std::string path = (board / kDoorLogName).string();
  {
    DoorLog first(clock, "1", path);
    DoorLog second(clock, "2", path);
    first.Event("start");
    second.Event("start");
    first.Event("end: the caller quit");
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string stamp = DoorLogLine(clock.Now(), "", "").substr(0, 20);
  EXPECT_EQ(text.str(), stamp + "node 1: start\n" + stamp + "node 2: start\n" + stamp + "node 1: end: the caller quit\n");
  EXPECT_EQ(DoorLog(clock, "1", path).Problem(), "");
}

// The door runs on without its log, and can tell the sysop why.
TEST(DoorLogTest, ALogThatCannotBeOpenedSaysWhy) {
  testing::ScratchDir board;
  testing::FakeClock clock;
  const std::string path = (board / "no such folder" / kDoorLogName).string();
  DoorLog log(clock, "1", path);
  EXPECT_EQ(log.Problem(), path + ": No such file or directory");
  log.Event("start");
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace ky
