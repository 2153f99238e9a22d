#include "platform/process/program_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "fakes/scratch_dir.h"

namespace ky {
namespace {

using testing::ScratchDir;

TEST(SplitCommandTail, BlanksSeparateArguments) {
  using Words = std::vector<std::string>;
  struct {
    std::string tail;
    Words words;
  } cases[] = {
      {" GAME1 /38ab", {"GAME1", "/38ab"}},
      {" GAME1 /", {"GAME1", "/"}},
      {" GAME2 ", {"GAME2"}},
      {"  a   b  ", {"a", "b"}},
      {"x", {"x"}},
      {"", {}},
      {"   ", {}},
      {" $HOME;rm *", {"$HOME;rm", "*"}},  // no shell: these stay plain words
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandTail(c.tail), c.words) << c.tail;
}

TEST(SpawnProgramRunner, RunsTheProgramInTheWorkingDirectoryAndWaits) {
  ScratchDir dir(true);
  const auto script = dir.Write("HOST.EXE", "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > args.txt\nexit 3\n");
  chmod(script.c_str(), 0755);
  SpawnProgramRunner runner;
  const ProgramOutcome outcome = runner.Run("host.exe", " GAME1 * ");
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.exit_code, 3);
  EXPECT_EQ(ScratchDir::Read(dir / "args.txt"), "./HOST.EXE|GAME1|*|");
}

TEST(SpawnProgramRunner, MissingProgramIsNotStartedNotEvenFromThePath) {
  ScratchDir dir(true);
  const auto elsewhere = dir.Write("bin/cplayer.exe", "#!/bin/sh\ntouch ran\n");
  chmod(elsewhere.c_str(), 0755);
  const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir.Path() / "bin").c_str(), 1);
  SpawnProgramRunner runner;
  const bool started = runner.Run("cplayer.exe", " GAME1 /").started;
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_FALSE(started);
  EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
}

}  // namespace
}  // namespace ky
