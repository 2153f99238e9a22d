#include "platform/process/program_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "fakes/scratch_dir.h"
#include "platform/clock/clock.h"
#include "platform/process/process_group_children.h"
#include "platform/process/timed_runner.h"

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

// The real runner on real processes; these programs end at once, and the
// time limit (on a fake clock) is for timed_runner_test.
struct RealRunner {
  explicit RealRunner(std::vector<int> kept_fds = {}) : children(nullptr, std::move(kept_fds)) {}
  ProgramOutcome Run(std::string_view program, std::string_view tail) { return runner.Run(program, tail); }
  ProcessGroupChildren children;
  TimedProgramRunner runner{children, DefaultClock(), TimeLimit{1, true}};
};

TEST(ProcessGroupChildren, RunsTheProgramInTheWorkingDirectoryAndWaits) {
  ScratchDir dir(true);
  const auto script = dir.Write("HOST.EXE", "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > args.txt\nexit 3\n");
  chmod(script.c_str(), 0755);
  RealRunner runner;
  const ProgramOutcome outcome = runner.Run("host.exe", " GAME1 * ");
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.exit_code, 3);
  EXPECT_EQ(ScratchDir::Read(dir / "args.txt"), "./HOST.EXE|GAME1|*|");
}

TEST(ProcessGroupChildren, MissingProgramIsNotStartedNotEvenFromThePath) {
  ScratchDir dir(true);
  const auto elsewhere = dir.Write("bin/cplayer.exe", "#!/bin/sh\ntouch ran\n");
  chmod(elsewhere.c_str(), 0755);
  const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir.Path() / "bin").c_str(), 1);
  RealRunner runner;
  const bool started = runner.Run("cplayer.exe", " GAME1 /").started;
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_FALSE(started);
  EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
}

TEST(ProcessGroupChildren, EveryWayAProgramFailsIsNamed) {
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
    RealRunner runner;
    EXPECT_EQ(ProgramTrouble(runner.Run("host.exe", " GAME1 "), "1 minute"), c.trouble) << c.name;
  }
}

TEST(ProcessGroupChildren, ProgramRunsInAGroupOfItsKeeperAndKeepsOnlyTheKeptDescriptors) {
  ScratchDir dir(true);
  const Descriptor kept(open((dir / "NITEJOB.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  const Descriptor other(open((dir / "other").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  // Field 5 of /proc/PID/stat is the process group; the keeper's parent is the runner.
  const auto script = dir.Write("host.exe",
                                "#!/bin/sh\n"
                                "echo \"$PPID $(cut -d' ' -f5 /proc/$$/stat) $(cut -d' ' -f4 /proc/$PPID/stat)\" > group.txt\n"
                                "for fd in \"$1\" \"$2\"; do [ -e /proc/$$/fd/$fd ] && echo \"$fd\"; done > fds.txt\n"
                                "exit 0\n");
  chmod(script.c_str(), 0755);
  RealRunner runner({kept.Get()});
  const std::string tail = " " + std::to_string(kept.Get()) + " " + std::to_string(other.Get());
  ASSERT_EQ(ProgramTrouble(runner.Run("host.exe", tail), "1 minute"), "");
  std::istringstream group(ScratchDir::Read(dir / "group.txt"));
  pid_t keeper = 0, pgid = 0, keepers_parent = 0;
  group >> keeper >> pgid >> keepers_parent;
  EXPECT_EQ(pgid, keeper);
  EXPECT_EQ(keepers_parent, getpid());
  EXPECT_NE(pgid, getpgrp());
  EXPECT_EQ(ScratchDir::Read(dir / "fds.txt"), std::to_string(kept.Get()) + "\n");
  EXPECT_EQ(fcntl(kept.Get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);  // only the program's copy lost it
}

}  // namespace
}  // namespace ky
