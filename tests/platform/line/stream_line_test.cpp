#include "platform/line/stream_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <span>
#include <thread>
#include <vector>

#include "fakes/line_stub.h"
#include "fakes/descriptor_pair.h"
#include "fakes/pty_pair.h"
#include "fakes/scratch_dir.h"
#include "platform/line/hangup_signal.h"
#include "platform/line/telnet_stream.h"

namespace ky {
namespace {

std::string AllBytes() {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  return all;
}

using testing::BytesOf;

// Writes `bytes` to the line, waiting for room whenever it takes no more;
// the count refused along the way.
size_t SendAll(LineStream& line, const std::string& bytes) {
  size_t sent = 0;
  size_t refusals = 0;
  for (int waits = 0; waits < 100000 && (sent < bytes.size() || line.Holding()) && line.Carrier(); ++waits) {
    const size_t taken = line.Write(BytesOf(bytes).subspan(sent)).count;
    sent += taken;
    if (sent < bytes.size() || line.Holding()) {
      ++refusals;
      EXPECT_FALSE(line.Wait(20, kWaitForRoom));
    }
  }
  EXPECT_EQ(sent, bytes.size());
  return refusals;
}

// Takes up to `count` received bytes, with a bounded number of waits.
std::string ReceiveUpTo(LineStream& line, size_t count) {
  std::string got;
  for (int waits = 0; waits < 100 && got.size() < count && line.Carrier(); ++waits) {
    (void)line.Wait(20, kWaitForInput);
    uint8_t piece[1024];
    got.append(piece, piece + line.Read(piece).count);
  }
  return got;
}

std::string ReadPeer(int fd, size_t count) {
  std::string got;
  char buffer[4096];
  while (got.size() < count) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

class SocketLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CatchHangupSignals();  // as the programs' main does: a closed peer is EPIPE, not SIGPIPE
    ASSERT_TRUE(board_.Valid());
    const std::string address = "fd:" + std::to_string(board_.Get());
    OpenResult opened = StreamLine::Open(address.c_str());
    ASSERT_NE(opened.line, nullptr) << opened.failure.reason;
    port_ = std::move(opened.line);
  }
  void TearDown() override { port_.reset(); }

  testing::DescriptorPair fds_ = testing::MakeSocketPair();
  Descriptor& board_ = fds_.first;   // the socket the board hands the door
  Descriptor& caller_ = fds_.second;
  std::unique_ptr<LineStream> port_;
};

TEST_F(SocketLineTest, AllByteValuesPassBothWays) {
  const std::string all = AllBytes();
  SendAll(*port_, all);
  EXPECT_EQ(ReadPeer(caller_.Get(), all.size()), all);
  ASSERT_EQ(write(caller_.Get(), all.data(), all.size()), 256);
  EXPECT_EQ(ReceiveUpTo(*port_, all.size()), all);
  EXPECT_TRUE(port_->Carrier());
}

TEST_F(SocketLineTest, ReportsNoParityEightBitsAt19200) {
  const LineSettings settings = port_->ReadSettings();
  EXPECT_EQ(settings.speed, 19200u);
  EXPECT_EQ(settings.parity, 0);
  EXPECT_EQ(settings.data_bits, 8);
  EXPECT_EQ(settings.stop_bits, 1);
  EXPECT_FALSE(port_->HasLineSpeed());  // the 19200 is only a figure
}

TEST_F(SocketLineTest, EndOfInputIsCarrierLossAfterTheLastBytes) {
  ASSERT_EQ(write(caller_.Get(), "bye", 3), 3);
  caller_.Reset();
  uint8_t into[16];
  const LineIo last = port_->Read(into);  // what came before the end is still there
  EXPECT_EQ(std::string(into, into + last.count), "bye");
  EXPECT_TRUE(port_->Carrier());
  EXPECT_EQ(port_->Read(into).error, LineEnded());
  EXPECT_FALSE(port_->Carrier());
}

TEST_F(SocketLineTest, WritingToAClosedPeerIsCarrierLoss) {
  shutdown(caller_.Get(), SHUT_RD);  // the peer takes nothing more: EPIPE, without SIGPIPE
  EXPECT_EQ(port_->Write(BytesOf("x")).error, std::errc::broken_pipe);
  EXPECT_FALSE(port_->Carrier());
}

TEST_F(SocketLineTest, SlowPeerGetsEveryByteInOrder) {
  // Far more than the queue and the socket hold: the sender must wait for room.
  std::string big(1 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7) % 256);
  std::string got;
  std::thread peer([&] { got = ReadPeer(caller_.Get(), big.size()); });
  const size_t refused = SendAll(*port_, big);
  peer.join();
  EXPECT_GT(refused, 0u);  // the socket did fill up
  EXPECT_TRUE(got == big) << "received " << got.size() << " of " << big.size();
}

// The line is read only when poll() says input waits: a read or a wait on
// a silent line makes no read() call at all.
TEST_F(SocketLineTest, ReadsOnlyWhatPollReports) {
  auto& line = dynamic_cast<DescriptorStream&>(*port_);
  EXPECT_FALSE(port_->Wait(0, kWaitForInput));
  uint8_t into[64];
  EXPECT_EQ(port_->Read(into).count, 0u);
  EXPECT_EQ(line.ReadCalls(), 0u);
  ASSERT_EQ(write(caller_.Get(), "k", 1), 1);
  EXPECT_FALSE(port_->Wait(1000, kWaitForInput));
  EXPECT_EQ(port_->Read(into).count, 1u);
  EXPECT_EQ(into[0], 'k');
  EXPECT_EQ(line.ReadCalls(), 1u);
}

// A wait for room sleeps in poll() for room alone, with the wait it was
// given, even while input waits unread (a caller who typed ahead and
// stopped reading): it neither returns at once nor spins on write().
TEST_F(SocketLineTest, WaitForRoomSleepsInPollWhateverInputWaits) {
  auto& line = dynamic_cast<DescriptorStream&>(*port_);
  const std::string typed(8000, 'k');
  ASSERT_EQ(write(caller_.Get(), typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  uint8_t into[16];
  ASSERT_EQ(port_->Read(into).count, sizeof into);  // more waits: the line knows it
  std::vector<uint8_t> big(4 << 20, 'x');
  ASSERT_LT(port_->Write(big).count, big.size());  // the socket is full
  struct Call {
    short events;
    int timeout_ms;
  };
  std::vector<Call> calls;
  line.SetPoll([&](pollfd* descriptors, nfds_t count, int timeout_ms) {
    for (nfds_t i = 0; i < count; ++i) {
      if (descriptors[i].fd == board_.Get()) calls.push_back({descriptors[i].events, timeout_ms});
    }
    return 0;  // the time ran out
  });
  const uint64_t writes = line.WriteCalls();
  EXPECT_FALSE(port_->Wait(50, kWaitForRoom));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].events, POLLOUT);
  EXPECT_EQ(calls[0].timeout_ms, 50);
  EXPECT_EQ(line.WriteCalls(), writes);
  // A wait for input returns at once: the input is at hand.
  EXPECT_FALSE(port_->Wait(50, kWaitForInput));
  EXPECT_EQ(calls.size(), 1u);
  // One read() takes all that waits, however much that is.
  std::vector<uint8_t> rest(65536);
  EXPECT_EQ(port_->Read(rest).count, typed.size() - sizeof into);
}

// A transfer's bulk operations: a send writes until the socket refuses (a
// second write() after the one that filled it), the rest stays with the
// caller; one read() takes all that waits, and the peer's end shows right
// behind its last bytes.
TEST_F(SocketLineTest, WriteGoesOnUntilRefusedAndReadTakesAllAtOnce) {
  auto& line = dynamic_cast<DescriptorStream&>(*port_);
  std::vector<uint8_t> big(4 << 20);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  const size_t sent = port_->Write(big).count;
  EXPECT_GT(sent, 0u);
  EXPECT_LT(sent, big.size());
  EXPECT_EQ(line.WriteCalls(), 2u);
  EXPECT_EQ(port_->Write(std::span(big).subspan(sent)).count, 0u);  // full: nothing taken
  EXPECT_EQ(line.WriteCalls(), 3u);
  EXPECT_EQ(ReadPeer(caller_.Get(), sent), std::string(big.begin(), big.begin() + static_cast<long>(sent)));

  const std::string upload(3000, 'u');
  ASSERT_EQ(write(caller_.Get(), upload.data(), upload.size()), 3000);
  caller_.Reset();
  std::vector<uint8_t> into(65536);
  const uint64_t reads = line.ReadCalls();
  EXPECT_FALSE(port_->Wait(1000, kWaitForInput));
  EXPECT_EQ(port_->Read(into).count, upload.size());
  EXPECT_EQ(line.ReadCalls(), reads + 1);
  EXPECT_TRUE(port_->Carrier());
  EXPECT_FALSE(port_->Wait(1000, kWaitForInput));
  EXPECT_EQ(port_->Read(into).count, 0u);
  EXPECT_FALSE(port_->Carrier());
}

// What the caller typed before a transfer is read and thrown away, so that
// the keys (and cancels) typed at the menu never reach the engine.
TEST_F(SocketLineTest, DiscardingTheInputDropsWhatWaits) {
  const std::string typed = "\r\r" + std::string(8, '\x18');
  ASSERT_EQ(write(caller_.Get(), typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  EXPECT_FALSE(port_->DiscardInput());
  uint8_t into[16];
  EXPECT_EQ(port_->Read(into).count, 0u);
  EXPECT_TRUE(port_->Carrier());
}

// Where a pause lets a fast stream gather into larger reads: not on a
// terminal, whose input holds 4 KiB and stops the writer when full.
TEST(LineGatherTest, PaysOnPipesAndSocketsNotOnTerminals) {
  const testing::DescriptorPair pipe = testing::MakePipe();
  const testing::DescriptorPair sockets = testing::MakeSocketPair();
  const testing::PtyPair pty;
  EXPECT_TRUE(GatheringPays(pipe.first.Get()));
  EXPECT_TRUE(GatheringPays(sockets.first.Get()));
  EXPECT_FALSE(GatheringPays(pty.Slave()));
  EXPECT_FALSE(GatheringPays(pty.Master()));
  EXPECT_FALSE(GatheringPays(-1));
}

// A transfer's pause before its next read: on a socket (also under the
// telnet layer) the line sleeps, then reads once without asking poll(),
// since the stream flows; on a terminal it waits in poll() as for any input
// and reads only what poll() reports.
TEST(LineGatherTest, SocketReadsAfterThePauseTerminalWaitsForInput) {
  struct Case {
    const char* line;
    std::string input;
    uint64_t reads;  // read() calls the Read after the pause makes
  };
  const Case cases[] = {
      {"socket", std::string(3000, 's'), 1},
      {"socket", "", 1},  // finds nothing: the line stays up
      {"telnet socket", "abc", 1},
      {"terminal", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + ", " + std::to_string(c.input.size()) + " bytes");
    testing::DescriptorPair sockets = testing::MakeSocketPair();
    testing::PtyPair pty;
    const bool terminal = std::string(c.line) == "terminal";
    const std::string address = "fd:" + std::to_string(terminal ? pty.Slave() : sockets.first.Get());
    OpenResult opened = StreamLine::Open(address.c_str());
    ASSERT_NE(opened.line, nullptr) << opened.failure.reason;
    auto& line = dynamic_cast<DescriptorStream&>(*opened.line);
    std::unique_ptr<LineStream> port = std::move(opened.line);
    if (std::string(c.line) == "telnet socket") {
      port = std::make_unique<TelnetStream>(std::move(port), TelnetCodec::Start::kOn);
    }
    if (!c.input.empty()) {
      ASSERT_EQ(write(sockets.second.Get(), c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    }
    const uint64_t reads = line.ReadCalls();
    port->Gather(100);
    std::vector<uint8_t> into(65536);
    const size_t taken = port->Read(into).count;
    EXPECT_EQ(std::string(into.begin(), into.begin() + static_cast<long>(taken)), c.input);
    EXPECT_EQ(line.ReadCalls() - reads, c.reads);
    EXPECT_TRUE(port->Carrier());
  }
}

TEST_F(SocketLineTest, CloseLeavesTheDescriptorBlockingAsFound) {
  EXPECT_NE(fcntl(board_.Get(), F_GETFL) & O_NONBLOCK, 0);
  port_->Close();
  EXPECT_EQ(fcntl(board_.Get(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(board_.Get(), F_GETFD), -1);  // the board's socket stays open
}

TEST(StreamLineTest, StandardStreamsOverPipes) {
  testing::DescriptorPair to_door = testing::MakePipe();
  const testing::DescriptorPair from_door = testing::MakePipe();
  ASSERT_TRUE(to_door.first.Valid() && from_door.first.Valid());
  fflush(stdout);
  const Descriptor saved_in(dup(STDIN_FILENO));
  const Descriptor saved_out(dup(STDOUT_FILENO));
  dup2(to_door.first.Get(), STDIN_FILENO);
  dup2(from_door.second.Get(), STDOUT_FILENO);

  // Nothing may be printed until the standard streams are back.
  const std::string all = AllBytes();
  OpenResult opened = StreamLine::Open(nullptr);
  std::string received, sent;
  bool carrier_before_end = false, carrier_after_end = true, nonblocking_while_open = false;
  int flags_after_close = -1;
  if (opened.line) {
    nonblocking_while_open = (fcntl(STDIN_FILENO, F_GETFL) & O_NONBLOCK) != 0;
    SendAll(*opened.line, all);
    sent = ReadPeer(from_door.first.Get(), all.size());
    (void)!write(to_door.second.Get(), all.data(), all.size());
    received = ReceiveUpTo(*opened.line, all.size());
    carrier_before_end = opened.line->Carrier();
    to_door.second.Reset();
    uint8_t into[16];
    (void)opened.line->Read(into);
    carrier_after_end = opened.line->Carrier();
    opened.line->Close();
    flags_after_close = fcntl(STDIN_FILENO, F_GETFL);
  }

  dup2(saved_in.Get(), STDIN_FILENO);
  dup2(saved_out.Get(), STDOUT_FILENO);
  ASSERT_NE(opened.line, nullptr) << opened.failure.reason;
  EXPECT_EQ(opened.line->ReadSettings().speed, 19200u);
  EXPECT_TRUE(nonblocking_while_open);
  EXPECT_EQ(sent, all);
  EXPECT_EQ(received, all);
  EXPECT_TRUE(carrier_before_end);
  EXPECT_FALSE(carrier_after_end);
  EXPECT_EQ(flags_after_close & O_NONBLOCK, 0);
}

TEST(StreamLineTest, TerminalIsRawWhileOpenAndGivenBackAfter) {
  testing::PtyPair pty;
  termios cooked = pty.SlaveSettings();
  cfsetispeed(&cooked, B9600);
  cfsetospeed(&cooked, B9600);
  cooked.c_lflag |= ICANON | ECHO;
  pty.SetSlaveSettings(cooked);
  const termios found = pty.SlaveSettings();

  const std::string address = "fd:" + std::to_string(pty.Slave());
  OpenResult opened = StreamLine::Open(address.c_str());
  ASSERT_NE(opened.line, nullptr) << opened.failure.reason;
  EXPECT_EQ(opened.line->ReadSettings().speed, 9600u);
  EXPECT_EQ(pty.SlaveSettings().c_lflag & (ICANON | ECHO), 0u);

  const std::string all = AllBytes();
  SendAll(*opened.line, all);
  EXPECT_EQ(pty.ReadFromDoor(all.size()), all);  // no CR added to LF

  opened.line->Close();
  const termios back = pty.SlaveSettings();
  EXPECT_EQ(back.c_lflag, found.c_lflag);
  EXPECT_EQ(back.c_iflag, found.c_iflag);
  EXPECT_EQ(back.c_oflag, found.c_oflag);
  EXPECT_EQ(back.c_cflag, found.c_cflag);
}

// Opens the line KYDOOR_LINE names, which the board's `listener` offers,
// and moves a few bytes each way.
void TalkToTheBoard(const std::string& line, int listener) {
  OpenResult opened = StreamLine::Open(line.c_str());
  ASSERT_NE(opened.line, nullptr) << opened.failure.reason;
  Descriptor board(accept(listener, nullptr, nullptr));
  ASSERT_TRUE(board.Valid());
  SendAll(*opened.line, "hello");
  EXPECT_EQ(ReadPeer(board.Get(), 5), "hello");
  ASSERT_EQ(write(board.Get(), "ok", 2), 2);
  EXPECT_EQ(ReceiveUpTo(*opened.line, 2), "ok");
}

TEST(StreamLineTest, ConnectsToTheBoardOverTcp) {
  Descriptor listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener.Get(), 1), 0);
  socklen_t length = sizeof address;
  getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&address), &length);
  const std::string line = "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  TalkToTheBoard(line, listener.Get());
  listener.Reset();

  // The listener is gone now: nobody answers on that port.
  OpenResult refused = StreamLine::Open(line.c_str());
  EXPECT_EQ(refused.line, nullptr);
  EXPECT_EQ(refused.failure.reason, "Connection refused");
  EXPECT_EQ(refused.failure.device, "KYDOOR_LINE=" + line);
}

TEST(StreamLineTest, ConnectsToTheBoardsUnixSocket) {
  const testing::ScratchDir dir;
  const std::string path = (dir.Path() / "node1.sock").string();
  Descriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener.Get(), 1), 0);
  const std::string line = "unix:" + path;

  TalkToTheBoard(line, listener.Get());

  struct Case {
    std::string line;
    std::string reason;
  } refused[] = {
      {"unix:" + (dir.Path() / "none.sock").string(), "No such file or directory"},
      {"unix:/" + std::string(200, 'x'), "File name too long"},
  };
  for (const Case& c : refused) {
    const OpenResult failed = StreamLine::Open(c.line.c_str());
    EXPECT_EQ(failed.line, nullptr);
    EXPECT_EQ(failed.failure.reason, c.reason);
    EXPECT_EQ(failed.failure.device, "KYDOOR_LINE=" + c.line);
  }
}

TEST(StreamLineTest, LineThatCannotBeOpenedIsNamedWithTheReason) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"serial", "not fd:N, tcp:HOST:PORT or unix:PATH"},
      {"tcp:localhost", "not fd:N, tcp:HOST:PORT or unix:PATH"},
      {"fd:987", "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    OpenResult opened = StreamLine::Open(c.line);
    EXPECT_EQ(opened.line, nullptr) << c.line;
    EXPECT_EQ(opened.failure.device, std::string("KYDOOR_LINE=") + c.line);
    EXPECT_EQ(opened.failure.reason, c.reason);
    EXPECT_EQ(opened.failure.status, 2900);
  }
}

}  // namespace
}  // namespace ky
