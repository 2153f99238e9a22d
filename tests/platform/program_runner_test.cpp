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

TEST(SpawnProgramRunner, EveryWayAProgramFailsIsNamed) {
  struct {
    const char* name;
    const char* contents;  // null: no such file
    mode_t mode;
    std::string trouble;
  } cases[] = {
      {"missing", nullptr, 0, "is missing"},
      {"not executable", "#!/bin/sh\nexit 0\n", 0644, "is not executable"},
      {"not a program", "MZ\x90\x00 a DOS program\n", 0755, "is not a program this system can run"},
      {"killed", "#!/bin/sh\nkill -9 $$\n", 0755, "was killed by signal 9 (Killed)"},
      {"terminated", "#!/bin/sh\nkill -15 $$\n", 0755, "was killed by signal 15 (Terminated)"},
      {"failed", "#!/bin/sh\nexit 3\n", 0755, "ended with exit status 3"},
      {"fine", "#!/bin/sh\nexit 0\n", 0755, ""},
  };
  for (const auto& c : cases) {
    ScratchDir dir(true);
    if (c.contents != nullptr) {
      const auto program = dir.Write("host.exe", c.contents);
      chmod(program.c_str(), c.mode);
    }
    SpawnProgramRunner runner;
    EXPECT_EQ(ProgramTrouble(runner.Run("host.exe", " GAME1 ")), c.trouble) << c.name;
  }
}

}  // namespace
}  // namespace ky
