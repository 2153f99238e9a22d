#include "fakes/memory_port.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/line_stub.h"

namespace ky {
namespace {

using testing::BytesOf;

TEST(MemoryPortTest, FedBytesAreReadInOrderAsFarAsTheyFit) {
  MemoryPort port;
  port.Feed(std::string("a\0\xff", 3));
  uint8_t into[2];
  EXPECT_EQ(port.Read(into).count, 2u);
  EXPECT_EQ(into[0], 'a');
  EXPECT_EQ(into[1], 0);
  EXPECT_EQ(port.Read(into).count, 1u);
  EXPECT_EQ(into[0], 255);
  EXPECT_EQ(port.Read(into).count, 0u);
}

TEST(MemoryPortTest, StalledPeerTakesOnlyWhatItIsAllowed) {
  MemoryPort port;
  port.SetPeerStalled(true);
  EXPECT_EQ(port.Write(BytesOf("abc")).count, 0u);
  port.AllowBytes(2);
  EXPECT_EQ(port.Write(BytesOf("abc")).count, 2u);
  EXPECT_EQ(port.Write(BytesOf("c")).count, 0u);
  port.SetPeerStalled(false);
  EXPECT_EQ(port.Write(BytesOf("c")).count, 1u);
  EXPECT_EQ(port.Sent(), "abc");
}

TEST(MemoryPortTest, EveryLookRunsTheScriptAndIsRecorded) {
  MemoryPort port;
  int looks = 0;
  port.OnPump([&] {
    if (++looks == 2) port.SetCarrier(false);
  });
  uint8_t into[1];
  port.Read(into);
  EXPECT_TRUE(port.Carrier());
  EXPECT_FALSE(port.Wait(50, kWaitForRoom));
  EXPECT_FALSE(port.Carrier());
  EXPECT_EQ(port.PumpWaits(), (std::vector<int>{0, 50}));
  EXPECT_EQ(port.Waits(), (std::vector<MemoryPort::Waited>{{50, kWaitForRoom}}));
}

TEST(MemoryPortTest, RefusedSettingsAreReported) {
  MemoryPort port;
  EXPECT_FALSE(port.SetModemLines(true, true));
  port.RefuseSettings(std::make_error_code(std::errc::invalid_argument));
  EXPECT_EQ(port.EnableHardwareFlow(), std::errc::invalid_argument);
  EXPECT_FALSE(port.HardwareFlow());
}

}  // namespace
}  // namespace ky
