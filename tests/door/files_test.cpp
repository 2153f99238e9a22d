// The door's small file readers: "KSPATH.CFG" and the dates of turn files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>

#include "door/archive_dir.h"
#include "door/file_stamp.h"
#include "fakes/scratch_dir.h"

namespace ky {
namespace {

using testing::ScratchDir;

TEST(ArchiveDir, FirstLineWithoutTrailingBlanks) {
  ScratchDir dir(true);
  EXPECT_EQ(ReadArchiveDir(), "");  // missing: the working directory
  struct Case {
    std::string contents;
    std::string dir;
  } cases[] = {
      {"C:\\GAMES\\KS\\   \r\nsecond line\r\n", "C:\\GAMES\\KS\\"},
      {"/srv/ks/\n", "/srv/ks/"},
      {"archive/\t \x1a", "archive/"},
      {"", ""},
      {std::string(300, 'a') + "\r\n", std::string(255, 'a')},
  };
  for (const Case& c : cases) {
    dir.Write("kspath.cfg", c.contents);  // found whatever its letter case
    EXPECT_EQ(ReadArchiveDir(), c.dir) << c.contents;
  }
}

TEST(ArchiveDir, ADirectoryOfThatNameIsNoFile) {
  ScratchDir dir(true);
  mkdir((dir / "KSPATH.CFG").c_str(), 0755);
  EXPECT_EQ(ReadArchiveDir(), "");
}

TEST(FileStamp, TwoDigitsEverywhereButTheYear) {
  EXPECT_EQ(StampText({2026, 3, 7, 21, 5, 9, 0}), "2026/03/07   21:05:09");
  EXPECT_EQ(StampText({2027, 1, 5, 8, 3, 0, 0}), "2027/01/05   08:03:00");
  EXPECT_EQ(StampText({1999, 12, 31, 23, 59, 59, 0}), "1999/12/31   23:59:59");
}

TEST(FileStamp, ModificationTimeOfAReadableFile) {
  ScratchDir dir(true);
  dir.Write("game1/player3.trn", "orders");
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 5;
  when.tm_hour = 8;
  when.tm_min = 3;
  when.tm_sec = 0;
  when.tm_isdst = -1;
  const utimbuf times{std::mktime(&when), std::mktime(&when)};
  ASSERT_EQ(utime((dir / "game1/player3.trn").c_str(), &times), 0);
  EXPECT_EQ(FileStamp("GAME1\\PLAYER3.TRN"), "2026/01/05   08:03:00");
  EXPECT_EQ(FileStamp("GAME1\\PLAYER4.TRN"), std::nullopt);
  EXPECT_EQ(FileStamp("GAME1"), std::nullopt);
  if (geteuid() != 0) {
    chmod((dir / "game1/player3.trn").c_str(), 0);
    EXPECT_EQ(FileStamp("GAME1\\PLAYER3.TRN"), std::nullopt);
  }
}

}  // namespace
}  // namespace ky
