#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>

#include "memory_files.h"
#include "zmodem/frame_reader.h"
#include "zmodem/receiver.h"
#include "zmodem/sender.h"

namespace ky::zmodem {
namespace {

using testing::MemoryFile;
using testing::MemorySource;
using testing::MemoryStore;
using testing::Wire;

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

// A sender of `files` and a receiver into a memory store: the set-up of a
// session between our own two engines.
struct Session {
  explicit Session(std::vector<MemoryFile> files, const Settings& sender_settings = {},
                   const Settings& receiver_settings = {})
      : source(std::move(files)), sender(sender_settings, source), receiver(receiver_settings, store) {}
  MemorySource source;
  MemoryStore store;
  Sender sender;
  Receiver receiver;
};

std::vector<EventKind> Kinds(const std::vector<Event>& events) {
  std::vector<EventKind> kinds;
  for (const auto& e : events) {
    if (e.kind != EventKind::kProgress) kinds.push_back(e.kind);
  }
  return kinds;
}

TEST(SessionTest, FilesOfEverySizeArriveWhole) {
  for (const size_t size : {size_t{0}, size_t{1}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{100000}}) {
    const auto data = RandomBytes(size, static_cast<uint32_t>(size));
    Session session({{"TURN.TRN", data}});
    auto& [source, store, sender, receiver] = session;
    Wire wire(sender, receiver, 4000);
    wire.Run();
    EXPECT_EQ(sender.status(), 0u) << size;
    EXPECT_EQ(receiver.status(), 0u) << size;
    ASSERT_TRUE(store.stored) << size;
    EXPECT_EQ(*store.stored, data) << size;
    EXPECT_EQ(store.offered_names, std::vector<std::string>{"TURN.TRN"});
    EXPECT_EQ(sender.progress().total_errors, 0) << size;
    EXPECT_EQ(Kinds(receiver.TakeEvents()),
              (std::vector<EventKind>{EventKind::kFileOffered, EventKind::kFileStarted, EventKind::kFileFinished,
                                      EventKind::kEnded}));
  }
}

TEST(SessionTest, BatchOfTwoAndAMissingFile) {
  Session session({{"A", RandomBytes(3000, 1)}, {"GONE", {}, true}, {"B", RandomBytes(5000, 2)}});
  auto& [source, store, sender, receiver] = session;
  Wire(sender, receiver, 2000).Run();
  EXPECT_EQ(sender.status(), kStatusFileDoesNotExist);  // one file could not be sent
  EXPECT_EQ(receiver.status(), 0u);
  EXPECT_EQ(store.commits, 2);
  EXPECT_EQ(*store.stored, RandomBytes(5000, 2));  // the second replaced the first
}

TEST(SessionTest, OnlyFileMissingEndsAtOnceWithoutTouchingTheLine) {
  MemorySource source({{"GONE", {}, true}});
  Sender sender(Settings{}, source);
  sender.Start(5);
  EXPECT_TRUE(sender.Finished());
  EXPECT_EQ(sender.status(), kStatusFileDoesNotExist);
  EXPECT_TRUE(sender.Output().empty());
}

// What a board's relays do to the bytes between the door and the caller's
// program: every LF turned into CR LF both ways, a 255 of the door's passed
// on undoubled to a telnet client that takes it for IAC and eats the command
// it seems to start, and bit errors at `ber`.
class Relay {
 public:
  Relay(double ber, uint32_t seed) : noisy_(ber > 0), rng_(seed), gap_(noisy_ ? ber : 0.5), next_(gap_(rng_)) {}

  void Pass(std::vector<uint8_t>& bytes, bool from_door) {
    bytes = LineFeedsToCrLf(bytes);
    if (from_door) bytes = TelnetClient(bytes);
    Noise(bytes);
  }

 private:
  static std::vector<uint8_t> LineFeedsToCrLf(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    for (const uint8_t b : bytes) {
      if (b == '\n') out.push_back('\r');
      out.push_back(b);
    }
    return out;
  }
  // IAC IAC is one 255; IAC WILL/WONT/DO/DONT eat an option byte too, IAC
  // SB everything to IAC SE, any other IAC the byte after it.
  std::vector<uint8_t> TelnetClient(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    for (const uint8_t b : bytes) {
      switch (iac_) {
        case Iac::kData:
          if (b == 255) iac_ = Iac::kCommand; else out.push_back(b);
          break;
        case Iac::kCommand:
          if (b == 255) out.push_back(b);
          iac_ = b >= 251 && b <= 254 ? Iac::kOption : b == 250 ? Iac::kSub : Iac::kData;
          break;
        case Iac::kOption: iac_ = Iac::kData; break;
        case Iac::kSub: if (b == 255) iac_ = Iac::kSubIac; break;
        case Iac::kSubIac: iac_ = b == 240 ? Iac::kData : Iac::kSub; break;
      }
    }
    return out;
  }
  void Noise(std::vector<uint8_t>& bytes) {
    if (!noisy_) return;
    for (auto& b : bytes) {
      next_ -= 8;
      while (next_ < 0) {
        b ^= static_cast<uint8_t>(1 << ((next_ + 8) & 7));
        next_ += 1 + gap_(rng_);
      }
    }
  }
  enum class Iac : uint8_t { kData, kCommand, kOption, kSub, kSubIac };
  bool noisy_;
  std::mt19937 rng_;
  std::geometric_distribution<long> gap_;
  long next_;
  Iac iac_ = Iac::kData;
};

// Relays that change bytes carry files both ways once the door escapes
// everything (and asks the caller's program to escape control
// characters), also with noise on the line; without it they wreck them.
TEST(EscapeTest, RelaysThatChangeBytesCarryFilesWithEverythingEscaped) {
  std::vector<uint8_t> data(256 * 8);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  for (const char* run : {"\xff\xff\xff\xff\xff\xff", "\n\n\n\n", "\r\n\r\n\r\n", "\xff\xfb\x01\xff\xfa"}) {
    data.insert(data.end(), run, run + std::strlen(run));
  }
  const auto random = RandomBytes(40000, 21);
  data.insert(data.end(), random.begin(), random.end());
  struct Case {
    const char* what;
    bool door_sends;
    bool escape_all;
    double ber;
    bool arrives;
  };
  const Case cases[] = {
      {"download", true, true, 0, true},
      {"download, noise", true, true, 1e-5, true},
      {"download, more noise", true, true, 1e-4, true},
      {"upload", false, true, 0, true},
      {"upload, noise", false, true, 1e-4, true},
      {"download, nothing escaped", true, false, 0, false},
      {"upload, nothing escaped", false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings door;
    door.escape_all = c.escape_all;
    Session session({{"E", data}}, c.door_sends ? door : Settings{}, c.door_sends ? Settings{} : door);
    auto& [source, store, sender, receiver] = session;
    Relay relay(c.ber, 77);
    Wire(sender, receiver, 1152, [&](std::vector<uint8_t>& bytes, bool forward) {
      relay.Pass(bytes, forward == c.door_sends);
    }).Run(20000);
    EXPECT_EQ(receiver.status() == 0 && store.stored == data, c.arrives);
    if (c.arrives) {
      EXPECT_EQ(sender.status(), 0u);
    }
  }
}

// With everything escaped the door's output holds no LF, 0x7F or 0xFF,
// and no control character but ZDLE, and CR and XON after hex headers.
TEST(EscapeTest, NothingARelayChangesGoesOut) {
  std::vector<uint8_t> data(256 * 40);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  for (const bool door_sends : {true, false}) {
    SCOPED_TRACE(door_sends ? "sending" : "receiving");
    Settings door;
    door.escape_all = true;
    Session session({{"E", data}}, door_sends ? door : Settings{}, door_sends ? Settings{} : door);
    auto& [source, store, sender, receiver] = session;
    std::vector<uint8_t> out;
    Wire(sender, receiver, 3000, [&](std::vector<uint8_t>& bytes, bool forward) {
      if (forward == door_sends) out.insert(out.end(), bytes.begin(), bytes.end());
    }).Run();
    ASSERT_EQ(store.stored, data);
    for (size_t i = 0; i < out.size(); ++i) {
      const uint8_t b = out[i];
      if ((b & 0x60) != 0 && b != 0x7F && b != 0xFF) continue;
      const bool ends_hex = i >= 16 && out[i - 15] == 'B' && out[i - 16] == kZdle;
      const uint8_t before = i > 0 ? out[i - 1] : 0;
      EXPECT_TRUE(b == kZdle || (b == '\r' && (ends_hex || i == 2)) || (b == kXon && before == 0x8A) ||
                  (b == 0x8A && before == '\r'))
          << "raw " << int{b} << " at " << i;
    }
  }
}

// A line that flips bits: every file either arrives intact with success on
// both sides, or the session fails; never a damaged file reported as done.
TEST(SessionTest, NoiseNeverPassesDamagedData) {
  for (const double ber : {1e-5, 1e-4, 1e-3}) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      const auto data = RandomBytes(60000, seed);
      Session session({{"N", data}});
      auto& [source, store, sender, receiver] = session;
      std::mt19937 rng(seed * 7919);
      std::geometric_distribution<long> gap(ber);
      long next = gap(rng);
      Wire wire(sender, receiver, 1152, [&](std::vector<uint8_t>& bytes, bool) {
        for (auto& b : bytes) {
          next -= 8;
          while (next < 0) {
            b ^= static_cast<uint8_t>(1 << ((next + 8) & 7));
            next += 1 + gap(rng);
          }
        }
      });
      wire.Run();
      ASSERT_TRUE(sender.Finished() && receiver.Finished()) << ber << " " << seed;
      if (receiver.status() == 0) {
        ASSERT_TRUE(store.stored);
        EXPECT_EQ(*store.stored, data) << ber << " " << seed;
      } else {
        EXPECT_NE(sender.status(), 0u);
      }
      if (ber <= 1e-4) {
        EXPECT_EQ(receiver.status(), 0u) << ber << " " << seed;
      }
    }
  }
}

// rz keeps the subpacket that follows a ZDATA header ahead of its position
// and, should that subpacket be empty, replays it forever once it gets
// there. On noisy lines no header ahead of the receiver comes with one.
TEST(SessionTest, NoEmptySubpacketFollowsAHeaderAheadOfTheReceiver) {
  // What reaches the receiver: each ZDATA header with an empty subpacket,
  // beside the receiver's position before that stretch of bytes arrived.
  class Watch final : public FrameSink {
   public:
    explicit Watch(const Receiver& receiver) : receiver_(receiver) {}
    void Feed(std::span<const uint8_t> bytes) {
      at_ = receiver_.progress().bytes_transferred;
      reader_.Feed(bytes, *this);
    }
    void OnHeader(const Header& h, HeaderForm) override {
      header_ = h.type == kZdata ? std::optional<uint32_t>(h.Position()) : std::nullopt;
    }
    void OnBadHeader() override { header_.reset(); }
    void OnSubpacket(std::span<const uint8_t> data, uint8_t end) override {
      if (header_ && end == kZcrcw) ++probes_;
      if (header_ && data.empty() && *header_ > at_) ++ahead_;
      header_.reset();
    }
    void OnBadSubpacket() override { header_.reset(); }
    void OnStrayFrameEnd(uint8_t) override {}
    void OnCancel() override {}
    void OnOtherByte(uint8_t) override {}
    int probes_ = 0;  // ZDATA headers whose first subpacket asks for an answer
    int ahead_ = 0;   // empty subpackets after a header ahead of the receiver

   private:
    const Receiver& receiver_;
    FrameReader reader_;
    std::optional<uint32_t> header_;
    uint32_t at_ = 0;
  };
  int probes = 0;
  for (const double ber : {1e-4, 1e-3}) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
      SCOPED_TRACE(std::to_string(ber) + " seed " + std::to_string(seed));
      Session session({{"N", RandomBytes(60000, seed)}});
      auto& [source, store, sender, receiver] = session;
      Watch watch(receiver);
      std::mt19937 rng(seed * 7919);
      std::geometric_distribution<long> gap(ber);
      long next = gap(rng);
      Wire wire(sender, receiver, 1152, [&](std::vector<uint8_t>& bytes, bool forward) {
        for (auto& b : bytes) {
          next -= 8;
          while (next < 0) {
            b ^= static_cast<uint8_t>(1 << ((next + 8) & 7));
            next += 1 + gap(rng);
          }
        }
        if (forward) watch.Feed(bytes);
      });
      wire.Run();
      EXPECT_EQ(watch.ahead_, 0);
      probes += watch.probes_;
    }
  }
  EXPECT_GT(probes, 0);  // the noise brought the probes that could do it
}

TEST(SessionTest, DroppedBytesAreRecovered) {
  const auto data = RandomBytes(50000, 9);
  Session session({{"D", data}});
  auto& [source, store, sender, receiver] = session;
  std::mt19937 rng(5);
  Wire wire(sender, receiver, 1152, [&](std::vector<uint8_t>& bytes, bool) {
    std::erase_if(bytes, [&](uint8_t) { return rng() % 3000 == 0; });
  });
  const uint32_t ticks = wire.Run();
  EXPECT_EQ(receiver.status(), 0u);
  EXPECT_EQ(*store.stored, data);
  // Recovery without waiting out 10-second timeouts: well under the time
  // a single timeout per error would take.
  EXPECT_LT(ticks, 600u);
}

TEST(SessionTest, EachFileShowsTheBlockLengthItIsSentWith) {
  // A byte lost near the end of the first file halves the block length for
  // what is left of it; the second file starts again at full length.
  Session session({{"A", RandomBytes(30000, 3)}, {"B", RandomBytes(5000, 4)}});
  auto& [source, store, sender, receiver] = session;
  size_t forward = 0;
  Wire wire(sender, receiver, 1152, [&](std::vector<uint8_t>& bytes, bool to_receiver) {
    if (!to_receiver) return;
    if (forward <= 29000 && forward + bytes.size() > 29000) {
      bytes.erase(bytes.begin() + static_cast<long>(29000 - forward));
    }
    forward += bytes.size();
  });
  wire.Run();
  EXPECT_EQ(receiver.status(), 0u);
  EXPECT_GE(sender.progress().total_errors, 1);
  EXPECT_EQ(sender.progress().block_size, 1024);
}

TEST(SessionTest, ReceiverEndsWellWhenTheOverAndOutIsLost) {
  const auto data = RandomBytes(3000, 12);
  Session session({{"F", data}});
  auto& [source, store, sender, receiver] = session;
  Wire wire(sender, receiver, 4000, [](std::vector<uint8_t>& bytes, bool forward) {
    if (forward && bytes == std::vector<uint8_t>{'O', 'O'}) bytes.clear();
  });
  const uint32_t ticks = wire.Run(1000);
  EXPECT_EQ(receiver.status(), 0u);
  EXPECT_EQ(*store.stored, data);
  EXPECT_GE(ticks, Receiver::kFinishQuietTicks);
  EXPECT_LT(ticks, Receiver::kFinishQuietTicks + 20);
}

TEST(SessionTest, ReceiverCancelsWhenFiveCansArrive) {
  const auto data = RandomBytes(40000, 4);
  Session session({{"C", data}});
  auto& [source, store, sender, receiver] = session;
  size_t forwarded = 0;
  Wire(sender, receiver, 1000, [&](std::vector<uint8_t>& bytes, bool forward) {
    if (forward && (forwarded += bytes.size()) > 20000 && forwarded - bytes.size() <= 20000) {
      bytes.insert(bytes.end(), 5, 0x18);
    }
  }).Run(3000);
  EXPECT_EQ(receiver.status(), kStatusCancelRequested);
  EXPECT_FALSE(store.stored);
  EXPECT_EQ(store.discards, 1);
  EXPECT_NE(sender.status(), 0u);
}

TEST(SessionTest, OurAbortSendsEightCansAndTenBackspaces) {
  const auto data = RandomBytes(40000, 4);
  Session session({{"C", data}});
  auto& [source, store, sender, receiver] = session;
  sender.Start(0);
  receiver.Start(0);
  receiver.Receive(sender.Output(), 1);
  sender.Consumed(sender.Output().size());
  receiver.Abort(kStatusCancelRequested, 2);
  const auto out = receiver.Output();
  const std::vector<uint8_t> tail(out.end() - 18, out.end());
  std::vector<uint8_t> want(8, 0x18);
  want.insert(want.end(), 10, 0x08);
  EXPECT_EQ(tail, want);
  sender.Receive(out, 3);
  EXPECT_TRUE(sender.Finished());
  EXPECT_EQ(sender.status(), kStatusCancelRequested);
}

TEST(SessionTest, WriteFailureEndsWithThatStatusAndNoFile) {
  Session session({{"W", RandomBytes(30000, 8)}});
  auto& [source, store, sender, receiver] = session;
  store.fail_write_after = 10000;
  Wire(sender, receiver, 2000).Run(5000);
  EXPECT_EQ(receiver.status(), kStatusDiskFull);
  EXPECT_FALSE(store.stored);
  EXPECT_NE(sender.status(), 0u);
}

// The handshake gives up after five waits of 182 ticks, not earlier.
TEST(HandshakeTest, SenderWithoutReceiverGivesUpAfterFiveWaits) {
  MemorySource source({{"F", RandomBytes(10, 1)}});
  Sender sender(Settings{}, source);
  sender.Start(0);
  int zrqinits = 0;
  auto count = [&] {
    const auto out = sender.Output();
    const std::string text(out.begin(), out.end());
    for (size_t at = text.find("B00000000000000"); at != std::string::npos;
         at = text.find("B00000000000000", at + 1)) {
      ++zrqinits;
    }
    sender.Consumed(out.size());
  };
  count();
  for (uint32_t now = 1; now < 5 * 182; ++now) {
    sender.Tick(now);
    count();
  }
  EXPECT_FALSE(sender.Finished());
  EXPECT_EQ(zrqinits, 5);
  sender.Tick(5 * 182);
  EXPECT_TRUE(sender.Finished());
  EXPECT_EQ(sender.status(), kStatusNoHandshake);
}

TEST(HandshakeTest, ReceiverWithoutSenderGivesUpAfterFiveWaits) {
  MemoryStore store;
  Receiver receiver(Settings{}, store);
  receiver.Start(100);
  for (uint32_t now = 101; now < 100 + 5 * 182; ++now) receiver.Tick(now);
  EXPECT_FALSE(receiver.Finished());
  receiver.Tick(100 + 5 * 182);
  EXPECT_TRUE(receiver.Finished());
  EXPECT_EQ(receiver.status(), kStatusNoHandshake);
}

// A scripted receiver: what it says to the sender is written by hand.
class ScriptedPeer final : public FrameSink {
 public:
  void OnHeader(const Header& h, HeaderForm) override {
    headers.push_back(h);
    frames.push_back("header " + std::to_string(h.type) + " " + std::to_string(h.Position()));
  }
  void OnBadHeader() override {}
  void OnSubpacket(std::span<const uint8_t> data, uint8_t end) override {
    data_.insert(data_.end(), data.begin(), data.end());
    frames.push_back("subpacket " + std::to_string(data.size()) + " " + static_cast<char>(end));
  }
  void OnBadSubpacket() override {}
  void OnStrayFrameEnd(uint8_t) override {}
  void OnCancel() override {}
  void OnOtherByte(uint8_t) override {}
  void Read(Engine& engine) {
    reader.Feed(engine.Output(), *this);
    engine.Consumed(engine.Output().size());
  }
  // Starts the sender at tick 0 and answers with a ZRINIT at tick 1: it
  // then offers its first file.
  void OfferFile(Engine& sender) {
    sender.Start(0);
    Read(sender);
    sender.Receive(Say(Header::WithFlags(kZrinit, kCanFdx | kCanOvio | kCanFc32)), 1);
    Read(sender);
  }
  // Then asks for the file from its start at tick 2.
  void AskForFile(Engine& sender) {
    OfferFile(sender);
    sender.Receive(Say(Header::AtPosition(kZrpos, 0)), 2);
  }
  // A ZACK whose position was hit by noise.
  std::vector<uint8_t> DamagedHeader() {
    auto damaged = Say(Header::AtPosition(kZack, 1024));
    damaged[8] ^= 0x01;  // a hex digit of the position
    return damaged;
  }
  std::vector<uint8_t> Say(const Header& h) {
    std::vector<uint8_t> out;
    writer.AppendHexHeader(out, h);
    return out;
  }
  std::vector<Header> headers;
  std::vector<std::string> frames;  // headers and subpackets in order
  std::vector<uint8_t> data_;
  FrameReader reader;
  FrameWriter writer;
};

TEST(ResumeTest, SenderStartsWhereTheReceiverAsks) {
  const auto data = RandomBytes(5000, 6);
  MemorySource source({{"R", data}});
  Sender sender(Settings{}, source);
  ScriptedPeer peer;
  peer.OfferFile(sender);
  ASSERT_EQ(peer.headers.back().type, kZfile);
  peer.data_.clear();
  sender.Receive(peer.Say(Header::AtPosition(kZrpos, 3000)), 2);
  for (uint32_t now = 3; now < 10 && !peer.headers.empty() && peer.headers.back().type != kZeof; ++now) {
    sender.Tick(now);
    peer.Read(sender);
  }
  ASSERT_GE(peer.headers.size(), 4u);
  EXPECT_EQ(peer.headers[peer.headers.size() - 2].type, kZdata);
  EXPECT_EQ(peer.headers[peer.headers.size() - 2].Position(), 3000u);
  EXPECT_EQ(peer.headers.back().type, kZeof);
  EXPECT_EQ(peer.headers.back().Position(), 5000u);
  EXPECT_EQ(peer.data_, std::vector<uint8_t>(data.begin() + 3000, data.end()));
  EXPECT_EQ(sender.progress().initial_position, 3000u);
  EXPECT_GE(source.reads.front(), 3000u);
}

// After a ZRPOS nothing the line has not begun goes out: only the rest of a
// subpacket already under way, then the frame's end and the new ZDATA.
TEST(ResumeTest, ZrposDropsTheDataTheLineHasNotBegun) {
  struct Case {
    const char* what;
    size_t taken;            // output bytes the line took before the ZRPOS
    size_t data_before;      // file bytes the receiver sees before the new header
  };
  const Case cases[] = {
      {"nothing taken", 0, 0},
      {"the first subpacket begun", 100, 1024},
      {"everything taken", SIZE_MAX, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource source({{"R", RandomBytes(100000, 7)}});
    Sender sender(Settings{}, source);
    ScriptedPeer peer;
    peer.OfferFile(sender);
    sender.Receive(peer.Say(Header::AtPosition(kZrpos, 0)), 2);
    peer.frames.clear();
    peer.data_.clear();
    const auto out = sender.Output();
    const size_t taken = std::min(c.taken, out.size());
    peer.reader.Feed(out.first(taken), peer);
    sender.Consumed(taken);
    sender.Receive(peer.Say(Header::AtPosition(kZrpos, 2048)), 3);
    peer.Read(sender);
    const auto restart = std::find(peer.frames.begin(), peer.frames.end(), "header 10 2048");
    ASSERT_NE(restart, peer.frames.end());
    size_t data_before = 0;
    for (auto it = peer.frames.begin(); it != restart; ++it) {
      if (it->starts_with("subpacket ")) data_before += std::stoul(it->substr(10));
    }
    EXPECT_EQ(data_before, c.data_before);
  }
}

// A ZRPOS past what the receiver confirmed shows progress: errors that each
// come after more of the file has arrived never add up to too many, while
// the same position asked for again and again does.
TEST(ResumeTest, ErrorsCountOnlyWithoutProgress) {
  struct Case {
    const char* what;
    uint32_t step;  // how far each ZRPOS stands past the one before
    bool gives_up;
  };
  const Case cases[] = {
      {"each ZRPOS further on", 1024, false},
      {"the same ZRPOS again", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource source({{"R", RandomBytes(200000, 8)}});
    Settings settings;
    Sender sender(settings, source);
    ScriptedPeer peer;
    peer.AskForFile(sender);
    for (int i = 1; i <= settings.max_errors + 8 && !sender.Finished(); ++i) {
      peer.Read(sender);
      sender.Receive(peer.Say(Header::AtPosition(kZrpos, 1024 + c.step * static_cast<uint32_t>(i))), 2 + i);
    }
    EXPECT_EQ(sender.Finished(), c.gives_up);
    EXPECT_EQ(sender.status() == kStatusTooManyErrors, c.gives_up);
  }
}

// A damaged header while data streams may have been a ZRPOS, after which the
// receiver reads nothing but headers; a window that stays full may mean lost
// ZACKs. Either way a short subpacket goes out in a frame of its own and
// ends with a ZCRCW, which a receiver in step answers with a ZACK and one out
// of step with its ZRPOS; with no data left, the ZEOF asks instead, and
// when the ZEOF is not answered the file's last bytes go again before it,
// since rz ignores a ZEOF where it does not stand. A ZDATA
// header that may stand ahead of the receiver never comes with an empty
// subpacket: rz keeps that subpacket and replays it forever once it gets
// there.
TEST(ProbeTest, TheNextSubpacketAsksWhereTheReceiverStands) {
  enum class Cause { kDamagedHeader, kWaitRunsOut };
  struct Step {
    Cause cause;
    std::vector<std::string> frames;  // what the sender writes then
  };
  struct Case {
    const char* what;
    size_t size;
    std::vector<Step> steps;
  };
  // The first window is 8 KiB: the sender stops at 8192 until ZACKs come.
  const Case cases[] = {
      {"damaged header mid-file",
       100000,
       {{Cause::kDamagedHeader, {"subpacket 0 h", "header 10 8192", "subpacket 128 k"}}}},
      {"window full mid-file",
       100000,
       {{Cause::kWaitRunsOut, {"subpacket 0 h", "header 10 8192", "subpacket 128 k"}}}},
      {"damaged header at the end", 8192, {{Cause::kDamagedHeader, {"subpacket 0 h", "header 11 8192"}}}},
      {"damaged header after the ZEOF",
       1000,
       {{Cause::kDamagedHeader, {"header 10 872", "subpacket 128 i", "subpacket 0 h", "header 11 1000"}}}},
      {"ZEOF unanswered",
       1000,
       {{Cause::kWaitRunsOut, {"header 10 872", "subpacket 128 i", "subpacket 0 h", "header 11 1000"}},
        {Cause::kWaitRunsOut, {"header 10 872", "subpacket 128 i", "subpacket 0 h", "header 11 1000"}}}},
      {"window full at the end", 8192, {{Cause::kWaitRunsOut, {"subpacket 0 h", "header 11 8192"}}}},
      {"probe unanswered, nothing left",
       8420,
       {{Cause::kWaitRunsOut, {"subpacket 0 h", "header 10 8192", "subpacket 128 k"}},
        {Cause::kWaitRunsOut, {"header 10 8320", "subpacket 100 k"}},
        {Cause::kWaitRunsOut, {"header 11 8420"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource source({{"P", RandomBytes(c.size, 8)}});
    Sender sender(Settings{}, source);
    ScriptedPeer peer;
    peer.AskForFile(sender);
    peer.Read(sender);
    for (const Step& step : c.steps) {
      peer.frames.clear();
      if (step.cause == Cause::kDamagedHeader) {
        sender.Receive(peer.DamagedHeader(), 3);
      } else {
        ASSERT_TRUE(sender.Deadline());
        sender.Tick(*sender.Deadline());
      }
      peer.Read(sender);
      EXPECT_EQ(peer.frames, step.frames);
    }
  }
}

// The end of a file asked about again waits twice as long each time, up to
// the data wait, as a ZEOF sent again always did.
TEST(ProbeTest, TheEndIsAskedAboutAgainAtDoublingWaits) {
  MemorySource source({{"P", RandomBytes(1000, 8)}});
  Settings settings;
  Sender sender(settings, source);
  ScriptedPeer peer;
  peer.AskForFile(sender);
  std::vector<uint32_t> waits;
  uint32_t now = 2;
  for (int i = 0; i < 7; ++i) {  // within the time the sender waits to hear anything
    ASSERT_TRUE(sender.Deadline());
    waits.push_back(*sender.Deadline() - now);
    now = *sender.Deadline();
    sender.Tick(now);
  }
  for (size_t i = 1; i < waits.size(); ++i) {
    EXPECT_EQ(waits[i], std::min(2 * waits[i - 1], settings.data_wait)) << i;
  }
  EXPECT_EQ(waits.back(), settings.data_wait);
  EXPECT_FALSE(sender.Finished());
}

TEST(ProbeTest, AnAnsweredProbeLetsStreamingGoOn) {
  MemorySource source({{"P", RandomBytes(100000, 8)}});
  Sender sender(Settings{}, source);
  ScriptedPeer peer;
  peer.AskForFile(sender);
  peer.Read(sender);
  sender.Receive(peer.DamagedHeader(), 3);
  peer.Read(sender);
  peer.frames.clear();
  sender.Receive(peer.Say(Header::AtPosition(kZack, 8320)), 4);
  peer.Read(sender);
  ASSERT_GE(peer.frames.size(), 2u);
  EXPECT_EQ(peer.frames[0], "header 10 8320");
  EXPECT_TRUE(peer.frames[1].starts_with("subpacket 1024"));
}

// Every file's data goes in a ZDATA frame before its ZEOF, an empty file's
// and that of a file resumed at its end as an empty end-of-frame subpacket.
TEST(EndOfFileTest, ZdataWithAnEmptySubpacketComesBeforeZeof) {
  struct Case {
    size_t size;
    uint32_t resume_at;
  };
  for (const Case c : {Case{0, 0}, Case{2048, 2048}, Case{100, 0}}) {
    SCOPED_TRACE(c.size);
    MemorySource source({{"E", RandomBytes(c.size, 2)}});
    Sender sender(Settings{}, source);
    ScriptedPeer peer;
    peer.OfferFile(sender);
    peer.frames.clear();
    sender.Receive(peer.Say(Header::AtPosition(kZrpos, c.resume_at)), 2);
    peer.Read(sender);
    const std::string size = std::to_string(c.size);
    const std::string data = std::to_string(c.size - c.resume_at);
    EXPECT_EQ(peer.frames, (std::vector<std::string>{"header 10 " + std::to_string(c.resume_at),
                                                      "subpacket " + data + " h", "header 11 " + size}));
  }
}

// A ZRINIT after our ZFIN means the receiver still waits for a file: the
// ZFIN was lost, and goes again at once rather than after its wait.
TEST(EndOfFileTest, ZrinitAfterZfinBringsTheZfinAgain) {
  MemorySource source({{"F", RandomBytes(100, 3)}});
  Sender sender(Settings{}, source);
  ScriptedPeer peer;
  peer.AskForFile(sender);
  const auto zrinit = peer.Say(Header::WithFlags(kZrinit, kCanFdx | kCanOvio | kCanFc32));
  sender.Receive(zrinit, 3);
  peer.Read(sender);
  ASSERT_EQ(peer.frames.back(), "header 8 0");
  peer.frames.clear();
  sender.Receive(zrinit, 4);
  peer.Read(sender);
  EXPECT_EQ(peer.frames, std::vector<std::string>{"header 8 0"});
}

// A sender that stops in the middle of a subpacket (its frame end was lost)
// is asked again after two quiet seconds, not after the ten-second timeout.
TEST(SilenceTest, ReceiverAsksAgainWhenTheSenderFallsSilentMidFrame) {
  MemoryStore store;
  Receiver receiver(Settings{}, store);
  ScriptedPeer peer;
  receiver.Start(0);
  std::vector<uint8_t> in;
  peer.writer.AppendBinaryHeader(in, Header::AtPosition(kZfile, 0), true);
  const std::string info("F\0" "100\0", 6);
  peer.writer.AppendSubpacket(in, std::span(reinterpret_cast<const uint8_t*>(info.data()), info.size()), kZcrcw, true);
  peer.writer.AppendBinaryHeader(in, Header::AtPosition(kZdata, 0), true);
  in.insert(in.end(), 40, 'x');  // and then nothing more
  receiver.Receive(in, 1);
  peer.Read(receiver);
  const size_t asked = peer.headers.size();
  ASSERT_EQ(peer.headers.back().type, kZrpos);
  for (uint32_t now = 2; now < 1 + Receiver::kSilenceTicks; ++now) receiver.Tick(now);
  peer.Read(receiver);
  EXPECT_EQ(peer.headers.size(), asked);
  receiver.Tick(1 + Receiver::kSilenceTicks);
  peer.Read(receiver);
  ASSERT_EQ(peer.headers.size(), asked + 1);
  EXPECT_EQ(peer.headers.back().type, kZrpos);
  EXPECT_EQ(peer.headers.back().Position(), 0u);
  EXPECT_FALSE(receiver.Finished());
}

TEST(CommandTest, ReceiverRefusesRemoteCommands) {
  MemoryStore store;
  Receiver receiver(Settings{}, store);
  ScriptedPeer peer;
  receiver.Start(0);
  peer.Read(receiver);
  std::vector<uint8_t> in;
  peer.writer.AppendHexHeader(in, Header::WithFlags(kZrqinit, kZcommandRequest));
  peer.writer.AppendBinaryHeader(in, Header::AtPosition(kZcommand, 0), true);
  const std::string command("!touch x\0", 9);
  peer.writer.AppendSubpacket(in, std::span(reinterpret_cast<const uint8_t*>(command.data()), command.size()),
                              kZcrcw, true);
  receiver.Receive(in, 1);
  peer.Read(receiver);
  ASSERT_FALSE(peer.headers.empty());
  EXPECT_EQ(peer.headers.back().type, kZcompl);
  EXPECT_NE(peer.headers.back().Position(), 0u);
  const auto events = receiver.TakeEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, EventKind::kCommandRefused);
  EXPECT_EQ(events.back().name, "!touch x");
  EXPECT_TRUE(store.offered_names.empty());
  in.clear();
  peer.writer.AppendHexHeader(in, Header::AtPosition(kZfin, 0));
  in.push_back('O');
  in.push_back('O');
  receiver.Receive(in, 2);
  EXPECT_TRUE(receiver.Finished());
  EXPECT_EQ(receiver.status(), kStatusNoFiles);
}

}  // namespace
}  // namespace ky::zmodem
