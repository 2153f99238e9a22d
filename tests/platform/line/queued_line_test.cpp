#include "platform/line/queued_line.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/line_stub.h"
#include "fakes/memory_port.h"
#include "platform/line/telnet_stream.h"

namespace ky {
namespace {

using namespace std::string_literals;

using testing::BytesOf;

// The kit's queue over a telnet stream over a device whose peer takes
// nothing until allowed.
struct TelnetQueue {
  TelnetQueue() {
    device.ClearSent();
    device.SetPeerStalled(true);
  }
  std::unique_ptr<MemoryPort> owned = std::make_unique<MemoryPort>();
  MemoryPort& device = *owned;
  TelnetStream telnet{std::move(owned), TelnetCodec::Start::kOn};
  QueuedLine line{telnet};
};

TEST(QueuedLineTest, QueuesWhatFitsAndMovesItOnAsTheLineTakesIt) {
  MemoryPort port;
  QueuedLine line(port);
  port.SetPeerStalled(true);
  const std::string big(kTransmitBufferSize + 10, 'x');
  EXPECT_EQ(line.Queue(BytesOf(big)), kTransmitBufferSize);
  EXPECT_EQ(line.Queue(BytesOf("y")), 0u);
  port.AllowBytes(100);
  EXPECT_FALSE(line.MoveOn());
  EXPECT_EQ(port.Sent().size(), 100u);
  EXPECT_EQ(line.QueuedBytes(), kTransmitBufferSize - 100);
  EXPECT_FALSE(line.AllSent());
  port.SetPeerStalled(false);
  EXPECT_FALSE(line.MoveOn());
  EXPECT_TRUE(line.AllSent());
  EXPECT_EQ(port.Sent().size(), kTransmitBufferSize);
}

// A read takes all that waits in one call, up to the receive buffer: never
// a call per byte, also when the buffer was full before.
TEST(QueuedLineTest, AReadTakesAllThatWaitsInOneCall) {
  MemoryPort port;
  QueuedLine line(port);
  EXPECT_FALSE(line.Ready());
  port.Feed(std::string(kReceiveBufferSize + 3, 'k'));
  const size_t looks = port.PumpWaits().size();
  ASSERT_TRUE(line.Ready());
  for (size_t i = 0; i < kReceiveBufferSize; ++i) ASSERT_EQ(line.Get(), 'k');
  EXPECT_EQ(port.PumpWaits().size(), looks + 1);
  ASSERT_TRUE(line.Ready());
  EXPECT_EQ(port.PumpWaits().size(), looks + 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(line.Get(), 'k');
  EXPECT_FALSE(line.InputAtHand());
  EXPECT_EQ(line.Get(), 255);
}

// A flush drops only what the stream has not taken yet: on a telnet line
// the bytes it encoded (pairs, answers) reach the peer whole, whatever the
// device had taken of them.
TEST(QueuedLineTest, FlushDropsOnlyWhatTheStreamHasNotEncoded) {
  struct Case {
    const char* what;
    std::string queued;   // queued and moved on while the device takes `taken`
    size_t taken;
    std::string peer_asks;
    size_t dropped;
    std::string sent;     // what the peer has once "x" follows the flush
  } cases[] = {
      {"a pair cut after its IAC", "a\xff", 2, "", 0, "a\xff\xffx"},
      {"CR NUL cut after the CR", "\r", 1, "", 0, "\r"s + '\0' + "x"},
      {"an answer cut after its IAC", "ab", 3, "\xff\xfd\x18", 0, "ab\xff\xfc\x18x"},
      {"nothing taken yet", "a\xff", 0, "", 0, "a\xff\xffx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TelnetQueue queue;
    MemoryPort& device = queue.device;
    QueuedLine& line = queue.line;
    device.AllowBytes(c.taken);
    line.Queue(BytesOf(c.queued));
    EXPECT_FALSE(line.MoveOn());
    device.Feed(c.peer_asks);
    line.Ready();
    EXPECT_EQ(line.FlushTransmit(), c.dropped);
    device.SetPeerStalled(false);
    line.Queue(BytesOf("x"));
    EXPECT_FALSE(line.MoveOn());
    EXPECT_EQ(device.Sent(), c.sent);
  }
}

TEST(QueuedLineTest, FlushDropsTheQueueBehindWhatTheStreamHolds) {
  TelnetQueue queue;
  MemoryPort& device = queue.device;
  QueuedLine& line = queue.line;
  const std::string text(kTransmitBufferSize, 't');
  line.Queue(BytesOf(text));
  EXPECT_FALSE(line.MoveOn());
  EXPECT_EQ(line.FlushTransmit(), kTransmitBufferSize - TelnetStream::kEncodeAtOnce);
  EXPECT_FALSE(line.AllSent());  // the encoded piece still goes
  device.SetPeerStalled(false);
  EXPECT_FALSE(line.MoveOn());
  EXPECT_TRUE(line.AllSent());
  EXPECT_EQ(device.Sent(), std::string(TelnetStream::kEncodeAtOnce, 't'));
}

TEST(QueuedLineTest, FlushOfTheInputDiscardsWhatTheDeviceHolds) {
  MemoryPort port;
  QueuedLine line(port);
  port.Feed("abc");
  ASSERT_TRUE(line.Ready());
  port.Feed("def");
  line.FlushReceive();
  EXPECT_EQ(port.Discarded(), 3u);
  EXPECT_FALSE(line.Ready());
}

}  // namespace
}  // namespace ky
