#include "fakes/memory_port.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(MemoryPortTest, FedBytesComeOutInOrderThen255) {
  MemoryPort port;
  port.Feed(std::string("a\0\xff", 3));
  ASSERT_TRUE(port.Ready());
  EXPECT_EQ(port.Get(), 'a');
  EXPECT_EQ(port.Get(), 0);
  EXPECT_EQ(port.Get(), 255);
  EXPECT_FALSE(port.Ready());
  EXPECT_EQ(port.Get(), 255);
}

TEST(MemoryPortTest, StalledPeerFillsTheTransmitQueueUntilPumped) {
  MemoryPort port;
  port.SetPeerStalled(true);
  size_t put = 0;
  while (port.Put('x')) ++put;
  EXPECT_EQ(put, Port::kTransmitBufferSize);
  EXPECT_EQ(port.TransmitRoom(), 0u);
  EXPECT_TRUE(port.Sent().empty());

  port.SetPeerStalled(false);
  port.Pump(0);
  EXPECT_EQ(port.Sent().size(), Port::kTransmitBufferSize);
  EXPECT_EQ(port.TransmitRoom(), Port::kTransmitBufferSize);
}

TEST(MemoryPortTest, FlushesDiscardEachDirection) {
  MemoryPort port;
  port.Feed("abc");
  port.SetPeerStalled(true);
  port.Put('x');
  port.FlushReceive();
  port.FlushTransmit();
  port.SetPeerStalled(false);
  port.Pump(0);
  EXPECT_FALSE(port.Ready());
  EXPECT_TRUE(port.Sent().empty());
}

TEST(MemoryPortTest, PumpRunsTheScriptAndRecordsItsWait) {
  MemoryPort port;
  int pumps = 0;
  port.OnPump([&] {
    if (++pumps == 2) port.SetCarrier(false);
  });
  port.Pump(0);
  EXPECT_TRUE(port.Carrier());
  port.Pump(50);
  EXPECT_FALSE(port.Carrier());
  EXPECT_EQ(port.PumpWaits(), (std::vector<int>{0, 50}));
}

}  // namespace
}  // namespace ky
