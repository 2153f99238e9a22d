#include "platform/line/byte_queue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ky {
namespace {

TEST(ByteQueueTest, KeepsOrderAcrossTheRingEndAndRefusesWhenFull) {
  ByteQueue queue(4);
  for (uint8_t b : {1, 2, 3}) ASSERT_TRUE(queue.Push(b));
  EXPECT_EQ(queue.Pop(), 1);
  EXPECT_EQ(queue.Pop(), 2);
  for (uint8_t b : {4, 5, 6}) ASSERT_TRUE(queue.Push(b));  // wraps round the end
  EXPECT_FALSE(queue.Push(7));
  EXPECT_EQ(queue.Room(), 0u);
  for (uint8_t b : {3, 4, 5, 6}) EXPECT_EQ(queue.Pop(), b);
  EXPECT_TRUE(queue.Empty());
}

TEST(ByteQueueTest, BlocksCoverTheQueueInTwoPiecesWhenItWraps) {
  ByteQueue queue(8);
  auto back = queue.BackBlock();
  ASSERT_EQ(back.size(), 8u);
  std::memcpy(back.data(), "abcdef", 6);
  queue.Commit(6);
  queue.Drop(4);  // "ef" left at 4..5
  back = queue.BackBlock();
  ASSERT_EQ(back.size(), 2u);  // 6..7
  std::memcpy(back.data(), "gh", 2);
  queue.Commit(2);
  back = queue.BackBlock();
  ASSERT_EQ(back.size(), 4u);  // 0..3, up to the oldest byte
  std::memcpy(back.data(), "ijkl", 4);
  queue.Commit(4);
  EXPECT_TRUE(queue.BackBlock().empty());

  std::string out;
  while (!queue.Empty()) {
    auto front = queue.FrontBlock();
    out.append(reinterpret_cast<const char*>(front.data()), front.size());
    queue.Drop(front.size());
  }
  EXPECT_EQ(out, "efghijkl");
}

TEST(ByteQueueTest, ClearEmptiesAndCommitNeverPassesCapacity) {
  ByteQueue queue(3);
  queue.Commit(10);
  EXPECT_EQ(queue.Size(), 3u);
  queue.Clear();
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.BackBlock().size(), 3u);
}

}  // namespace
}  // namespace ky
