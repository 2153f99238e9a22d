#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "fakes/fake_clock.h"
#include "fakes/line_stub.h"
#include "memory_files.h"
#include "fakes/memory_port.h"
#include "zmodem/driver.h"
#include "zmodem/frame.h"
#include "zmodem/receiver.h"
#include "zmodem/round_trip.h"
#include "zmodem/sender.h"

namespace ky::zmodem {
namespace {

using testing::MemorySource;
using testing::MemoryStore;

class RecordingObserver final : public SessionObserver {
 public:
  void OnStatus(const Engine& engine, bool starting, bool ending) override {
    calls.push_back({starting, ending, engine.progress().bytes_transferred});
  }
  void OnEvent(const Event& event) override { events.push_back(event.kind); }
  bool CancelRequested() override {
    return (cancel_after && events.size() >= *cancel_after) || (cancel_when && cancel_when());
  }

  struct Call {
    bool starting, ending;
    uint32_t bytes;
  };
  std::vector<Call> calls;
  std::vector<EventKind> events;
  std::optional<size_t> cancel_after;
  std::function<bool()> cancel_when;
};

// The caller's program as an engine of ours on the far side of the port:
// every pump is one tick in which it takes what the door sent and answers.
// `watch` sees what the door sent and may change the answer before it is fed.
void WireCaller(MemoryPort& port, ky::testing::FakeClock& clock, Engine& caller,
                std::function<void(const std::string& door_sent, std::string& answer)> watch) {
  caller.Start(clock.Ticks());
  port.OnPump([&port, &clock, &caller, watch] {
    clock.AdvanceTicks(1);
    const std::string sent = port.Sent();
    port.ClearSent();
    caller.Receive(std::span(reinterpret_cast<const uint8_t*>(sent.data()), sent.size()), clock.Ticks());
    caller.Tick(clock.Ticks());
    std::string answer(caller.Output().begin(), caller.Output().end());
    caller.Consumed(answer.size());
    watch(sent, answer);
    port.Feed(answer);
  });
}

// The door's road: our sender on the modem line, the caller's side a
// receiver engine of ours fed from what the port sent, one tick per pump.
TEST(RunSessionTest, SendsOverThePortAndReportsStartMiddleAndEnd) {
  std::mt19937 rng(3);
  std::vector<uint8_t> data(2 << 20);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  MemorySource source({{"PLAYER2.RST", data}});
  MemoryStore store;
  Receiver caller(Settings{}, store);
  MemoryPort port({19200, 0, 8, 1});
  ky::testing::FakeClock clock;
  caller.Start(clock.Ticks());
  port.OnPump([&] {
    clock.AdvanceTicks(1);
    const std::string sent = port.Sent();
    port.ClearSent();
    caller.Receive(std::span(reinterpret_cast<const uint8_t*>(sent.data()), sent.size()), clock.Ticks());
    caller.Tick(clock.Ticks());
    const auto reply = caller.Output();
    port.Feed(std::string_view(reinterpret_cast<const char*>(reply.data()), reply.size()));
    caller.Consumed(reply.size());
  });
  Sender sender(Settings{}, source);
  RecordingObserver observer;
  EXPECT_EQ(RunSession(sender, port, clock, observer), 0u);
  EXPECT_EQ(*store.stored, data);
  ASSERT_GE(observer.calls.size(), 3u);
  EXPECT_TRUE(observer.calls.front().starting);
  EXPECT_TRUE(observer.calls.back().ending);
  EXPECT_EQ(observer.calls.back().bytes, data.size());
  EXPECT_FALSE(observer.calls[1].starting || observer.calls[1].ending);
  EXPECT_EQ(observer.events.back(), EventKind::kEnded);
}

TEST(RunSessionTest, LineLossAndLocalCancelEndTheSession) {
  for (const bool cancel : {false, true}) {
    MemoryStore store;
    MemoryPort port;
    ky::testing::FakeClock clock;
    port.OnPump([&] {
      clock.AdvanceTicks(1);
      if (clock.Ticks() > 1100) port.SetCarrier(cancel);
    });
    Receiver receiver(Settings{}, store);
    RecordingObserver observer;
    if (cancel) observer.cancel_after = 0;
    const uint32_t status = RunSession(receiver, port, clock, observer);
    EXPECT_EQ(status, cancel ? kStatusCancelRequested : kStatusNoCarrier);
    if (cancel) {
      EXPECT_NE(port.Sent().find(std::string(8, '\x18')), std::string::npos);
    }
  }
}

// The caller keeps sending (an upload) when the line is lost or the door is
// told to end: the session ends within a second all the same, and a cancel
// goes out with the cancel sequence even though the line reads as gone (a
// hang-up signal leaves the device standing).
TEST(RunSessionTest, LineLossAndCancelEndAnUploadThatKeepsComing) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    std::vector<uint8_t> data(1u << 20, 'd');
    MemorySource source({{"BIG.TRN", data}});
    Sender caller(Settings{}, source);
    MemoryStore store;
    MemoryPort port({115200, 0, 8, 1});
    ky::testing::FakeClock clock;
    std::optional<uint32_t> ended_at;
    std::string sent_after;
    WireCaller(port, clock, caller, [&](const std::string& sent, std::string&) {
      if (ended_at) sent_after += sent;
      if (!ended_at && caller.progress().bytes_transferred > 100000) {
        ended_at = clock.Ticks();
        port.SetCarrier(false);
      }
    });
    Receiver receiver(Settings{}, store);
    RecordingObserver observer;
    observer.cancel_when = [&] { return cancel && ended_at.has_value(); };
    const uint32_t status = RunSession(receiver, port, clock, observer);
    (void)port.Wait(0, kWaitForInput);  // the caller's turn after the door's last bytes
    ASSERT_TRUE(ended_at);
    EXPECT_EQ(status, cancel ? kStatusCancelRequested : kStatusNoCarrier);
    EXPECT_LE(clock.Ticks() - *ended_at, 18u);
    EXPECT_FALSE(caller.Finished() && caller.status() == 0);
    EXPECT_EQ(store.discards, 1);
    EXPECT_FALSE(store.stored);
    EXPECT_EQ(sent_after.find(std::string(8, '\x18')) != std::string::npos, cancel);
  }
}

// A sender whose "OO" never arrives (its program threw it away as it
// ended): our receiver ends once the line has been quiet for about two
// round trips, not after the two seconds of the engine's own bound.
TEST(RunSessionTest, ReceiverEndsAQuietRoundTripAfterAFinishWithoutOverAndOut) {
  const std::vector<uint8_t> data(20000, 'u');
  MemorySource source({{"UP.TRN", data}});
  Sender caller(Settings{}, source);
  MemoryStore store;
  MemoryPort port({115200, 0, 8, 1});
  ky::testing::FakeClock clock;
  std::optional<uint32_t> caller_done;
  WireCaller(port, clock, caller, [&](const std::string&, std::string& answer) {
    if (caller.Finished() && !caller_done) {
      caller_done = clock.Ticks();
      if (answer.ends_with("OO")) answer.resize(answer.size() - 2);
    }
  });
  Receiver receiver(Settings{}, store);
  RecordingObserver observer;
  RoundTrip round_trip(RoundTrip::LeastQuietMs(115200));
  EXPECT_EQ(RunSession(receiver, port, clock, observer, round_trip), 0u);
  EXPECT_EQ(*store.stored, data);
  ASSERT_TRUE(caller_done);
  ASSERT_TRUE(round_trip.QuietMs());
  const uint32_t quiet_ticks = static_cast<uint32_t>(*round_trip.QuietMs() * kTicksPerSecond / 1000) + 1;
  EXPECT_LE(clock.Ticks() - *caller_done, quiet_ticks + 1);
  EXPECT_LT(quiet_ticks + 1, Receiver::kFinishQuietTicks);
}

// A line that brings one scripted piece per read and notes how the driver
// waited before each: 'w' woken by input, 'g' gathering first. Once the
// script is over the line is gone.
class ScriptedLine final : public ky::testing::LineStub {
 public:
  explicit ScriptedLine(std::vector<std::vector<uint8_t>> pieces) : pieces_(std::move(pieces)) {}

  std::error_code Wait(int, WaitFor) override {
    waits += 'w';
    return {};
  }
  void Gather(int) override { waits += 'g'; }
  LineIo Read(std::span<uint8_t> into) override {
    if (next_ >= pieces_.size()) return {0, LineEnded()};
    const auto& piece = pieces_[next_++];
    std::copy(piece.begin(), piece.end(), into.begin());
    return {piece.size(), {}};
  }
  LineIo Write(std::span<const uint8_t> bytes) override { return {bytes.size(), {}}; }
  bool Carrier() const override { return next_ < pieces_.size(); }

  std::string waits;

 private:
  std::vector<std::vector<uint8_t>> pieces_;
  size_t next_ = 0;
};

// Our receiver lets a fast stream gather before it reads again, so that
// the sender is not woken for each of its writes; never where it owes an
// answer or the line is slow, nor where one read already brings plenty.
TEST(RunSessionTest, ReceiverGathersAFastStreamOnlyWhereNoAnswerIsDue) {
  FrameWriter sender;
  std::vector<uint8_t> file;
  struct Piece {
    std::vector<size_t> subpackets;  // data bytes in each
    uint8_t end;                     // of the last; the others end with ZCRCG
    char wait_after;
  };
  const Piece data[] = {
      {{2000}, kZcrcg, 'g'},  // a KiB or more: gather
      {{2000}, kZcrcg, 'g'},
      {{500}, kZcrcg, 'w'},   // a slow line
      {{2000}, kZcrcq, 'w'},  // a ZACK is due
      {{2000}, kZcrcg, 'g'},
      {{8000, 8000, 8000, 8000, 8000}, kZcrcg, 'w'},  // plenty in one read
      {{2000}, kZcrce, 'w'},  // the frame ends (the ZEOF follows)
  };
  std::vector<std::vector<uint8_t>> pieces(1);
  std::string expected = "w";
  sender.AppendBinaryHeader(pieces.back(), Header::AtPosition(kZfile, 0), true);
  const std::string info("GATHER.TRN\0", 11);
  sender.AppendSubpacket(pieces.back(), std::span(reinterpret_cast<const uint8_t*>(info.data()), info.size()), kZcrcw,
                         true);
  expected += 'w';
  pieces.emplace_back();
  sender.AppendBinaryHeader(pieces.back(), Header::AtPosition(kZdata, 0), true);
  for (const Piece& piece : data) {
    for (size_t k = 0; k < piece.subpackets.size(); ++k) {
      const std::vector<uint8_t> bytes(piece.subpackets[k], static_cast<uint8_t>('a' + pieces.size()));
      file.insert(file.end(), bytes.begin(), bytes.end());
      sender.AppendSubpacket(pieces.back(), bytes, k + 1 < piece.subpackets.size() ? kZcrcg : piece.end, true);
    }
    expected += piece.wait_after;
    pieces.emplace_back();
  }
  sender.AppendBinaryHeader(pieces.back(), Header::AtPosition(kZeof, static_cast<uint32_t>(file.size())), true);
  expected += 'w';
  pieces.emplace_back();
  sender.AppendHexHeader(pieces.back(), Header::AtPosition(kZfin, 0));
  sender.AppendRaw(pieces.back(), std::vector<uint8_t>{'O', 'O'});

  ScriptedLine line(std::move(pieces));
  MemoryStore store;
  Receiver receiver(Settings{}, store);
  ky::testing::FakeClock clock;
  RecordingObserver observer;
  EXPECT_EQ(RunSession(receiver, line, clock, observer), 0u);
  EXPECT_EQ(store.stored, file);
  EXPECT_EQ(line.waits, expected);
}

TEST(RoundTripTest, QuietIsTwiceTheShortestRoundTripAndNeverBelowTheLeast) {
  struct Case {
    const char* what;
    std::vector<std::pair<char, uint64_t>> steps;  // 's' sent, 'r' received, at ms
    std::optional<uint32_t> quiet_ms;
  };
  const Case cases[] = {
      {"nothing measured yet", {{'s', 0}}, std::nullopt},
      {"bytes that came unasked measure nothing", {{'r', 5}, {'r', 9}}, std::nullopt},
      {"the shortest of several", {{'s', 0}, {'r', 40}, {'s', 50}, {'r', 80}, {'s', 100}, {'r', 200}}, 60},
      {"timed from the first output before the answer", {{'s', 0}, {'s', 30}, {'r', 50}}, 100},
      {"a quick line gets the least quiet", {{'s', 0}, {'r', 1}}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoundTrip round_trip(10);
    for (const auto& [kind, ms] : c.steps) kind == 's' ? round_trip.Sent(ms) : round_trip.Received(ms);
    EXPECT_EQ(round_trip.QuietMs(), c.quiet_ms);
  }
  // A header and the "OO" at the line's speed, and a margin.
  EXPECT_EQ(RoundTrip::LeastQuietMs(2400), 138u);
  EXPECT_EQ(RoundTrip::LeastQuietMs(38400), 13u);
  EXPECT_EQ(RoundTrip::LeastQuietMs(0), RoundTrip::LeastQuietMs(38400));
}

TEST(TickReachedTest, HoldsAcrossTheWrapOfTheCount) {
  struct Case {
    uint32_t now, at;
    bool reached;
  };
  const Case cases[] = {
      {100, 100, true},          {99, 100, false},          {101, 100, true},
      {5, 0xFFFFFFF0u, true},    {0xFFFFFFF0u, 5, false},   {0, 0xFFFFFFFFu, true},
      {0x7FFFFFFFu, 0, true},    {0x80000000u, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TickReached(c.now, c.at), c.reached) << c.now << " vs " << c.at;
  }
}

}  // namespace
}  // namespace ky::zmodem
