#include "platform/zmodem/disk_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "fakes/file_size_limit.h"
#include "fakes/scratch_dir.h"
#include "platform/zmodem/status.h"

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

}  // namespace
}  // namespace ky::zmodem
