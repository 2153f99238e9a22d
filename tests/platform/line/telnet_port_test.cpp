/*
 * Tests TelnetPort, which puts the telnet codec between a device port and its user: it sends the
 * codec's offers and answers to the device, escapes what is Put or Sent, and hands decoded data
 * back through Ready and Get or Take. The Fixture gives the port ownership of a MemoryPort and
 * keeps a raw pointer to it. This lets tests feed the device, read what it sent, stall the peer
 * and let it take part of its queue. Pump moves bytes between the device and the codec. The flush
 * cases check that an escape pair, CR NUL or answer the peer has only half of is finished, and
 * that a command cut by a flush stays whole. The last tests cover choosing the start mode and
 * telling sockets apart.
 */
#include "platform/line/telnet_port.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "fakes/descriptor_pair.h"
#include "fakes/memory_port.h"

namespace ky {
namespace {

using namespace std::string_literals;

// A telnet layer over an in-memory device line.
struct Fixture {
  explicit Fixture(TelnetCodec::Start start = TelnetCodec::Start::kOn) {
    auto memory = std::make_unique<MemoryPort>();
    // The pointer stays valid only while port owns the MemoryPort; the two fields live and die
    // together.
    device = memory.get();
    port = std::make_unique<TelnetPort>(std::move(memory), start);
  }
  std::string Received() {
    // Bytes fed to the device reach Ready and Get only after a Pump, so Received pumps once before
    // draining.
    port->Pump(0);
    std::string data;
    while (port->Ready()) data.push_back(static_cast<char>(port->Get()));
    return data;
  }
  MemoryPort* device;
  std::unique_ptr<TelnetPort> port;
};

TEST(TelnetPortTest, NegotiatesOnOpeningAndKeepsCommandsOutOfTheData) {
  Fixture line;
  // Started on, the port sends the codec's fifteen offer bytes on construction, before any Pump.
  EXPECT_EQ(line.device->Sent(), "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x1f"s);
  line.device->ClearSent();
  line.device->Feed("\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s "a\xff\xff\r"s + '\0');
  // The size command is taken out, the 255 pair becomes one 255, and CR NUL becomes CR.
  EXPECT_EQ(line.Received(), "a\xff\r");
  EXPECT_EQ(line.port->Peer(), (PeerTerminal{80, 24, ""}));
  // The peer's own request is answered on the device at once.
  line.device->Feed("\xff\xfd\x18");
  EXPECT_EQ(line.Received(), "");
  // The answer goes straight to the device without any Put.
  EXPECT_EQ(line.device->Sent(), "\xff\xfc\x18");
}

TEST(TelnetPortTest, SendsByte255TwiceAndOnlyWhenBothFit) {
  Fixture line;
  line.device->Feed("\xff\xfd\x00"s);  // DO BINARY: CR goes out bare
  line.Received();
  line.device->ClearSent();
  ASSERT_TRUE(line.port->Put(0xff));
  ASSERT_TRUE(line.port->Put('\r'));
  EXPECT_EQ(line.device->Sent(), "\xff\xff\r");

  // Fills the queue until at most one byte of room is left: a 255 needs two bytes, so Put refuses
  // it whole rather than send half, while a plain byte still fits.
  line.device->SetPeerStalled(true);
  while (line.port->TransmitRoom() > 1) ASSERT_TRUE(line.port->Put('x'));
  EXPECT_FALSE(line.port->Put(0xff));
  EXPECT_TRUE(line.port->Put('y'));
}

TEST(TelnetPortTest, FlushingTheOutputFinishesWhatThePeerHasHalfOf) {
  const std::string kDoBinary = "\xff\xfd\x00"s;
  struct Case {
    const char* what;
    std::string peer_before;   // negotiation done before the peer stalls
    std::string peer_stalled;  // what the peer sends while it takes nothing
    std::string data;          // put while it takes nothing
    // For example, "IAC IAC cut after the first IAC" queues a, 255, 255 and lets two go; the flush
    // keeps the missing second 255, so the peer gets a, 255, 255, x.
    size_t taken;              // bytes it takes before the flush
    std::string sent;          // what it has got once "x" follows the flush
  } cases[] = {
      {"IAC IAC cut after the first IAC", kDoBinary, "", "a\xff", 2, "a\xff\xffx"},
      {"CR NUL cut after the CR", "", "", "\r", 1, "\r"s + '\0' + "x"},
      {"an answer cut after its IAC", kDoBinary, "\xff\xfd\x18", "ab", 1, "\xff\xfc\x18x"},
      {"an answer not yet sent", kDoBinary, "\xff\xfd\x18", "ab", 0, "\xff\xfc\x18x"},
      {"whole pairs are data like any", kDoBinary, "", "a\xff\xff" "b", 0, "x"},
      {"a pair sent whole", kDoBinary, "", "\xff" "b", 2, "\xff\xffx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture line;
    line.device->Feed(c.peer_before);
    line.Received();
    line.device->ClearSent();
    line.device->SetPeerStalled(true);
    line.device->Feed(c.peer_stalled);
    line.Received();
    for (const char byte : c.data) ASSERT_TRUE(line.port->Put(static_cast<uint8_t>(byte)));
    line.device->TakeQueued(c.taken);
    // In "an answer not yet sent" the queued data ab is dropped but the answer still goes out
    // ahead of x.
    line.port->FlushTransmit();
    line.device->SetPeerStalled(false);
    ASSERT_TRUE(line.port->Put('x'));
    line.port->Pump(0);
    EXPECT_EQ(line.device->Sent(), c.sent);
  }
}

// In bulk, 255 goes out twice as well, also when the device takes only the
// first half of the pair; and doubled 255s come in once.
TEST(TelnetPortTest, BulkDataPassesTheCodecAndAPairCutInTwoIsFinished) {
  Fixture line;
  line.device->Feed("\xff\xfd\x00"s);  // DO BINARY
  line.Received();
  line.device->ClearSent();
  line.device->SetPeerStalled(true);
  while (line.port->TransmitRoom() > 3) ASSERT_TRUE(line.port->Put('x'));
  const std::string data = "a\xff" "b"s;
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  // Send counts input bytes, not wire bytes: two taken, a and 255, filling three bytes on the
  // device.
  EXPECT_EQ(line.port->Send(bytes), 2u);  // the device had room for "a", 255 and its double
  EXPECT_EQ(line.port->Send(bytes.subspan(2)), 0u);
  line.device->SetPeerStalled(false);
  line.port->Pump(0);
  EXPECT_EQ(line.port->Send(bytes.subspan(2)), 1u);
  const std::string sent = line.device->Sent();
  // Whatever was on the device before, the last four bytes are the escaped data in order.
  EXPECT_EQ(sent.substr(sent.size() - 4), "a\xff\xff" "b"s);

  line.device->Feed("x\xff\xffy\xff\xfb\x18z"s);
  uint8_t into[16];
  // Take decodes like Get: the doubled 255 comes in once and the WILL command is removed, leaving
  // x, 255, y, z.
  const size_t got = line.port->Take(into);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(into), got), "x\xffyz"s);
}

TEST(TelnetPortTest, FlushingTheInputKeepsACommandCutInTwoWhole) {
  Fixture line;
  line.device->Feed("typed\xff\xfa\x1f\x00"s);
  line.port->Pump(0);
  // The flush drops the typed bytes but not the subnegotiation already begun, so its tail
  // completes: width 0,132 and height 0,48 give 132 by 48.
  line.port->FlushReceive();
  line.device->Feed("\x84\x00\x30\xff\xf0"s "y"s);
  EXPECT_EQ(line.Received(), "y");
  EXPECT_EQ(line.port->Peer(), (PeerTerminal{132, 48, ""}));
}

TEST(TelnetPortTest, DetectingLeavesAPlainPeerAlone) {
  Fixture line(TelnetCodec::Start::kDetect);
  EXPECT_EQ(line.device->Sent(), "");
  line.device->Feed("k\xff\xfb\x01");
  // Detect mode sends nothing at first, and input that begins with a key counts as a plain caller:
  // the later WILL bytes pass as data, and 255 goes out single.
  EXPECT_EQ(line.Received(), "k\xff\xfb\x01");
  ASSERT_TRUE(line.port->Put(0xff));
  EXPECT_EQ(line.device->Sent(), "\xff");
}

TEST(TelnetPortTest, DetectingATelnetPeerStartsTheNegotiation) {
  Fixture line(TelnetCodec::Start::kDetect);
  line.device->Feed("\xff\xfb\x18" "k");
  EXPECT_EQ(line.Received(), "k");
  // Input that begins with a command counts as telnet: the offers go out, then DO TTYPE and SEND.
  EXPECT_EQ(line.device->Sent(),
            "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x1f"s  // our offers
            "\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0"s);                        // DO TTYPE, SEND
}

TEST(TelnetPortTest, ChoosesWhenTheLayerRuns) {
  using Start = TelnetCodec::Start;
  struct Case {
    const char* value;
    bool telnet_line;
    bool socket;
    std::optional<Start> start;
  } cases[] = {
      {nullptr, true, true, Start::kOn},       {nullptr, false, true, Start::kDetect},
      {nullptr, false, false, std::nullopt},   {"", false, true, Start::kDetect},
      {"on", false, false, Start::kOn},        {"off", true, true, std::nullopt},
      {"maybe", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Unset, the setting follows the line: on for a telnet line, detect for a socket, no layer for
    // neither; an empty value behaves like unset on a socket, "on" forces the layer, "off" gives
    // none even on a telnet socket.
    EXPECT_EQ(TelnetStartFor(ParseTelnetSetting(c.value), c.telnet_line, c.socket), c.start)
        << (c.value ? c.value : "unset") << c.telnet_line << c.socket;
  }
}

TEST(TelnetPortTest, TellsASocketFromOtherDescriptors) {
  const testing::DescriptorPair pair = testing::MakeSocketPair();
  ASSERT_TRUE(pair.first.Valid());
  const testing::DescriptorPair pipe_ends = testing::MakePipe();
  ASSERT_TRUE(pipe_ends.first.Valid());
  EXPECT_TRUE(IsSocketDescriptor(pair.first.Get()));
  EXPECT_FALSE(IsSocketDescriptor(pipe_ends.first.Get()));
  // -1 is no descriptor, so it is not a socket either.
  EXPECT_FALSE(IsSocketDescriptor(-1));
}

}  // namespace
}  // namespace ky
