#include "doorkit/crash_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "doorkit/door_exit.h"
#include "doorkit/door_settings.h"
#include "platform/process/runtime_error.h"
#include "fakes/fake_clock.h"
#include "fakes/recording_screen.h"
#include "fakes/scratch_dir.h"

namespace ky {
namespace {

using testing::FakeClock;
using testing::RecordingScreen;
using testing::ScratchDir;

// Reports the error and returns the exit code it ends the door with.
int Report(const StartupError& error, RecordingScreen& screen, const Clock& clock) {
  try {
    ReportStartupError(error, screen, clock);
  } catch (const DoorExit& exit) {
    return exit.code;
  }
  ADD_FAILURE() << "ReportStartupError returned";
  return -1;
}

std::string ScreenReport(int number, const std::string& message) {
  return std::string("\x1b[2J") + "\r\n" + "This door has crashed.  Please find out where it crashed.\r\n" +
         kCrashAuthorLine + "\r\n" + "ERROR " + std::to_string(number) + "\r\n" + message + "\r\n" + "\r\n" +
         "Report error message to Author.\r\n" + "\r\n";
}

TEST(CrashReport, MessagesByNumber) {
  struct {
    uint8_t number;
    std::string item;
    std::string message;
  } cases[] = {
      {kTooManyParameters, "", "Command line arguement overflow."},
      {kBadParameter, "", "Incorrect command line arguement."},
      {kDropFileMissing, "/bbs/node1/Door.Sys", " /bbs/node1/Door.Sys Does not exist!"},
      {kDropFileCorrupt, "C:/BBS/Door.Sys", "Corrupt C:/BBS/Door.Sys."},
      {kSecondDropFile, "", "Command line arguement overflow."},
      {kDropFileDirectoryMissing, "", " FILE PATH TO DROP FILE DOES NOT EXIST."},
  };
  for (const auto& c : cases) EXPECT_EQ(StartupErrorMessage({c.number, c.item}), c.message) << int(c.number);
}

TEST(CrashReport, EntryWritesNumbersWithoutFill) {
  EXPECT_EQ(CrashEntry("Corrupt Door.Sys.", {2026, 3, 1, 9, 5, 7, 0}),
            "This Door has just crashed.  Time : 9:5:7  \r\n"
            "Date : 3/1/2026.\r\n"
            "Corrupt Door.Sys.\r\n"
            "\r\n");
  EXPECT_EQ(CrashEntry("x", {1999, 12, 31, 23, 59, 5, 0}),
            "This Door has just crashed.  Time : 23:59:5  \r\nDate : 12/31/1999.\r\nx\r\n\r\n");
}

TEST(CrashReport, ReportsOnScreenAppendsToLogAndEndsWithZero) {
  ScratchDir dir(/*enter=*/true);
  FakeClock clock;
  clock.SetNow({2026, 3, 1, 9, 5, 7, 0});
  RecordingScreen screen;

  EXPECT_EQ(Report({kDropFileCorrupt, "/bbs/Door.Sys"}, screen, clock), 0);
  EXPECT_EQ(screen.Text(), ScreenReport(5, "Corrupt /bbs/Door.Sys."));
  const std::string first = CrashEntry("Corrupt /bbs/Door.Sys.", clock.Now());
  EXPECT_EQ(ScratchDir::Read(dir / "error.log"), first);

  clock.SetTime(23, 59, 5);
  screen.Reset();
  EXPECT_EQ(Report({kBadParameter, ""}, screen, clock), 0);
  EXPECT_EQ(screen.Text(), ScreenReport(2, "Incorrect command line arguement."));
  EXPECT_EQ(ScratchDir::Read(dir / "error.log"), first + CrashEntry("Incorrect command line arguement.", clock.Now()));
}

TEST(CrashReport, AppendsToALogOfAnyLetterCase) {
  ScratchDir dir(/*enter=*/true);
  dir.Write("ERROR.LOG", "old\r\n");
  FakeClock clock;
  RecordingScreen screen;
  Report({kTooManyParameters, ""}, screen, clock);
  EXPECT_EQ(ScratchDir::Read(dir / "ERROR.LOG"), "old\r\n" + CrashEntry("Command line arguement overflow.", clock.Now()));
  EXPECT_FALSE(std::filesystem::exists(dir / "error.log"));
}

// A log that cannot be written still leaves the report on the screen and an
// ordinary end; an existing read-only log is neither truncated nor replaced.
TEST(CrashReport, UnwritableLogStillReportsAndEndsWithZero) {
  FakeClock clock;
  {
    ScratchDir dir(/*enter=*/true);
    const auto log = dir.Write("error.log", "kept\r\n");
    chmod(log.c_str(), 0444);
    RecordingScreen screen;
    EXPECT_EQ(Report({kSecondDropFile, ""}, screen, clock), 0);
    EXPECT_EQ(screen.Text(), ScreenReport(7, "Command line arguement overflow."));
    EXPECT_EQ(ScratchDir::Read(log), "kept\r\n");
  }
  {
    ScratchDir dir(/*enter=*/true);
    std::filesystem::create_directory(dir / "error.log");
    RecordingScreen screen;
    EXPECT_EQ(Report({kDropFileDirectoryMissing, ""}, screen, clock), 0);
    EXPECT_EQ(screen.Text(), ScreenReport(9, " FILE PATH TO DROP FILE DOES NOT EXIST."));
  }
}

TEST(DoorExit, RunDoorEndsWithTheExitCodeOrTheRuntimeErrorNumber) {
  EXPECT_EQ(RunDoor([]() -> int { throw DoorExit{0}; }), 0);
  EXPECT_EQ(RunDoor([]() -> int { throw DoorExit{3}; }), 3);
  EXPECT_EQ(RunDoor([] { return 0; }), 0);
  char buffer[64] = {};
  std::FILE* out = fmemopen(buffer, sizeof buffer, "w");
  EXPECT_EQ(RunDoor([]() -> int { throw RuntimeError(101, "WriteOptions"); }, out), 101);
  std::fclose(out);
  EXPECT_STREQ(buffer, "Runtime error 101 at WriteOptions.\n");
}

}  // namespace
}  // namespace ky
