#include "platform/files/dos_path.h"

#include <gtest/gtest.h>

#include "fakes/scratch_dir.h"

namespace ky {
namespace {

using testing::ScratchDir;

TEST(DosPath, FindsComponentsRegardlessOfCase) {
  ScratchDir dir;
  dir.Write("game1/player1.rst", "x");
  dir.Write("Door.Sys", "x");
  const std::string root = dir.Path().string();
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {root + "\\GAME1\\PLAYER1.RST", root + "/game1/player1.rst"},
      {root + "/game1/player1.rst", root + "/game1/player1.rst"},
      {root + "/DOOR.SYS", root + "/Door.Sys"},
      // A file that does not exist yet keeps the program's spelling inside the found directory.
      {root + "/GAME1/PLAYER1.TRN", root + "/game1/PLAYER1.TRN"},
      {root + "/GAME2/PLAYER1.TRN", root + "/GAME2/PLAYER1.TRN"},
      {root + "//GAME1//PLAYER1.RST", root + "/game1/player1.rst"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocatePath(c.name), c.expected) << c.name;
}

TEST(DosPath, ExactSpellingWinsOverOtherCases) {
  ScratchDir dir;
  dir.Write("puser1.dat", "lower");
  dir.Write("PUSER1.DAT", "upper");
  EXPECT_EQ(LocatePath((dir.Path() / "PUSER1.DAT").string()), (dir.Path() / "PUSER1.DAT").string());
  EXPECT_EQ(LocatePath((dir.Path() / "puser1.dat").string()), (dir.Path() / "puser1.dat").string());
}

TEST(DosPath, RelativeNamesStayRelative) {
  ScratchDir dir(/*enter=*/true);
  dir.Write("kspath.cfg", "x");
  EXPECT_EQ(LocatePath("KSPATH.CFG"), "kspath.cfg");
  EXPECT_EQ(LocatePath("GAME3\\SCORE.LOG"), "GAME3/SCORE.LOG");
  EXPECT_EQ(LocatePath("./KSPATH.CFG"), "./kspath.cfg");
}

TEST(DosPath, BackslashesBecomeSlashes) { EXPECT_EQ(WithSlashes("C:\\BBS\\Door.Sys"), "C:/BBS/Door.Sys"); }

}  // namespace
}  // namespace ky
