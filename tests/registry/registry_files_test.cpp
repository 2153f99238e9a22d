/*
 * Exercises the registry file layer in a scratch directory: DOS-style names matched regardless of
 * case, creation of a game's default files, reads, read-modify-write updates, and HeldGame, which
 * keeps both files locked while its records are changed and written back. Failures surface as a
 * RuntimeError carrying a number and a place naming the operation and file, which ExpectFatal
 * checks. Some tests run under a file-size limit so writes stop partway, then check that no file
 * is left half made or half replaced. Files longer than their record are read by the record at the
 * front and keep their tail when rewritten.
 */
#include "registry/registry_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files/descriptor.h"
#include "platform/process/runtime_error.h"
#include "registry/file_names.h"
#include "fakes/file_size_limit.h"
#include "fakes/scratch_dir.h"

namespace ky {
namespace {

using testing::RunUnderFileSizeLimit;
using testing::ScratchDir;

// True when another open file description could take the lock now.
bool CanLock(const std::filesystem::path& file, int operation) {
  // A fresh open makes a separate open file description, so its flock conflicts with locks the
  // code holds through its own descriptors.
  const Descriptor fd(open(file.c_str(), O_RDONLY));
  // LOCK_NB makes a held lock fail at once instead of blocking the test.
  return fd.Valid() && flock(fd.Get(), operation | LOCK_NB) == 0;
}

// Runs `body`, expecting the general error exit with `number` at `place`.
template <typename Body>
void ExpectFatal(Body body, int number, const std::string& place) {
  try {
    body();
    // Reached only if body returned; exceptions of other types are not caught here.
    ADD_FAILURE() << "no error, expected " << number << " at " << place;
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.Number(), number);
    EXPECT_EQ(error.Place(), place);
  }
}

TEST(RegistryFileNames, DosNames) {
  EXPECT_EQ(PlayerNameFileName(1), "PUSER1.DAT");
  EXPECT_EQ(PlayerOptionFileName(5), "BUSER5.DAT");
  EXPECT_EQ(TurnFileName(2, 11), "GAME2\\PLAYER11.TRN");
  EXPECT_EQ(ResultFileName(3, 1), "GAME3\\PLAYER1.RST");
  EXPECT_EQ(ScoreLogName(4), "GAME4\\SCORE.LOG");
  EXPECT_EQ(ErrorLogName(5), "GAME5\\ERROROLD.LOG");
}

TEST(FileExists, FilesButNotDirectories) {
  ScratchDir dir(true);
  dir.Write("game1/player3.trn", "orders");
  dir.Write("PUSER1.DAT", "x");
  std::filesystem::create_directories(dir / "game1/PLAYER4.TRN");
  EXPECT_TRUE(FileExists("PUSER1.DAT"));
  // The file was written in lower case, so the lookup ignores letter case in each path part.
  EXPECT_TRUE(FileExists("GAME1\\PLAYER3.TRN"));  // any letter case, either separator
  EXPECT_TRUE(FileExists("GAME1/PLAYER3.TRN"));
  // An entry with the file's name that is a directory does not count.
  EXPECT_FALSE(FileExists("GAME1\\PLAYER4.TRN"));  // a directory
  EXPECT_FALSE(FileExists("GAME1"));
  EXPECT_FALSE(FileExists("GAME1\\PLAYER5.TRN"));
  EXPECT_FALSE(FileExists("GAME2\\PLAYER3.TRN"));
  EXPECT_FALSE(FileExists(""));
}

TEST(RegistryFiles, FreshDirectoryGetsDefaultFilesAndOneAnnouncement) {
  ScratchDir dir(true);
  int announced = 0;
  // The callback runs once, when the default files are made.
  const GameRecords records = EnsureAndReadGame(2, [&] { ++announced; });
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(records.names, DefaultPlayerNames());
  EXPECT_EQ(records.options, DefaultPlayerOptions());
  EXPECT_EQ(ScratchDir::Read(dir / "PUSER2.DAT"), EncodePlayerNames(DefaultPlayerNames()));
  EXPECT_EQ(ScratchDir::Read(dir / "BUSER2.DAT"), EncodePlayerOptions(DefaultPlayerOptions()));
  // Exactly the two records remain, so creation leaves no temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);  // no leftovers

  // The files exist now, so nothing is announced.
  EnsureAndReadGame(2, [&] { ++announced; });
  EXPECT_EQ(announced, 1);
}

TEST(RegistryFiles, ExistingFilesAreReadNotReplaced) {
  ScratchDir dir(true);
  PlayerNameRecord names = DefaultPlayerNames();
  names.Names[4] = "Bo Caller";
  PlayerOptionRecord options = DefaultPlayerOptions();
  options.Entries[4] = {1, 2, 9, "Bo"};
  dir.Write("puser1.dat", EncodePlayerNames(names));  // as a DOS tool may spell it
  dir.Write("BUSER1.DAT", EncodePlayerOptions(options));
  bool announced = false;
  const GameRecords records = EnsureAndReadGame(1, [&] { announced = true; });
  EXPECT_FALSE(announced);
  EXPECT_EQ(records.names, names);
  EXPECT_EQ(records.options, options);
  // The lower-case file was used, with no upper-case copy made beside it.
  EXPECT_FALSE(std::filesystem::exists(dir / "PUSER1.DAT"));
}

TEST(RegistryFiles, ShortFileIsFatalAndLeavesTheFile) {
  ScratchDir dir(true);
  // Each file one byte short of its record.
  const std::string short_names = EncodePlayerNames(DefaultPlayerNames()).substr(0, 340);
  const std::string short_options = EncodePlayerOptions(DefaultPlayerOptions()).substr(0, 373);
  dir.Write("PUSER3.DAT", short_names);
  dir.Write("BUSER3.DAT", short_options);
  ExpectFatal([] { ReadPlayerNames(3); }, 100, "ReadPlayerNames, PUSER3.DAT");
  // The update fails in its read, before the edit function is ever called.
  ExpectFatal([] { UpdatePlayerNames(3, [](PlayerNameRecord&) { ADD_FAILURE(); }); }, 100,
              "ReadPlayerNames, PUSER3.DAT");
  ExpectFatal([] { ReadPlayerOptions(3); }, 100, "ReadPlayerOptions, BUSER3.DAT");
  // Both files are short, yet HeldGame's failure names the options file, so it reads options
  // before names.
  ExpectFatal([] { HeldGame(3, [] {}); }, 100, "ReadPlayerOptions, BUSER3.DAT");
  // A failed read leaves the file as it was, never replaced by defaults.
  EXPECT_EQ(ScratchDir::Read(dir / "PUSER3.DAT"), short_names);
  EXPECT_EQ(ScratchDir::Read(dir / "BUSER3.DAT"), short_options);
}

// An editor's trailing newline makes a file one byte longer than its record:
// it is read as the record in front and written back without losing the tail.
TEST(RegistryFiles, LongerFileIsReadAsItsFirstRecordAndKeepsItsTail) {
  ScratchDir dir(true);
  dir.Write("PUSER2.DAT", EncodePlayerNames(DefaultPlayerNames()) + "\n");
  dir.Write("BUSER2.DAT", EncodePlayerOptions(DefaultPlayerOptions()) + "\r\n");
  EXPECT_EQ(ReadPlayerNames(2), DefaultPlayerNames());
  UpdatePlayerNames(2, [](PlayerNameRecord& r) { r.Names[2] = "Di Caller"; });
  UpdatePlayerOptions(2, [](PlayerOptionRecord& r) { r.Entries[2].Alias = "Di"; });
  {
    HeldGame game(2, [] { ADD_FAILURE() << "announced"; });
    game.records.options.Entries[5].ComputerPlay = 1;
    game.WriteBack();
  }

  PlayerNameRecord names = DefaultPlayerNames();
  names.Names[2] = "Di Caller";
  PlayerOptionRecord options = DefaultPlayerOptions();
  options.Entries[2].Alias = "Di";
  options.Entries[5].ComputerPlay = 1;
  // Every write path, updates and WriteBack alike, keeps the tail after the record.
  EXPECT_EQ(ScratchDir::Read(dir / "PUSER2.DAT"), EncodePlayerNames(names) + "\n");
  EXPECT_EQ(ScratchDir::Read(dir / "BUSER2.DAT"), EncodePlayerOptions(options) + "\r\n");
}

// A full disk while a game's files are created: error 101, and no file half
// made that a later run would take for a record.
TEST(RegistryFiles, FullDiskWhileCreatingIsDiskWriteErrorAndLeavesNoFile) {
  ScratchDir dir(true);
  // The 200-byte limit is below both record sizes, 341 and 374, and the expected place shows the
  // options file is made first; the body returns 0 for that error, 2 for another error and 1 for
  // none.
  const int status = RunUnderFileSizeLimit(200, [] {
    try {
      EnsureAndReadGame(1, [] {});
    } catch (const RuntimeError& error) {
      return error.Number() == 101 && error.Place() == "CreatePlayerOptions, BUSER1.DAT" ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(status, 0);
  // Nothing is left, not even a partial options file.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// A write that goes in only in part (a file-size limit below the record's
// end stops it midway, as a full disk can) leaves the old record whole, and
// is reported as a disk write error.
TEST(RegistryFiles, ARecordWrittenOnlyInPartLeavesTheOldOneWhole) {
  const struct {
    const char* file;
    void (*update)(const char* text);
    const char* place;
  } cases[] = {
      {"PUSER1.DAT",
       [](const char* text) {
         UpdatePlayerNames(1, [text](PlayerNameRecord& r) { r.Names.fill(text); });
       },
       "WritePlayerNames, PUSER1.DAT"},
      {"BUSER1.DAT",
       [](const char* text) {
         UpdatePlayerOptions(1, [text](PlayerOptionRecord& r) {
           for (auto& entry : r.Entries) entry.Alias = text;
         });
       },
       "WritePlayerOptions, BUSER1.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ScratchDir dir(true);
    EnsureAndReadGame(1, [] {});
    c.update("Old Text");
    const std::string before = ScratchDir::Read(dir / c.file);
    // 100 bytes stops the write well before the record's end.
    const int status = RunUnderFileSizeLimit(100, [&c] {
      try {
        c.update("New Text");
      } catch (const RuntimeError& error) {
        return error.Number() == 101 && error.Place() == c.place ? 0 : 2;
      }
      return 1;
    });
    EXPECT_EQ(status, 0);
    // The stopped write leaves the previous record's bytes unchanged.
    EXPECT_EQ(ScratchDir::Read(dir / c.file), before);
    c.update("New Text");  // with no limit, the same write goes through
    EXPECT_NE(ScratchDir::Read(dir / c.file), before);
  }
}

TEST(RegistryFiles, MissingOrUnopenableFilesAreFatal) {
  ScratchDir dir(true);
  // A missing file gives error 2 at the read.
  ExpectFatal([] { ReadPlayerNames(1); }, 2, "ReadPlayerNames, PUSER1.DAT");
  ExpectFatal([] { UpdatePlayerOptions(1, [](PlayerOptionRecord&) {}); }, 2, "ReadPlayerOptions, BUSER1.DAT");
  // A player-name "file" that cannot be opened is never replaced by defaults.
  std::filesystem::create_directory(dir / "PUSER4.DAT");
  // A directory with the name gives error 5; it is neither replaced nor announced.
  ExpectFatal([] { EnsureAndReadGame(4, [] { ADD_FAILURE() << "announced"; }); }, 5, "ReadPlayerNames, PUSER4.DAT");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "PUSER4.DAT"));
  // The options file was made before the names read failed, so it stays at full record size.
  EXPECT_EQ(std::filesystem::file_size(dir / "BUSER4.DAT"), 374u);
}

TEST(RegistryFiles, UpdatesApplyToTheRecordOnDisk) {
  ScratchDir dir(true);
  EnsureAndReadGame(1, [] {});
  UpdatePlayerOptions(1, [](PlayerOptionRecord& r) { r.Entries[0].ComputerPlay = 1; });
  UpdatePlayerOptions(1, [](PlayerOptionRecord& r) { r.Entries[1].Alias = "Second"; });
  // Each update reads the file afresh, so all three changes survive.
  UpdatePlayerNames(1, [](PlayerNameRecord& r) { r.Names[10] = "Cy Caller"; });
  const PlayerOptionRecord options = ReadPlayerOptions(1);
  EXPECT_EQ(options.Entries[0].ComputerPlay, 1);
  EXPECT_EQ(options.Entries[1].Alias, "Second");
  EXPECT_EQ(FindEmpire(ReadPlayerNames(1), "Cy Caller"), 11);
  // Updates keep the file at exactly one record.
  EXPECT_EQ(std::filesystem::file_size(dir / "PUSER1.DAT"), 341u);
}

TEST(RegistryFiles, HeldGameKeepsBothFilesLockedUntilItGoes) {
  ScratchDir dir(true);
  {
    HeldGame held(5, [] {});
    // Even a shared lock is refused, so HeldGame holds both files exclusively.
    EXPECT_FALSE(CanLock(dir / "PUSER5.DAT", LOCK_SH));
    EXPECT_FALSE(CanLock(dir / "BUSER5.DAT", LOCK_SH));
    held.records.names.Names[0] = std::string(kComputerOperated);
    held.records.options.Entries[0].MissedTurns = 4;
    held.WriteBack();
  }
  // Both locks are released when HeldGame is destroyed.
  EXPECT_TRUE(CanLock(dir / "PUSER5.DAT", LOCK_EX));
  EXPECT_TRUE(CanLock(dir / "BUSER5.DAT", LOCK_EX));
  EXPECT_EQ(ReadPlayerNames(5).Names[0], kComputerOperated);
  EXPECT_EQ(ReadPlayerOptions(5).Entries[0].MissedTurns, 4);
}

TEST(RegistryFiles, CreationNeverReplacesAFile) {
  ScratchDir dir(true);
  dir.Write("BUSER2.DAT", "kept");
  // An existing file makes it return false and keep the old contents.
  EXPECT_FALSE(CreateFileIfMissing("BUSER2.DAT", "new", "CreatePlayerOptions"));
  EXPECT_EQ(ScratchDir::Read(dir / "BUSER2.DAT"), "kept");
  EXPECT_TRUE(CreateFileIfMissing("BUSER3.DAT", "new", "CreatePlayerOptions"));
  EXPECT_EQ(ScratchDir::Read(dir / "BUSER3.DAT"), "new");
  // Only the two files exist, so the refused creation left nothing behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

}  // namespace
}  // namespace ky
