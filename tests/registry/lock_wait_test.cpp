/*
 * Checks the registry operations when another open file holds the lock they need: they pause
 * through the installed LockWait, counting refusals from 1 for each operation, and retry until the
 * lock is free. ScriptedWait installs itself for its lifetime, records every pause and lets the
 * test release the holder or throw at a chosen refusal.
 */
#include "registry/lock_wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "fakes/lock_holder.h"
#include "fakes/scratch_dir.h"
#include "registry/registry_files.h"

namespace ky {
namespace {

using testing::LockHolder;
using testing::ScratchDir;

// A wait that records its pauses and runs the test's step at each.
class ScriptedWait final : public LockWait {
 public:
  // Installed for its lifetime; the destructor leaves no wait installed.
  ScriptedWait() { SetLockWait(this); }
  ~ScriptedWait() override { SetLockWait(nullptr); }
  void Pause(int refusals) override {
    refusals_.push_back(refusals);
    if (step) step(refusals);
  }
  const std::vector<int>& Refusals() const { return refusals_; }
  std::function<void(int)> step;

 private:
  std::vector<int> refusals_;
};

struct WaitEnded {};

size_t OpenDescriptors() {
  // Counts the entries in /proc/self/fd, so a descriptor left open by an abandoned wait shows up
  // as one more.
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

class LockWaitTest : public ::testing::Test {
 protected:
  // Creates game 1's files before each test so the operations find records to read.
  LockWaitTest() { EnsureAndReadGame(1, [] {}); }
  ScratchDir dir{true};
};

TEST_F(LockWaitTest, ReadsAndChangesGoOnWhenTheHolderLetsGo) {
  const struct {
    const char* name;
    const char* file;
    std::function<void()> operation;
  } cases[] = {
      {"read", "PUSER1.DAT", [] { ReadPlayerNames(1); }},
      {"change", "BUSER1.DAT",
       [] { UpdatePlayerOptions(1, [](PlayerOptionRecord& r) { r.Entries[3].ComputerPlay = 1; }); }},
  };
  for (const auto& c : cases) {
    LockHolder holder((dir / c.file).string());
    ASSERT_TRUE(holder.Holding());
    ScriptedWait wait;
    wait.step = [&](int refusals) {
      // Released during the third pause, so refusals 1, 2 and 3 are recorded and the next try gets
      // the lock.
      if (refusals == 3) holder.Release();
    };
    c.operation();
    EXPECT_EQ(wait.Refusals(), (std::vector<int>{1, 2, 3})) << c.name;
  }
  EXPECT_EQ(ReadPlayerOptions(1).Entries[3].ComputerPlay, 1);
}

TEST_F(LockWaitTest, EachWaitCountsItsOwnRefusals) {
  ScriptedWait wait;
  LockHolder names((dir / "PUSER1.DAT").string());
  wait.step = [&](int refusals) {
    if (refusals == 2) names.Release();
  };
  ReadPlayerNames(1);
  LockHolder options((dir / "BUSER1.DAT").string());
  wait.step = [&](int refusals) {
    if (refusals == 1) options.Release();
  };
  ReadPlayerOptions(1);
  // The second read counts again from 1, not from where the first stopped.
  EXPECT_EQ(wait.Refusals(), (std::vector<int>{1, 2, 1}));
}

TEST_F(LockWaitTest, WaitThatEndsTheWorkLeavesTheFileAsItWasAndNothingOpen) {
  const std::string before = ScratchDir::Read(dir / "PUSER1.DAT");
  const size_t open_before = OpenDescriptors();
  LockHolder holder((dir / "PUSER1.DAT").string());
  ScriptedWait wait;
  wait.step = [](int refusals) {
    if (refusals == 2) throw WaitEnded{};
  };
  EXPECT_THROW(UpdatePlayerNames(1, [](PlayerNameRecord& r) { r.Names[0] = "Ann Example"; }), WaitEnded);
  holder.Release();
  EXPECT_EQ(OpenDescriptors(), open_before);
  // The update was abandoned while waiting, so the file keeps its old bytes.
  EXPECT_EQ(ScratchDir::Read(dir / "PUSER1.DAT"), before);
  EXPECT_EQ(wait.Refusals(), (std::vector<int>{1, 2}));
}

TEST_F(LockWaitTest, FreeFileNeverPauses) {
  ScriptedWait wait;
  ReadPlayerNames(1);
  UpdatePlayerNames(1, [](PlayerNameRecord&) {});
  HeldGame held(1, [] {});
  EXPECT_TRUE(wait.Refusals().empty());
}

}  // namespace
}  // namespace ky
