#include "platform/files/staged_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "fakes/scratch_dir.h"

namespace ky {
namespace {

using testing::ScratchDir;
using Form = StagedFile::Form;

std::set<std::string> Entries(const ScratchDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) names.insert(entry.path().filename());
  return names;
}

// Sets the umask for one test.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(umask(mask)) {}
  ~Umask() { umask(old_); }

 private:
  mode_t old_;
};

class StagedFileTest : public ::testing::TestWithParam<Form> {
 protected:
  // The unnamed form needs a file system with O_TMPFILE; the named one works everywhere.
  void SetUp() override {
    if (GetParam() != Form::kUnnamedWherePossible) return;
    StagedFile probe;
    ASSERT_EQ(probe.Begin(dir_ / "probe"), 0);
    if (!probe.Unnamed()) GTEST_SKIP() << "no unnamed files on " << dir_.Path();
  }

  ScratchDir dir_;
};

INSTANTIATE_TEST_SUITE_P(BothForms, StagedFileTest, ::testing::Values(Form::kUnnamedWherePossible, Form::kNamed),
                         [](const auto& info) { return info.param == Form::kNamed ? "Named" : "Unnamed"; });

TEST_P(StagedFileTest, ReplacesTheTargetOnlyAtCommit) {
  const Umask mask(027);
  const std::string target = dir_.Write("PLAYER1.TRN", "previous turn");
  StagedFile file;
  ASSERT_EQ(file.Begin(target, GetParam()), 0);
  ASSERT_EQ(WriteAll(file.Fd(), std::string_view("new orders")), 0);
  EXPECT_EQ(ScratchDir::Read(target), "previous turn");
  const std::set<std::string> during = Entries(dir_);
  if (GetParam() == Form::kNamed) {
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during.rbegin()->substr(0, 12), "PLAYER1.TRN.");
  } else {
    EXPECT_EQ(during, std::set<std::string>{"PLAYER1.TRN"});  // no name of its own while it is written
  }
  ASSERT_EQ(file.Replace(), 0);
  EXPECT_FALSE(file.Active());
  EXPECT_EQ(ScratchDir::Read(target), "new orders");
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"PLAYER1.TRN"});
  struct stat st{};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // as any new file under the umask
}

TEST_P(StagedFileTest, AbandonedOrFailedLeavesTheTargetAndNothingElse) {
  const std::string target = dir_.Write("PLAYER1.TRN", "previous turn");
  {
    StagedFile file;
    ASSERT_EQ(file.Begin(target, GetParam()), 0);
    ASSERT_EQ(WriteAll(file.Fd(), std::string_view("half")), 0);
    file.Abandon();
  }
  {
    StagedFile dropped_by_its_end;
    ASSERT_EQ(dropped_by_its_end.Begin(target, GetParam()), 0);
  }
  // A target that cannot be replaced: a directory with something in it.
  const std::string blocked = (dir_ / "BLOCKED").string();
  dir_.Write("BLOCKED/inside", "x");
  StagedFile file;
  ASSERT_EQ(file.Begin(blocked, GetParam()), 0);
  EXPECT_NE(file.Replace(), 0);
  EXPECT_EQ(ScratchDir::Read(target), "previous turn");
  EXPECT_EQ(Entries(dir_), (std::set<std::string>{"BLOCKED", "PLAYER1.TRN"}));
}

TEST_P(StagedFileTest, CreatesOnlyAMissingFile) {
  const std::string fresh = (dir_ / "PUSER1.DAT").string();
  StagedFile file;
  ASSERT_EQ(file.Begin(fresh, GetParam()), 0);
  ASSERT_EQ(WriteAll(file.Fd(), std::string_view("record")), 0);
  EXPECT_EQ(file.CreateIfMissing(), 0);
  EXPECT_EQ(ScratchDir::Read(fresh), "record");

  ASSERT_EQ(file.Begin(fresh, GetParam()), 0);
  ASSERT_EQ(WriteAll(file.Fd(), std::string_view("another")), 0);
  EXPECT_EQ(file.CreateIfMissing(), EEXIST);
  EXPECT_EQ(ScratchDir::Read(fresh), "record");
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"PUSER1.DAT"});
}

TEST_P(StagedFileTest, RemovesFilesLeftByKilledWritersOnly) {
  const std::string target = (dir_ / "PLAYER3.TRN").string();
  for (const char* name : {"PLAYER3.TRN.a1B2c3", "player3.trn.ZZZZZZ", "PLAYER3.TRN.busy00", "PLAYER3.TRN.abc",
                           "PLAYER3.TRN.a1B2c3.bak", "PLAYER3.TRN.a1-2c3", "PLAYER4.TRN.a1B2c3"}) {
    dir_.Write(name, "left over");
  }
  // A writer that is still at work holds its file's lock.
  const Descriptor live(open((dir_ / "PLAYER3.TRN.busy00").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(flock(live.Get(), LOCK_EX), 0);

  StagedFile file;
  ASSERT_EQ(file.Begin(target, GetParam()), 0);
  file.Abandon();
  EXPECT_EQ(Entries(dir_), (std::set<std::string>{"PLAYER3.TRN.busy00", "PLAYER3.TRN.abc", "PLAYER3.TRN.a1B2c3.bak",
                                                  "PLAYER3.TRN.a1-2c3", "PLAYER4.TRN.a1B2c3"}));
}

TEST_P(StagedFileTest, AWriterAtWorkIsSafeFromTheNextOne) {
  const std::string target = (dir_ / "PLAYER3.TRN").string();
  StagedFile first;
  ASSERT_EQ(first.Begin(target, GetParam()), 0);
  ASSERT_EQ(WriteAll(first.Fd(), std::string_view("first")), 0);
  StagedFile second;
  ASSERT_EQ(second.Begin(target, GetParam()), 0);
  ASSERT_EQ(WriteAll(second.Fd(), std::string_view("second")), 0);
  EXPECT_EQ(first.Replace(), 0);
  EXPECT_EQ(ScratchDir::Read(target), "first");
  EXPECT_EQ(second.Replace(), 0);
  EXPECT_EQ(ScratchDir::Read(target), "second");
  EXPECT_EQ(Entries(dir_), std::set<std::string>{"PLAYER3.TRN"});
}

// The file systems NameWithoutReplacing meets: each step either works as on
// Linux's own file systems (the real call) or is missing (an errno).
struct StepsOf {
  static int Missing(const char*, const char*) { return missing_errno; }
  static inline int missing_errno = EINVAL;
};

TEST(NameWithoutReplacing, NeverReplacesWhicheverStepTheFileSystemHas) {
  const NoReplaceSteps rename_only{kSystemNoReplaceSteps.rename_no_replace, StepsOf::Missing};
  const NoReplaceSteps link_only{StepsOf::Missing, kSystemNoReplaceSteps.link};
  const NoReplaceSteps neither{StepsOf::Missing, StepsOf::Missing};
  struct {
    const char* name;
    NoReplaceSteps steps;
    int missing_errno;      // what the missing steps say
    int fresh;              // outcome for a name nobody has
    bool source_kept;       // link() leaves the staged name too
  } cases[] = {
      {"both", kSystemNoReplaceSteps, 0, 0, false},
      {"rename only", rename_only, EPERM, 0, false},
      {"link only, rename says EINVAL", link_only, EINVAL, 0, true},
      {"link only, rename says ENOSYS", link_only, ENOSYS, 0, true},
      {"neither (vfat and the like)", neither, EPERM, EPERM, true},
      {"neither, EOPNOTSUPP", neither, EOPNOTSUPP, EOPNOTSUPP, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StepsOf::missing_errno = c.missing_errno;
    ScratchDir dir;
    const std::string staged = dir.Write("PUSER1.DAT.a1B2c3", "ours");
    const std::string taken = dir.Write("PUSER1.DAT", "another node's");
    EXPECT_EQ(NameWithoutReplacing(staged, taken, c.steps), c.fresh == 0 ? EEXIST : c.fresh);
    EXPECT_EQ(ScratchDir::Read(taken), "another node's");

    const std::string fresh = (dir / "BUSER1.DAT").string();
    EXPECT_EQ(NameWithoutReplacing(staged, fresh, c.steps), c.fresh);
    EXPECT_EQ(std::filesystem::exists(fresh), c.fresh == 0);
    if (c.fresh == 0) {
      EXPECT_EQ(ScratchDir::Read(fresh), "ours");
    }
    EXPECT_EQ(std::filesystem::exists(staged), c.source_kept || c.fresh != 0);
  }
}

TEST(StagedFile, MissingDirectoryIsReported) {
  ScratchDir dir;
  StagedFile file;
  EXPECT_EQ(file.Begin(dir / "GAME9/PLAYER1.TRN"), ENOENT);
  EXPECT_FALSE(file.Active());
}

}  // namespace
}  // namespace ky
