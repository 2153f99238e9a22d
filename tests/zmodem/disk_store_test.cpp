#include "zmodem/disk_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "fakes/file_size_limit.h"
#include "fakes/scratch_dir.h"
#include "zmodem/status.h"

namespace ky::zmodem {
namespace {

using testing::RunUnderFileSizeLimit;
using testing::ScratchDir;

// A disk that fills during an upload: the store answers 101 and leaves the
// previous file as it was and nothing beside it.
TEST(DiskFileStore, FullDiskDuringAnUploadIsDiskFullAndKeepsTheOldFile) {
  ScratchDir dir;
  const std::string target = dir.Write("PLAYER1.TRN", "last night's orders").string();
  const int status = RunUnderFileSizeLimit(64 * 1024, [&] {
    DiskFileStore store(target);
    if (store.Open(FileInfo{"PLAYER1.TRN", 0, false, 0}) != kStatusOk) return 1;
    const std::vector<uint8_t> block(1024, 0x5A);
    uint32_t failed = kStatusOk;
    for (int n = 0; n < 256 && failed == kStatusOk; ++n) failed = store.Write(block);
    if (failed == kStatusOk) failed = store.Commit();
    store.Discard();
    return failed == kStatusDiskFull ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ScratchDir::Read(target), "last night's orders");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"PLAYER1.TRN"});
}

// Uploads of several MiB are synced in the background while they arrive;
// the file still takes its target's place whole at the end, or not at all
// when the upload is dropped while a sync may be running.
TEST(DiskFileStore, ALargeUploadReplacesTheTargetWholeOrNotAtAll) {
  struct Case {
    bool commit;
    bool replaced;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.commit ? "committed" : "dropped");
    ScratchDir dir;
    const std::string target = dir.Write("PLAYER1.TRN", "last night's orders").string();
    std::string sent;
    {
      DiskFileStore store(target);
      ASSERT_EQ(store.Open(FileInfo{"PLAYER1.TRN", 0, false, 0}), kStatusOk);
      std::vector<uint8_t> block(1000);
      for (int n = 0; n < 2200; ++n) {
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(n * 7 + i);
        ASSERT_EQ(store.Write(block), kStatusOk);
        sent.append(block.begin(), block.end());
      }
      if (c.commit) EXPECT_EQ(store.Commit(), kStatusOk);
      else store.Discard();
    }
    EXPECT_EQ(ScratchDir::Read(target) == sent, c.replaced);
    EXPECT_EQ(ScratchDir::Read(target) == "last night's orders", !c.replaced);
  }
}

}  // namespace
}  // namespace ky::zmodem
