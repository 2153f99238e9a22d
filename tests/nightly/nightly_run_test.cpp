#include "nightly/nightly_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <filesystem>

#include "platform/process/runtime_error.h"
#include "fakes/recording_runner.h"
#include "registry/registry_files.h"
#include "fakes/scratch_dir.h"

namespace ky {
namespace {

using testing::RecordingRunner;
using testing::ScratchDir;
using Lines = std::vector<std::string>;

const Lines kBanner = {
    " ",
    "   KYRAN STARS NITEJOB FILE ------------",
    " ",
    "Make sure this program is ran nightly in your event/maintenance file.",
    "Also make sure that the current path is where your PUSER files are. ",
    "Plus that you have the subdirs GAME1, GAME2, GAME3, GAME4, GAME5 made",
    "With game files in each from the master.exe program set to 11 players.",
    "Searching for PUSER.DAT & BUSER.DAT FILES... ",
};
const std::string kCreated = "\x1b[34m\xfe $CYAN$User file being created............";

struct Night {
  RecordingRunner runner;
  Lines lines;
  int stopped_by = -1;
  void Run(const std::vector<std::string>& args = {}) {
    stopped_by = RunNightly(ParseNightlyArguments(args), TimeLimit{60, true}, runner,
                            [this](std::string_view line) { lines.emplace_back(line); });
  }
};

// Names empires first..last of the game, creating its files.
void AddPlayers(int game, int first, int last) {
  EnsureAndReadGame(game, [] {});
  UpdatePlayerNames(game, [&](PlayerNameRecord& r) {
    for (int m = first; m <= last; ++m) r.Names[m - 1] = "Player " + std::to_string(m);
  });
}

TEST(NightlyRun, FreshDirectory) {
  ScratchDir dir(true);
  Night night;
  night.Run({"0"});
  Lines expected = InvalidThresholdLines();
  expected.insert(expected.end(), kBanner.begin(), kBanner.end());
  for (int n = 1; n <= 5; ++n) {
    expected.insert(expected.end(), {kCreated, " ", "GAME" + std::to_string(n) + " does not have enough players yet...There are ",
                                     "0 players, but you need at least 9 to play."});
  }
  EXPECT_EQ(night.lines, expected);
  EXPECT_TRUE(night.runner.calls.empty());
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(ReadPlayerNames(n), DefaultPlayerNames());
    EXPECT_EQ(ReadPlayerOptions(n), DefaultPlayerOptions());
  }
}

TEST(NightlyRun, GameAtTheThresholdRunsBothPrograms) {
  ScratchDir dir(true);
  AddPlayers(1, 1, 9);
  AddPlayers(2, 1, 8);
  AddPlayers(3, 1, 11);
  for (int m = 1; m <= 9; ++m) dir.Write("GAME1/PLAYER" + std::to_string(m) + ".TRN", "orders");
  Night night;
  night.Run();
  EXPECT_EQ(Lines(night.lines.begin() + 8, night.lines.end()),
            (Lines{
                "GAME1 has more than 9 players so host will run...",
                "There BETTER be a GAME1 subdirectory with the game files present.",
                " ",
                "GAME2 does not have enough players yet...There are ",
                "8 players, but you need at least 9 to play.",
                "GAME3 has more than 9 players so host will run...",
                "There BETTER be a GAME3 subdirectory with the game files present.",
                " ",
                kCreated,
                " ",
                "GAME4 does not have enough players yet...There are ",
                "0 players, but you need at least 9 to play.",
                kCreated,
                " ",
                "GAME5 does not have enough players yet...There are ",
                "0 players, but you need at least 9 to play.",
            }));
  using Call = RecordingRunner::Call;
  EXPECT_EQ(night.runner.calls, (std::vector<Call>{{"cplayer.exe", " GAME1 /ab"},
                                                   {"host.exe", " GAME1 "},
                                                   {"cplayer.exe", " GAME3 /"},
                                                   {"host.exe", " GAME3 "}}));
  EXPECT_EQ(ReadPlayerOptions(1).Entries[9].MissedTurns, 1);
  EXPECT_EQ(ReadPlayerOptions(3).Entries[0].MissedTurns, 1);
  EXPECT_EQ(ReadPlayerOptions(2).Entries[0].MissedTurns, 0);  // not run: untouched
}

TEST(NightlyRun, ProgramsRunWhileTheGameIsHeld) {
  ScratchDir dir(true);
  AddPlayers(1, 1, 11);
  Night night;
  night.runner.on_run = [&](const RecordingRunner::Call&) {
    // Tonight's counts are written back only after both programs ran.
    EXPECT_EQ(ScratchDir::Read(dir / "BUSER1.DAT"), EncodePlayerOptions(DefaultPlayerOptions()));
  };
  night.Run();
  ASSERT_EQ(night.runner.calls.size(), 2u);
  EXPECT_EQ(ReadPlayerOptions(1).Entries[10].MissedTurns, 1);
}

TEST(NightlyRun, ProgramThatFailsIsNamedAndTheNightGoesOn) {
  struct {
    const char* name;
    ProgramOutcome outcome;
    std::string trouble;
  } cases[] = {
      {"missing", {false, -1, ENOENT, 0}, "is missing"},
      {"not executable", {false, -1, EACCES, 0}, "is not executable"},
      {"killed", {true, -1, 0, 9}, "was killed by signal 9 (Killed)"},
      {"past its limit", {.started = true, .signal = SIGKILL, .timed_out = true},
       "took longer than 60 minutes and was stopped"},
      {"failed", {true, 2, 0, 0}, "ended with exit status 2"},
  };
  for (const auto& c : cases) {
    ScratchDir dir(true);
    AddPlayers(1, 1, 11);
    Night night;
    night.runner.outcome = c.outcome;
    night.Run();
    const Lines game1(night.lines.begin() + 8, night.lines.begin() + 13);
    EXPECT_EQ(game1, (Lines{
                         "GAME1 has more than 9 players so host will run...",
                         "There BETTER be a GAME1 subdirectory with the game files present.",
                         " ",
                         "GAME1: cplayer.exe " + c.trouble + "; the night goes on.",
                         "GAME1: host.exe " + c.trouble + "; the night goes on.",
                     }))
        << c.name;
    EXPECT_EQ(night.runner.calls.size(), 2u) << c.name;
    EXPECT_EQ(ReadPlayerOptions(1).Entries[0].MissedTurns, 1) << c.name;  // written back all the same
  }
}

TEST(NightlyRun, AskedToStopItEndsTheProgramWritesTheGameBackAndStartsNothingMore) {
  struct {
    const char* name;
    size_t stop_in_call;  // index of the program run during which the stop comes
    Lines last_lines;
    int untouched_from;  // the first game whose records stay as they were
  } cases[] = {
      {"host.exe of game 2", 3,
       {"GAME2: host.exe was stopped because NITEJOB is ending.",
        "NITEJOB was ended by signal 15 (Terminated): GAME3 to GAME5 wait for the next night."},
       3},
      {"cplayer.exe of game 4", 6,
       {"GAME4: cplayer.exe was stopped because NITEJOB is ending.",
        "NITEJOB was ended by signal 15 (Terminated): GAME5 waits for the next night."},
       5},
      {"cplayer.exe of game 5", 8,
       {"GAME5: cplayer.exe was stopped because NITEJOB is ending.", "NITEJOB was ended by signal 15 (Terminated)."},
       6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir(true);
    for (int game = 1; game <= 5; ++game) AddPlayers(game, 1, 11);
    Night night;
    night.runner.on_run = [&](const RecordingRunner::Call&) {
      if (night.runner.calls.size() == c.stop_in_call + 1) night.runner.stop_signal = SIGTERM;
    };
    night.Run();
    EXPECT_EQ(night.stopped_by, SIGTERM);
    EXPECT_EQ(night.runner.calls.size(), c.stop_in_call + 1);  // nothing started after it
    ASSERT_GE(night.lines.size(), 2u);
    EXPECT_EQ(Lines(night.lines.end() - 2, night.lines.end()), c.last_lines);
    for (int game = 1; game <= 5; ++game) {
      EXPECT_EQ(ReadPlayerOptions(game).Entries[0].MissedTurns, game < c.untouched_from ? 1 : 0) << game;
    }
  }
}

TEST(NightlyRun, AskedToStopBeforeTheFirstGameItTouchesNothing) {
  ScratchDir dir(true);
  Night night;
  night.runner.stop_signal = SIGHUP;
  night.Run();
  EXPECT_EQ(night.stopped_by, SIGHUP);
  EXPECT_EQ(night.lines.back(), "NITEJOB was ended by signal 1 (Hangup): GAME1 to GAME5 wait for the next night.");
  EXPECT_FALSE(std::filesystem::exists(dir / "PUSER1.DAT"));
}

TEST(NightlyRun, AWholeNightEndsWithZero) {
  ScratchDir dir(true);
  Night night;
  night.Run();
  EXPECT_EQ(night.stopped_by, 0);
}

TEST(NightlyRun, BadRegistryFileStopsBeforeWritingThatGame) {
  ScratchDir dir(true);
  AddPlayers(1, 1, 11);
  AddPlayers(2, 1, 11);
  const std::string options2 = ScratchDir::Read(dir / "BUSER2.DAT");
  const std::string names2 = EncodePlayerNames(ReadPlayerNames(2)).substr(0, 200);
  dir.Write("PUSER2.DAT", names2);
  Night night;
  try {
    night.Run();
    ADD_FAILURE() << "the night went on";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Number(), 100);
    EXPECT_EQ(error.Place(), "ReadPlayerNames, PUSER2.DAT");
  }
  EXPECT_EQ(night.runner.calls.size(), 2u);  // game 1 only
  EXPECT_EQ(ReadPlayerOptions(1).Entries[0].MissedTurns, 1);
  EXPECT_EQ(ScratchDir::Read(dir / "BUSER2.DAT"), options2);
  EXPECT_EQ(ScratchDir::Read(dir / "PUSER2.DAT"), names2);
  EXPECT_FALSE(std::filesystem::exists(dir / "PUSER3.DAT"));
}

}  // namespace
}  // namespace ky
