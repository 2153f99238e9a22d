#include "doorkit/modem_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "doorkit/crash_report.h"
#include "doorkit/door_exit.h"
#include "fakes/fake_clock.h"
#include "fakes/recording_screen.h"
#include "fakes/scratch_dir.h"
#include "fakes/memory_port.h"
#include "platform/process/runtime_error.h"

namespace ky {
namespace {

CallerInfo Remote(uint16_t com_port = 0, bool software_flow = false) {
  CallerInfo info;
  info.LocalMode = false;
  info.ComPort = com_port;
  info.SoftwareFlow = software_flow;
  return info;
}

class ModemLineTest : public ::testing::Test {
 protected:
  ModemLineTest() {
    port_.BeforeSent([this] { line_.HandOn(); });
  }

  // Every wait on the line moves the clock one tick on.
  void TickOnEveryPump() {
    port_.OnPump([this] { clock_.AdvanceTicks(1); });
  }
  double SecondsSince(uint32_t ticks) const { return (clock_.Ticks() - ticks) / kTicksPerSecond; }
  void FillTheQueue() {
    line_.Send(std::string(kTransmitBufferSize, 'x'));
    ASSERT_EQ(line_.QueuedBytes(), kTransmitBufferSize);
  }

  testing::FakeClock clock_;
  MemoryPort port_;
  ModemLine line_{port_, clock_};
  testing::RecordingScreen screen_;
};

TEST_F(ModemLineTest, LocalModeTouchesNothingAndHasCarrier) {
  port_.SetCarrier(false);
  CallerInfo local;
  line_.CommOpen(local, screen_);
  EXPECT_TRUE(screen_.Text().empty());
  EXPECT_TRUE(line_.CarrierPresent());
  EXPECT_EQ(line_.PortHandle(), nullptr);
  line_.CommClose();
  EXPECT_FALSE(port_.Dtr());
  EXPECT_FALSE(port_.Deactivated());
}

TEST_F(ModemLineTest, OpenRaisesLinesSetsFlowAndWritesTheOpeningLine) {
  port_.SetSettings({2400, 2, 7, 1});
  line_.CommOpen(Remote(0), screen_);
  EXPECT_EQ(screen_.Text(), "\xFE Opening: COM1: BBS locked at 2400bps E71\r\n");
  EXPECT_TRUE(port_.Dtr());
  EXPECT_TRUE(port_.Rts());
  EXPECT_TRUE(port_.HardwareFlow());
  EXPECT_FALSE(port_.SoftwareFlow());
  EXPECT_EQ(line_.PortHandle(), &port_);
  EXPECT_TRUE(port_.Sent().empty());  // nothing goes to the caller
}

TEST_F(ModemLineTest, SoftwareFlowWhenTheSysopAsksForIt) {
  line_.CommOpen(Remote(0, true), screen_);
  EXPECT_TRUE(port_.SoftwareFlow());
}

TEST(OpeningLineTest, NamesPortSpeedParityDataAndStopBits) {
  struct Case {
    uint16_t com_port;
    LineSettings settings;
    const char* line;
  } cases[] = {
      {1, {19200, 0, 8, 1}, "\xFE Opening: COM2: BBS locked at 19200bps N81"},
      {3, {300, 1, 7, 2}, "\xFE Opening: COM4: BBS locked at 300bps O72"},
      {2, {115200, 3, 8, 1}, "\xFE Opening: COM3: BBS locked at 115200bps M81"},
      {0, {9600, 4, 5, 1}, "\xFE Opening: COM1: BBS locked at 9600bps S51"},
  };
  for (const Case& c : cases) EXPECT_EQ(OpeningLine(c.com_port, c.settings), c.line);
}

TEST_F(ModemLineTest, CharactersPassBothWays) {
  line_.CommOpen(Remote(), screen_);
  port_.Feed("hi");
  ASSERT_TRUE(line_.CharReady());
  EXPECT_EQ(line_.ReceiveChar(), 'h');
  EXPECT_EQ(line_.ReceiveChar(), 'i');
  EXPECT_FALSE(line_.CharReady());
  for (int c = 0; c < 256; ++c) line_.SendChar(static_cast<uint8_t>(c));
  ASSERT_EQ(port_.Sent().size(), 256u);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(static_cast<uint8_t>(port_.Sent()[c]), c);
  EXPECT_EQ(line_.CommStatus(), kCommOk);
}

TEST_F(ModemLineTest, ReceiveWithNothingWaitingGives255AndStatus2922) {
  line_.CommOpen(Remote(), screen_);
  EXPECT_EQ(line_.ReceiveChar(), 255);
  EXPECT_EQ(line_.CommStatus(), kNoCharactersToGet);
  port_.Feed("x");
  EXPECT_EQ(line_.ReceiveChar(), 'x');
  EXPECT_EQ(line_.CommStatus(), kCommOk);
}

TEST_F(ModemLineTest, CarrierFollowsThePort) {
  line_.CommOpen(Remote(), screen_);
  EXPECT_TRUE(line_.CarrierPresent());
  port_.SetCarrier(false);
  EXPECT_FALSE(line_.CarrierPresent());
}

TEST_F(ModemLineTest, FullQueueWaitsForRoomInsteadOfDropping) {
  line_.CommOpen(Remote(), screen_);
  port_.SetPeerStalled(true);
  int pumps = 0;
  port_.OnPump([&] {
    if (++pumps == 3) port_.SetPeerStalled(false);  // the caller's side catches up
  });
  const size_t total = kTransmitBufferSize + 10;
  for (size_t i = 0; i < total; ++i) line_.SendChar(static_cast<uint8_t>(i % 251));
  ASSERT_EQ(port_.Sent().size(), total);
  for (size_t i = 0; i < total; ++i) ASSERT_EQ(static_cast<uint8_t>(port_.Sent()[i]), i % 251) << i;
  EXPECT_EQ(line_.CommStatus(), kCommOk);
  EXPECT_EQ(port_.PumpWaits(), (std::vector<int>{50, 50, 50}));
}

// A caller who typed ahead and stopped reading: every wait for room sleeps
// for room alone with its full wait, however much input waits unread, and
// the caller counts as gone after kStalledSeconds of such waits.
TEST_F(ModemLineTest, SendWaitWithInputWaitingSleepsForRoom) {
  line_.CommOpen(Remote(), screen_);
  port_.Feed(std::string(kReceiveBufferSize + 1000, 'k'));
  ASSERT_TRUE(line_.CharReady());  // the receive buffer is full, more waits
  port_.SetPeerStalled(true);
  TickOnEveryPump();
  const uint32_t start = clock_.Ticks();
  line_.Send(std::string(2 * kTransmitBufferSize, 'x'));
  EXPECT_EQ(line_.CommStatus(), kNoRoomForChar);
  EXPECT_GE(SecondsSince(start), ModemLine::kStalledSeconds);
  const auto& waits = port_.Waits();
  ASSERT_FALSE(waits.empty());
  for (const MemoryPort::Waited& wait : waits) ASSERT_EQ(wait, (MemoryPort::Waited{ModemLine::kSendWaitMs, kWaitForRoom}));
  // One wait for each tick the clock went on: none returned without sleeping.
  EXPECT_EQ(waits.size(), clock_.Ticks() - start);
}

// Texts gather in the queue and leave together at the next look at the
// line, or once a good piece waits; a line that took nothing at the last
// try is not tried again for every text (a caller who reads slowly costs no
// write() per text), only at the next look.
TEST_F(ModemLineTest, TextsGatherUntilALookAndAFullLineWaitsForOne) {
  line_.CommOpen(Remote(), screen_);
  for (int i = 0; i < 10; ++i) line_.Send("a");
  EXPECT_EQ(port_.Writes(), 0u);
  EXPECT_FALSE(line_.CharReady());
  EXPECT_EQ(port_.Writes(), 1u);
  port_.SetPeerStalled(true);
  line_.Send(std::string(ModemLine::kHandOnAt, 'x'));
  EXPECT_EQ(port_.Writes(), 2u);  // a good piece: tried at once, refused
  for (int i = 0; i < 10; ++i) line_.Send("b");
  EXPECT_EQ(port_.Writes(), 2u);
  port_.SetPeerStalled(false);
  EXPECT_FALSE(line_.CharReady());
  EXPECT_EQ(port_.Writes(), 3u);
  EXPECT_EQ(port_.Sent(), std::string(10, 'a') + std::string(ModemLine::kHandOnAt, 'x') + std::string(10, 'b'));
}

// Every text goes to the line in one piece, never byte by byte.
TEST_F(ModemLineTest, BulkSendHandsTheTextOnWhole) {
  line_.CommOpen(Remote(), screen_);
  line_.Send("Welcome to the game\r\n");
  EXPECT_EQ(port_.Sent(), "Welcome to the game\r\n");
  EXPECT_EQ(line_.QueuedBytes(), 0u);
  EXPECT_EQ(line_.CommStatus(), kCommOk);
}

TEST_F(ModemLineTest, FullQueueGivesUpWhenTheCarrierDrops) {
  line_.CommOpen(Remote(), screen_);
  port_.SetPeerStalled(true);
  port_.OnPump([&] { port_.SetCarrier(false); });
  for (size_t i = 0; i <= kTransmitBufferSize; ++i) line_.SendChar('x');
  EXPECT_EQ(line_.CommStatus(), kNoRoomForChar);
  EXPECT_EQ(port_.PumpWaits().size(), 1u);
}

TEST_F(ModemLineTest, CloseSendsWhatIsQueuedThenDeactivatesKeepingDtr) {
  line_.CommOpen(Remote(), screen_);
  port_.SetPeerStalled(true);
  for (char c : std::string("Goodbye")) line_.SendChar(c);
  int pumps = 0;
  port_.OnPump([&] {
    if (++pumps == 2) port_.SetPeerStalled(false);
  });
  line_.CommClose();
  EXPECT_EQ(port_.Sent(), "Goodbye");
  EXPECT_TRUE(port_.Deactivated());
  EXPECT_TRUE(port_.Dtr());
  EXPECT_FALSE(port_.Closed());  // the exit step gives the port back
  line_.SendChar('x');           // nothing goes out after the close
  EXPECT_EQ(line_.CommStatus(), kPortNotOpen);
  EXPECT_EQ(line_.QueuedBytes(), 0u);
}

TEST_F(ModemLineTest, CloseGivesUpOnAPeerThatNeverTakesMore) {
  line_.CommOpen(Remote(), screen_);
  port_.SetPeerStalled(true);
  TickOnEveryPump();
  line_.SendChar('x');
  const uint32_t start = clock_.Ticks();
  line_.CommClose();
  EXPECT_GE(SecondsSince(start), ModemLine::kCloseDrainSeconds);
  EXPECT_LT(SecondsSince(start), ModemLine::kCloseDrainSeconds + 1);
  EXPECT_EQ(line_.QueuedBytes(), 0u);  // dropped: closing the device waits for nothing
  EXPECT_TRUE(port_.Deactivated());
}

TEST_F(ModemLineTest, CallerWhoTakesNoByteForTwoMinutesIsGone) {
  line_.CommOpen(Remote(), screen_);
  port_.SetPeerStalled(true);
  TickOnEveryPump();
  FillTheQueue();
  const uint32_t start = clock_.Ticks();
  line_.SendChar('y');
  EXPECT_GE(SecondsSince(start), ModemLine::kStalledSeconds);
  EXPECT_LT(SecondsSince(start), ModemLine::kStalledSeconds + 1);
  EXPECT_EQ(line_.CommStatus(), kNoRoomForChar);
  EXPECT_FALSE(line_.CarrierPresent());
  EXPECT_EQ(line_.QueuedBytes(), 0u);

  // From now on nothing waits and nothing is queued, even when the peer wakes up.
  port_.SetPeerStalled(false);
  const size_t pumps = port_.PumpWaits().size();
  for (char c : std::string("more")) line_.SendChar(c);
  EXPECT_EQ(port_.PumpWaits().size(), pumps);
  EXPECT_EQ(port_.Sent(), "");
  EXPECT_FALSE(line_.CarrierPresent());
  line_.CommClose();
  EXPECT_EQ(port_.Sent(), "");
  EXPECT_TRUE(port_.Deactivated());
}

TEST_F(ModemLineTest, SlowCallerIsWaitedForAsLongAsBytesKeepLeaving) {
  line_.CommOpen(Remote(), screen_);
  port_.SetPeerStalled(true);
  // The caller's side takes the whole queue every 100 seconds.
  uint32_t last_take = clock_.Ticks();
  port_.OnPump([&] {
    clock_.AdvanceTicks(1);
    const bool take = SecondsSince(last_take) >= 100;
    if (take) last_take = clock_.Ticks();
    port_.SetPeerStalled(!take);
  });
  const uint32_t start = clock_.Ticks();
  const size_t total = 4 * kTransmitBufferSize;
  for (size_t i = 0; i < total; ++i) {
    line_.SendChar('z');
    port_.SetPeerStalled(true);
  }
  EXPECT_GE(SecondsSince(start), 300);
  EXPECT_EQ(line_.CommStatus(), kCommOk);
  EXPECT_TRUE(line_.CarrierPresent());
  EXPECT_EQ(port_.Sent().size() + line_.QueuedBytes(), total);
}

// A line the modem line opens and owns, standing for one the test keeps.
class StreamOnLoan final : public LineStream {
 public:
  explicit StreamOnLoan(MemoryPort& port) : port_(port) {}
  LineIo Write(std::span<const uint8_t> bytes) override { return port_.Write(bytes); }
  LineIo Read(std::span<uint8_t> into) override { return port_.Read(into); }
  std::error_code Wait(int wait_ms, WaitFor what) override { return port_.Wait(wait_ms, what); }
  bool Carrier() const override { return port_.Carrier(); }
  LineDescriptors Descriptors() const override { return port_.Descriptors(); }
  LineSettings ReadSettings() const override { return port_.ReadSettings(); }
  std::error_code SetModemLines(bool dtr, bool rts) override { return port_.SetModemLines(dtr, rts); }
  std::error_code EnableHardwareFlow() override { return port_.EnableHardwareFlow(); }
  std::error_code EnableSoftwareFlow() override { return port_.EnableSoftwareFlow(); }
  void Deactivate() override { port_.Deactivate(); }
  void Close() override { port_.Close(); }

 private:
  MemoryPort& port_;
};

TEST(ModemLineErrorExitTest, QueuedTextIsSentBeforeThePortIsGivenBack) {
  struct Case {
    const char* name;
    int stalled_pumps;  // pumps before the caller's side takes bytes again
    std::string sent;
    double seconds;     // the most the error exit waited
  } cases[] = {
      {"reading caller", 3, "Welcome, Jo!\r\n", 1},
      {"caller who reads nothing", 1000, "", ModemLine::kErrorDrainSeconds + 0.1},
  };
  for (const Case& c : cases) {
    testing::FakeClock clock;
    MemoryPort port;
    port.SetPeerStalled(true);
    int pumps = 0;
    port.OnPump([&] {
      clock.AdvanceTicks(1);
      if (++pumps == c.stalled_pumps) port.SetPeerStalled(false);
    });
    testing::RecordingScreen screen;
    const uint32_t start = clock.Ticks();
    std::FILE* errors = std::tmpfile();
    const int code = RunDoor(
        [&]() -> int {
          ModemLine line([&](const CallerInfo&) { return OpenResult{std::make_unique<StreamOnLoan>(port), {}}; }, clock);
          line.CommOpen(Remote(), screen);
          line.Send("Welcome, Jo!\r\n");
          throw RuntimeError(kReadBeyondEnd, "ReadPlayerNames, PUSER1.DAT");
        },
        errors);
    std::fclose(errors);
    EXPECT_EQ(code, kReadBeyondEnd) << c.name;
    EXPECT_EQ(port.Sent(), c.sent) << c.name;
    EXPECT_FALSE(port.Deactivated()) << c.name;  // no CommClose on this road
    EXPECT_LT((clock.Ticks() - start) / kTicksPerSecond, c.seconds) << c.name;
  }
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ModemLineOpenTest, PortThatCannotOpenIsACrashReportAndTheEnd) {
  testing::ScratchDir dir(true);
  testing::FakeClock clock;
  clock.SetNow({2026, 12, 17, 9, 5, 7, 0});
  int opens = 0;
  ModemLine line(
      [&](const CallerInfo&) {
        ++opens;
        return OpenResult{nullptr, {"COM2 (/dev/ttyS1)", "Permission denied", kCannotOpenPort}};
      },
      clock);
  testing::RecordingScreen screen;
  try {
    line.CommOpen(Remote(1), screen);
    FAIL() << "the door went on without its line";
  } catch (const DoorExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
  const std::string message = "Cannot open the modem line COM2 (/dev/ttyS1): Permission denied.";
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(screen.Text(), "\r\n" + message + "\r\n\r\n");
  EXPECT_EQ(ReadFile(dir / "error.log"), CrashEntry(message, clock.Now()));
  EXPECT_EQ(line.CommStatus(), kCannotOpenPort);

  // Nothing uses the port that did not open.
  EXPECT_FALSE(line.CarrierPresent());
  EXPECT_FALSE(line.CharReady());
  EXPECT_EQ(line.ReceiveChar(), 255);
  line.SendChar('x');
  EXPECT_EQ(line.CommStatus(), kPortNotOpen);
  EXPECT_EQ(line.PortHandle(), nullptr);
  line.CommClose();
}

TEST(ModemLineOpenTest, DeviceThatRefusesItsSettingsIsACrashReportNamingIt) {
  testing::ScratchDir dir(true);
  testing::FakeClock clock;
  MemoryPort port;
  port.RefuseSettings(std::make_error_code(std::errc::invalid_argument));
  ModemLine line(
      [&](const CallerInfo&) { return OpenResult{std::make_unique<StreamOnLoan>(port), {"COM1 (/dev/ttyUSB0)", {}, 0}}; },
      clock);
  testing::RecordingScreen screen;
  EXPECT_THROW(line.CommOpen(Remote(), screen), DoorExit);
  const std::string message = "Cannot open the modem line COM1 (/dev/ttyUSB0): Invalid argument.";
  EXPECT_EQ(screen.Text(), "\r\n" + message + "\r\n\r\n");
  EXPECT_EQ(ReadFile(dir / "error.log"), CrashEntry(message, clock.Now()));
  EXPECT_EQ(line.CommStatus(), kCannotOpenPort);
  EXPECT_TRUE(port.Sent().empty());
}

TEST(ModemLineOpenTest, OpenerIsNotAskedInLocalMode) {
  testing::FakeClock clock;
  ModemLine line(
      [](const CallerInfo&) -> OpenResult {
        ADD_FAILURE() << "opened a port in local mode";
        return {};
      },
      clock);
  testing::RecordingScreen screen;
  line.CommOpen(CallerInfo{}, screen);
  EXPECT_TRUE(screen.Text().empty());
}

TEST(ModemLineOpenTest, OpenedPortIsOwnedAndUsed) {
  testing::FakeClock clock;
  MemoryPort* opened = nullptr;
  ModemLine line(
      [&](const CallerInfo&) {
        auto port = std::make_unique<MemoryPort>(LineSettings{38400, 0, 8, 1});
        opened = port.get();
        return OpenResult{std::move(port), {}};
      },
      clock);
  testing::RecordingScreen screen;
  line.CommOpen(Remote(), screen);
  EXPECT_EQ(line.PortHandle(), opened);
  EXPECT_EQ(screen.Text(), "\xFE Opening: COM1: BBS locked at 38400bps N81\r\n");
}

}  // namespace
}  // namespace ky
