#include "doorkit/file_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "fakes/scratch_dir.h"

namespace ky {
namespace {

using testing::ScratchDir;

TEST(FileChecks, OpenNeedsAnExistingWritableRegularFile) {
  ScratchDir dir;
  const auto file = dir.Write("SCORE.LOG", "x");
  std::filesystem::create_directory(dir / "GAME1");
  EXPECT_TRUE(CanOpenFile(file.string()));
  EXPECT_TRUE(CanOpenFile((dir / "score.log").string()));  // any letter case
  EXPECT_FALSE(CanOpenFile((dir / "MISSING.LOG").string()));
  EXPECT_FALSE(CanOpenFile((dir / "GAME1").string()));
  EXPECT_TRUE(CanReadFile(file.string()));
  EXPECT_FALSE(CanReadFile((dir / "GAME1").string()));
}

TEST(FileChecks, ReadOnlyFileCanBeReadButNotOpened) {
  ScratchDir dir;
  const auto file = dir.Write("ERROROLD.LOG", "x");
  chmod(file.c_str(), 0444);
  EXPECT_FALSE(CanOpenFile(file.string()));
  EXPECT_TRUE(CanReadFile(file.string()));
}

TEST(FileChecks, CreateLeavesNothingBehind) {
  ScratchDir dir;
  EXPECT_TRUE(CanCreateFile((dir / "NEW.TRN").string()));
  EXPECT_FALSE(std::filesystem::exists(dir / "NEW.TRN"));
  EXPECT_FALSE(CanCreateFile((dir / "NODIR" / "NEW.TRN").string()));
  EXPECT_FALSE(std::filesystem::exists(dir / "NODIR"));
  const auto existing = dir.Write("OLD.TRN", "keep");
  EXPECT_TRUE(CanCreateFile(existing.string()));
  EXPECT_EQ(ScratchDir::Read(existing), "keep");
}

TEST(FileChecks, LongNamesAreCutAt79) {
  ScratchDir dir(/*enter=*/true);
  const std::string name(79, 'A');
  dir.Write(name, "x");
  EXPECT_TRUE(CanOpenFile(name + "EXTRA"));
}

}  // namespace
}  // namespace ky
