#include "platform/line/telnet_stream.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "fakes/line_stub.h"
#include "fakes/memory_port.h"

namespace ky {
namespace {

using namespace std::string_literals;

using testing::BytesOf;

// A telnet layer over an in-memory device line.
struct Fixture {
  explicit Fixture(TelnetCodec::Start start = TelnetCodec::Start::kOn) {
    auto memory = std::make_unique<MemoryPort>();
    device = memory.get();
    line = std::make_unique<TelnetStream>(std::move(memory), start);
  }
  std::string Received() {
    std::string data;
    uint8_t piece[64];
    for (LineIo io = line->Read(piece); io.count > 0; io = line->Read(piece)) data.append(piece, piece + io.count);
    return data;
  }
  size_t Write(const std::string& data) { return line->Write(BytesOf(data)).count; }
  MemoryPort* device;
  std::unique_ptr<TelnetStream> line;
};

TEST(TelnetStreamTest, NegotiatesOnOpeningAndKeepsCommandsOutOfTheData) {
  Fixture line;
  EXPECT_EQ(line.device->Sent(), "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x1f"s);
  line.device->ClearSent();
  line.device->Feed("\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s "a\xff\xff\r"s + '\0');
  EXPECT_EQ(line.Received(), "a\xff\r");
  EXPECT_EQ(line.line->Peer(), (PeerTerminal{80, 24, ""}));
  // The peer's own request is answered on the device at once.
  line.device->Feed("\xff\xfd\x18");
  EXPECT_EQ(line.Received(), "");
  EXPECT_EQ(line.device->Sent(), "\xff\xfc\x18");
}

// 255 goes out twice, CR bare once the peer takes binary; doubled 255s
// come in once.
TEST(TelnetStreamTest, DataPassesTheCodecBothWays) {
  Fixture line;
  line.device->Feed("\xff\xfd\x00"s);  // DO BINARY: CR goes out bare
  line.Received();
  line.device->ClearSent();
  EXPECT_EQ(line.Write("\xff\r"), 2u);
  EXPECT_EQ(line.device->Sent(), "\xff\xff\r");
  line.device->Feed("x\xff\xffy\xff\xfb\x18z"s);
  EXPECT_EQ(line.Received(), "x\xffyz"s);
}

// What the stream encoded is its own until the device takes it: a device
// that takes half of a pair gets the rest first, before any new data and
// before the answers that came meanwhile.
TEST(TelnetStreamTest, HeldWireBytesGoOutWholeAndFirst) {
  Fixture line;
  line.device->Feed("\xff\xfd\x00"s);  // DO BINARY
  line.Received();
  line.device->ClearSent();
  line.device->SetPeerStalled(true);
  line.device->AllowBytes(2);
  EXPECT_EQ(line.Write("a\xff" "b"), 3u);  // all encoded; the device took "a" and one IAC
  EXPECT_TRUE(line.line->Holding());
  EXPECT_EQ(line.Write("c"), 0u);  // nothing more while bytes are held
  line.device->Feed("\xff\xfd\x18"s);  // DO TTYPE, answered behind the held bytes
  EXPECT_EQ(line.Received(), "");
  line.device->SetPeerStalled(false);
  EXPECT_EQ(line.Write("c"), 1u);
  EXPECT_FALSE(line.line->Holding());
  EXPECT_EQ(line.device->Sent(), "a\xff\xff" "b\xff\xfc\x18" "c"s);
}

// While bytes are held a wait also waits for room (so that they go), and a
// wait for room waits for room even while decoded input is at hand (a peer
// that is no telnet client: its lone IAC comes back with the next byte).
TEST(TelnetStreamTest, WaitsForRoomWhileHoldingWhateverInputWaits) {
  Fixture line(TelnetCodec::Start::kAsk);
  line.device->SetPeerStalled(true);
  EXPECT_EQ(line.Write("abc"), 3u);
  ASSERT_TRUE(line.line->Holding());
  EXPECT_FALSE(line.line->Wait(100, kWaitForInput));
  uint8_t one[1];
  line.device->Feed("\xff");
  EXPECT_EQ(line.line->Read(one).count, 0u);
  line.device->Feed("k");
  ASSERT_EQ(line.line->Read(one).count, 1u);
  EXPECT_EQ(one[0], 0xff);
  ASSERT_TRUE(line.line->InputHeld());
  EXPECT_FALSE(line.line->Wait(50, kWaitForRoom));
  EXPECT_FALSE(line.line->Wait(50, kWaitForInput));  // input at hand: no wait
  EXPECT_EQ(line.device->Waits(), (std::vector<MemoryPort::Waited>{{100, kWaitForBoth}, {50, kWaitForRoom}}));
  EXPECT_EQ(line.Received(), "k");
}

// A peer that keeps asking and never reads makes the stream owe answers
// without end: once they pass the bound the peer counts as gone, and what
// was owed is let go.
TEST(TelnetStreamTest, PeerThatAsksWithoutReadingIsDropped) {
  Fixture line;
  line.device->SetPeerStalled(true);
  std::string asks;
  for (int i = 0; i < 1000; ++i) asks += "\xff\xfd\x63"s;  // DO 99, refused each time
  size_t rounds = 0;
  std::vector<uint8_t> into(asks.size());
  while (line.line->Carrier() && rounds < 1000) {
    line.device->Feed(asks);
    EXPECT_EQ(line.line->Read(into).count, 0u);
    ++rounds;
  }
  EXPECT_FALSE(line.line->Carrier());
  EXPECT_GT(rounds * asks.size(), TelnetStream::kMostUnsent);
  EXPECT_LE(rounds * asks.size(), TelnetStream::kMostUnsent + 2 * asks.size());
  EXPECT_FALSE(line.line->Holding());
  line.device->Feed("k");
  EXPECT_EQ(line.line->Read(into).error, LineEnded());
  EXPECT_EQ(line.line->Write(BytesOf("x")).error, LineEnded());
}

TEST(TelnetStreamTest, DiscardingTheInputKeepsACommandCutInTwoWhole) {
  Fixture line;
  line.device->Feed("typed\xff\xfa\x1f\x00"s);
  uint8_t one[1];
  line.line->Read(one);
  EXPECT_FALSE(line.line->DiscardInput());
  EXPECT_EQ(line.Received(), "");
  line.device->Feed("\x84\x00\x30\xff\xf0"s "y"s);
  EXPECT_EQ(line.Received(), "y");
  EXPECT_EQ(line.line->Peer(), (PeerTerminal{132, 48, ""}));
}

const std::string kQuestion = "\xff\xfd\x18"s;

// Asked, a plain peer says nothing: what it sent is data as it came, and
// no telnet byte goes to it from then on.
TEST(TelnetStreamTest, APlainPeerIsAskedOnceAndThenLeftAlone) {
  Fixture line(TelnetCodec::Start::kAsk);
  EXPECT_EQ(line.device->Sent(), "");
  EXPECT_EQ(line.line->Telnet(), LineTelnet::kUndecided);
  line.line->AskTelnet();
  EXPECT_EQ(line.device->Sent(), kQuestion);
  line.device->Feed("k\xff\xff");
  EXPECT_EQ(line.Received(), "k");  // the 255s wait for the decision
  line.line->EndTelnetQuestion();
  EXPECT_EQ(line.line->Telnet(), LineTelnet::kOff);
  line.line->AskTelnet();  // decided: nothing more is asked
  EXPECT_EQ(line.Received(), "\xff\xff");
  line.device->Feed("\xff\xfb\x01");
  EXPECT_EQ(line.Received(), "\xff\xfb\x01");
  EXPECT_EQ(line.Write("\xff\r"), 2u);
  EXPECT_EQ(line.device->Sent(), kQuestion + "\xff\r");
}

TEST(TelnetStreamTest, AnAnswerStartsTheNegotiation) {
  Fixture line(TelnetCodec::Start::kAsk);
  line.line->AskTelnet();
  line.device->Feed("a\xff\xff");
  EXPECT_EQ(line.Received(), "a");
  line.device->Feed("\xff\xfb\x18" "k");
  EXPECT_EQ(line.Received(), "\xff" "k");
  line.line->EndTelnetQuestion();  // too late to matter
  EXPECT_EQ(line.line->Telnet(), LineTelnet::kAnswered);
  EXPECT_EQ(line.device->Sent(), kQuestion +
                                     "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x1f"s  // our offers
                                     "\xff\xfa\x18\x01\xff\xf0"s);  // TTYPE SEND
}

// A client that negotiates as it connects is answered at once and never asked.
TEST(TelnetStreamTest, APeerThatNegotiatedFirstIsNotAsked) {
  Fixture line(TelnetCodec::Start::kAsk);
  line.device->Feed("\xff\xfb\x18" "k");
  line.line->AskTelnet();
  EXPECT_EQ(line.line->Telnet(), LineTelnet::kOn);
  EXPECT_EQ(line.Received(), "k");
  EXPECT_EQ(line.device->Sent(), "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x1f"s
                                 "\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0"s);  // DO TTYPE, SEND
}

TEST(TelnetStreamTest, ChoosesWhenTheLayerRuns) {
  using Start = TelnetCodec::Start;
  struct Case {
    const char* value;
    bool serial_line;
    std::optional<Start> start;
  } cases[] = {
      {nullptr, false, Start::kAsk}, {nullptr, true, std::nullopt}, {"", false, Start::kAsk},
      {"on", true, Start::kOn},      {"on", false, Start::kOn},     {"off", false, std::nullopt},
      {"maybe", false, Start::kAsk},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TelnetStartFor(ParseTelnetSetting(c.value), c.serial_line), c.start)
        << (c.value ? c.value : "unset") << c.serial_line;
  }
}

}  // namespace
}  // namespace ky
