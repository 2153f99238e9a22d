#include "platform/files/background_sync.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "fakes/descriptor_pair.h"
#include "fakes/scratch_dir.h"

namespace ky {
namespace {

using testing::MakePipe;
using testing::ScratchDir;

TEST(BackgroundSync, SyncsAWrittenFile) {
  ScratchDir dir;
  const Descriptor file(open((dir / "data").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(file.Valid());
  ASSERT_EQ(WriteAll(file.Get(), std::string_view("orders for the next turn")), 0);
  BackgroundSync sync;
  EXPECT_TRUE(sync.Start(file.Get()));
  EXPECT_EQ(sync.Finish(), 0);
  EXPECT_FALSE(sync.Running());
}

// A pipe cannot be synced. The failure is reported by the next Finish,
// however often the writer looked in between, and once; the first failure
// counts (a later start on no descriptor at all does not replace it).
TEST(BackgroundSync, AFailedSyncIsReportedOnceByFinish) {
  const auto pipe = MakePipe();
  ASSERT_TRUE(pipe.second.Valid());
  BackgroundSync sync;
  sync.Start(pipe.second.Get());
  while (sync.Running()) {
  }
  EXPECT_FALSE(sync.Start(-1));
  EXPECT_EQ(sync.Finish(), EINVAL);
  EXPECT_EQ(sync.Finish(), 0);
}

TEST(BackgroundSync, FinishWithoutASyncIsSuccess) {
  BackgroundSync sync;
  EXPECT_FALSE(sync.Running());
  EXPECT_EQ(sync.Finish(), 0);
}

}  // namespace
}  // namespace ky
