#include "platform/files/descriptor.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "fakes/descriptor_pair.h"
#include "fakes/file_size_limit.h"
#include "fakes/scratch_dir.h"

namespace ky {
namespace {

using testing::RunUnderFileSizeLimit;
using testing::ScratchDir;

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(Descriptor, ClosesWhatItHoldsOnceAndHandsOverOnRelease) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    Descriptor read_end(fds[0]);
    Descriptor moved = std::move(read_end);
    EXPECT_FALSE(read_end.Valid());
    EXPECT_EQ(moved.Get(), fds[0]);
    Descriptor write_end(fds[1]);
    EXPECT_EQ(write_end.Release(), fds[1]);
  }
  EXPECT_FALSE(IsOpen(fds[0]));
  EXPECT_TRUE(IsOpen(fds[1]));
  Descriptor write_end(fds[1]);
  EXPECT_EQ(write_end.Close(), 0);
  EXPECT_FALSE(IsOpen(fds[1]));
  EXPECT_EQ(write_end.Close(), 0);  // nothing held: nothing to close
  EXPECT_FALSE(Descriptor(-1).Valid());
}

TEST(Descriptor, ReadsAndWritesWholeRangesAtAndAfterPositions) {
  ScratchDir dir;
  const Descriptor fd(open((dir / "f").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_TRUE(fd.Valid());
  ASSERT_EQ(WriteAll(fd.Get(), std::string_view("0123456789")), 0);
  ASSERT_EQ(WriteAllAt(fd.Get(), "ab", 4), 0);
  std::string all(20, '\0');
  EXPECT_EQ(ReadUpToAt(fd.Get(), std::span(all), 0), 10);  // stops at the end
  EXPECT_EQ(all.substr(0, 10), "0123ab6789");
  std::vector<uint8_t> tail(3);
  EXPECT_EQ(ReadUpToAt(fd.Get(), std::span(tail), 8), 2);
  EXPECT_EQ(tail[0], '8');
  ASSERT_EQ(lseek(fd.Get(), 1, SEEK_SET), 1);
  std::string some(4, '\0');
  EXPECT_EQ(ReadUpTo(fd.Get(), std::span(some)), 4);
  EXPECT_EQ(some, "123a");
  EXPECT_EQ(ReadUpTo(-1, std::span(some)), -1);
  EXPECT_EQ(WriteAll(-1, std::string_view("x")), EBADF);
}

// A pipe hands over a large write in parts; every part must arrive.
TEST(Descriptor, WriteAllGoesOnAfterShortWrites) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const Descriptor read_end(fds[0]);
  Descriptor write_end(fds[1]);
  const std::string big(1 << 20, 'k');
  const pid_t child = fork();
  if (child == 0) _exit(WriteAll(fds[1], big) == 0 ? 0 : 1);
  write_end.Reset();
  std::string got(big.size() + 1, '\0');
  EXPECT_EQ(ReadUpTo(read_end.Get(), std::span(got)), static_cast<ssize_t>(big.size()));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);
}

// A file-size limit makes the write fail part way: the error, not a short count.
TEST(Descriptor, WriteAllReportsALimitReachedPartWay) {
  ScratchDir dir;
  EXPECT_EQ(RunUnderFileSizeLimit(1000, [&] {
              const Descriptor fd(open((dir / "f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
              return WriteAll(fd.Get(), std::string(4000, 'x'));
            }),
            EFBIG);
  EXPECT_EQ(std::filesystem::file_size(dir / "f"), 1000u);
}

// A full pipe refuses the new descriptor's write at once, while the
// original keeps its own (waiting) mode; a socket cannot be opened anew.
TEST(Descriptor, OpenedAnewForWritingWithoutWaiting) {
  const testing::DescriptorPair pipe = testing::MakePipe();
  ASSERT_GE(fcntl(pipe.second.Get(), F_SETPIPE_SZ, 4096), 4096);
  const Descriptor writer = OpenForWritingWithoutWaiting(pipe.second.Get());
  ASSERT_TRUE(writer.Valid());
  const std::string block(8192, 'x');
  EXPECT_EQ(write(writer.Get(), block.data(), block.size()), 4096);
  EXPECT_EQ(write(writer.Get(), block.data(), block.size()), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(fcntl(pipe.second.Get(), F_GETFL) & O_NONBLOCK, 0);
  const testing::DescriptorPair sockets = testing::MakeSocketPair();
  EXPECT_FALSE(OpenForWritingWithoutWaiting(sockets.first.Get()).Valid());
}

}  // namespace
}  // namespace ky
