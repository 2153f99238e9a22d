#include "door/membership_changes.h"

#include <gtest/gtest.h>

#include "fakes/scratch_dir.h"
#include "registry/registry_files.h"

namespace ky {
namespace {

using testing::ScratchDir;

class MembershipChanges : public ::testing::Test {
 protected:
  MembershipChanges() { EnsureAndReadGame(2, [] {}); }
  ScratchDir dir_{true};
};

TEST_F(MembershipChanges, JoinWritesTheNameCutToThirtyIntoAFreeEmpire) {
  const std::string long_name = "Bartholomew Q. Longname-Caller Jr";  // 33 characters
  EXPECT_EQ(JoinEmpire(2, 11, long_name), JoinOutcome::kJoined);
  const PlayerNameRecord names = ReadPlayerNames(2);
  EXPECT_EQ(names.Names[10], long_name.substr(0, 30));
  EXPECT_EQ(FindEmpire(names, long_name), 11);
  for (int m = 0; m < 10; ++m) EXPECT_EQ(names.Names[m], kNoPlayerYet);
}

TEST_F(MembershipChanges, JoinNeverOverwritesAnEmpireTakenOnDisk) {
  UpdatePlayerNames(2, [](PlayerNameRecord& r) {
    r.Names[3] = "Other Node";
    r.Names[4] = std::string(kComputerOperated);
    r.Names[5] = std::string(kNotInUse);
  });
  for (int empire : {4, 5, 6}) EXPECT_EQ(JoinEmpire(2, empire, "Me"), JoinOutcome::kTaken) << empire;
  const PlayerNameRecord names = ReadPlayerNames(2);
  EXPECT_EQ(names.Names[3], "Other Node");
  EXPECT_EQ(names.Names[4], kComputerOperated);
  EXPECT_EQ(names.Names[5], kNotInUse);
}

TEST_F(MembershipChanges, AliasAndComputerPlayChangeOnlyTheirField) {
  UpdatePlayerOptions(2, [](PlayerOptionRecord& r) {
    r.Entries[2].MissedTurns = 7;
    r.Entries[3].Alias = "Neighbour";
  });
  SetAlias(2, 3, "Star Queen");
  SetComputerPlay(2, 3, true);
  PlayerOptionRecord options = ReadPlayerOptions(2);
  EXPECT_EQ(options.Entries[2].Alias, "Star Queen");
  EXPECT_EQ(options.Entries[2].ComputerPlay, 1);
  EXPECT_EQ(options.Entries[2].MissedTurns, 7);
  EXPECT_EQ(options.Entries[3].Alias, "Neighbour");
  SetComputerPlay(2, 3, false);
  SetAlias(2, 3, "");
  options = ReadPlayerOptions(2);
  EXPECT_EQ(options.Entries[2].ComputerPlay, 0);
  EXPECT_EQ(options.Entries[2].Alias, "");
}

TEST(AnsweredYes, FirstCharacterYInEitherCase) {
  EXPECT_TRUE(AnsweredYes("y"));
  EXPECT_TRUE(AnsweredYes("Yes"));
  EXPECT_TRUE(AnsweredYes("yno"));
  EXPECT_FALSE(AnsweredYes(""));
  EXPECT_FALSE(AnsweredYes("n"));
  EXPECT_FALSE(AnsweredYes(" y"));
}

}  // namespace
}  // namespace ky
