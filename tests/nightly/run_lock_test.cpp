#include "nightly/run_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/scratch_dir.h"

namespace ky {
namespace {

TEST(RunLock, OneRunAtATimeInADirectory) {
  testing::ScratchDir dir(true);
  {
    std::optional<RunLock> first = RunLock::Take();
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(std::filesystem::exists(dir / "NITEJOB.LCK"));
    EXPECT_FALSE(RunLock::Take().has_value());  // a second run is refused at once
    const RunLock moved = std::move(*first);
    first.reset();
    EXPECT_FALSE(RunLock::Take().has_value());  // still held by the moved lock
  }
  EXPECT_TRUE(RunLock::Take().has_value());  // the next night may run
  {
    testing::ScratchDir other(true);
    const std::optional<RunLock> here = RunLock::Take();
    EXPECT_TRUE(here.has_value());
    EXPECT_TRUE(RunLock::Take() == std::nullopt);
  }
}

}  // namespace
}  // namespace ky
