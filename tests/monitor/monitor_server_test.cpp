#include "monitor/monitor_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "fakes/fake_clock.h"
#include "fakes/lock_holder.h"
#include "fakes/poll_on_fake_clock.h"
#include "fakes/scratch_dir.h"
#include "fakes/test_monitor.h"
#include "monitor/monitor_folder.h"
#include "monitor/monitor_keyboard.h"
#include "fakes/scripted_keyboard.h"

namespace ky {
namespace {

using testing::TestMonitor;

class MonitorServerTest : public ::testing::Test {
 protected:
  MonitorServerTest() : board(true), server(screen, clock) {}

  // One pass of the door's wait, without waiting.
  void Serve() {
    std::vector<pollfd> waits;
    server.AddWaits(waits);
    ASSERT_GE(poll(waits.data(), waits.size(), 0), 0);
    server.HandleWaits(waits, 0);
  }

  void Type(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) screen.Put(static_cast<uint8_t>(*c));
  }

  testing::ScratchDir board;
  testing::FakeClock clock;
  ScreenModel screen;
  MonitorServer server;
};

TEST_F(MonitorServerTest, ServesUnderTheNodeNameInAPrivateFolderAndRemovesTheSocketAtClose) {
  ASSERT_EQ(server.Open("3"), "");
  EXPECT_EQ(server.Name(), "3");
  struct stat folder {};
  ASSERT_EQ(stat(kMonitorFolder, &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(ListNodeNames().names, std::vector<std::string>{"3"});
  server.Close();
  EXPECT_TRUE(ListNodeNames().names.empty());
  EXPECT_FALSE(TestMonitor("3").Connected());
}

TEST_F(MonitorServerTest, ALiveNodesNameIsLeftAloneAndADeadNodesSocketIsReplaced) {
  ASSERT_EQ(server.Open("1"), "");
  MonitorServer second(screen, clock);
  ASSERT_EQ(second.Open("1"), "");
  EXPECT_EQ(second.Name(), "p" + std::to_string(getpid()));
  // A node that died: its socket is bound but nobody listens any more.
  Descriptor dead(socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, NodeSocketPath("7").c_str());
  ASSERT_EQ(bind(dead.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  dead.Reset();
  EXPECT_EQ(ListNodeNames().names, (std::vector<std::string>{"1", "7", "p" + std::to_string(getpid())}));
  MonitorServer third(screen, clock);
  ASSERT_EQ(third.Open("7"), "");
  EXPECT_EQ(third.Name(), "7");
  TestMonitor monitor("7");
  EXPECT_TRUE(monitor.Connected());
}

TEST_F(MonitorServerTest, AnAttachedMonitorGetsTheScreenThenItsChanges) {
  ASSERT_EQ(server.Open("1"), "");
  server.SetInfo([] { return NodeInfo{"ignored", "Ann Example", "game 1", 40, "menu", 3}; });
  Type("Welcome");
  TestMonitor monitor("1");
  monitor.Attach();
  Serve();
  ASSERT_TRUE(monitor.Read());
  ASSERT_EQ(monitor.Types(), (std::vector<FrameType>{FrameType::kHello, FrameType::kNodeInfo, FrameType::kSnapshot}));
  EXPECT_EQ(DecodeNodeInfo(monitor.frames[1].payload)->node, "1");
  EXPECT_EQ(DecodeNodeInfo(monitor.frames[1].payload)->caller, "Ann Example");
  EXPECT_EQ(monitor.image, ImageOf(screen));
  EXPECT_EQ(server.Attached(), 1u);

  Type(" back, Ann");
  server.Publish();
  server.Publish();  // nothing changed since: nothing sent
  ASSERT_TRUE(monitor.Read());
  EXPECT_EQ(monitor.frames.size(), 4u);
  EXPECT_EQ(monitor.frames.back().type, FrameType::kChanges);
  EXPECT_EQ(monitor.image, ImageOf(screen));
}

TEST_F(MonitorServerTest, AListingMonitorGetsTheNodeAndIsLetGo) {
  ASSERT_EQ(server.Open("2"), "");
  TestMonitor monitor("2");
  monitor.Send(FrameType::kHello, EncodeMonitorHello({kMonitorProtocolVersion, MonitorRole::kList}));
  Serve();
  EXPECT_FALSE(monitor.Read());
  EXPECT_EQ(monitor.Types(), (std::vector<FrameType>{FrameType::kHello, FrameType::kNodeInfo}));
  EXPECT_EQ(server.Attached(), 0u);
}

TEST_F(MonitorServerTest, AnythingButTheProtocolEndsTheConnectionAndNothingElse) {
  ASSERT_EQ(server.Open("1"), "");
  struct Case {
    const char* what;
    std::string bytes;
    size_t frames_before_the_end;
  };
  const Case cases[] = {
      {"garbage", "GET / HTTP/1.0\r\n\r\n", 0},
      {"keys before the hello", EncodeFrame(FrameType::kKeys, "x"), 0},
      {"a malformed hello", EncodeFrame(FrameType::kHello, "\x01"), 0},
      {"another version", EncodeFrame(FrameType::kHello, EncodeMonitorHello({9, MonitorRole::kAttach})), 1},
      {"a listing monitor typing",
       EncodeFrame(FrameType::kHello, EncodeMonitorHello({kMonitorProtocolVersion, MonitorRole::kList})) +
           EncodeFrame(FrameType::kKeys, "x"),
       2},
      {"a snapshot from a monitor",
       EncodeFrame(FrameType::kHello, EncodeMonitorHello({})) + EncodeFrame(FrameType::kSnapshot, ""), 0},
  };
  for (const Case& c : cases) {
    TestMonitor monitor("1");
    monitor.SendBytes(c.bytes);
    Serve();
    EXPECT_FALSE(monitor.Read()) << c.what;
    EXPECT_EQ(monitor.frames.size(), c.frames_before_the_end) << c.what;
    EXPECT_FALSE(server.KeyWaiting()) << c.what;
  }
  TestMonitor fine("1");
  fine.Attach();
  Serve();
  EXPECT_TRUE(fine.Read());
  EXPECT_EQ(server.Attached(), 1u);
}

TEST_F(MonitorServerTest, AStalledMonitorIsBoundedAndGetsASnapshotOnceItReadsAgain) {
  ASSERT_EQ(server.Open("1"), "");
  TestMonitor monitor("1");
  monitor.Attach();
  Serve();
  // Far more changes than the socket and the queue hold, none read.
  for (int i = 0; i < 4000; ++i) {
    screen.WriteAt(1 + i % 25, 1, static_cast<uint8_t>(i), std::string(80, static_cast<char>('A' + i % 26)));
    server.Publish();
  }
  int rounds = 0;
  do {
    ASSERT_LT(++rounds, 1000);
    ASSERT_TRUE(monitor.Read());
    Serve();
    server.Publish();
    ASSERT_TRUE(monitor.Read());
  } while (!(monitor.image == ImageOf(screen)));
  size_t snapshots = 0;
  for (FrameType type : monitor.Types()) snapshots += type == FrameType::kSnapshot ? 1 : 0;
  EXPECT_GE(snapshots, 2u);  // changes were dropped and the screen sent again
  EXPECT_LT(monitor.frames.size(), 4000u);
}

TEST_F(MonitorServerTest, TheLatestTypistHasTheKeyboardAndExtendedKeysStayWhole) {
  ASSERT_EQ(server.Open("1"), "");
  testing::ScriptedKeyboard local;
  MonitorKeyboard keyboard(local, server);
  TestMonitor first("1"), second("1");
  first.Attach();
  second.Attach();
  Serve();
  first.Send(FrameType::kKeys, "ab");
  Serve();
  EXPECT_EQ(keyboard.ReadKey(), 'a');
  second.Send(FrameType::kKeys, std::string("\0\x44", 2));
  Serve();
  // The first typist's unread "b" went; the local keyboard goes first, but
  // not between the two bytes of an extended key.
  ASSERT_TRUE(keyboard.KeyPressed());
  EXPECT_EQ(keyboard.ReadKey(), 0);
  local.Push("L");
  EXPECT_EQ(keyboard.ReadKey(), 0x44);
  EXPECT_EQ(keyboard.ReadKey(), 'L');
  EXPECT_FALSE(keyboard.KeyPressed());
  second.Hang();
  Serve();
  EXPECT_EQ(server.Attached(), 1u);
}

// Whoever can open the folder's lock can hold it: a starting node waits
// for it a short while by the clock, then goes without a monitor; a lock
// that cannot be opened at all is only worth a warning.
TEST(MonitorServerLockTest, AHeldLockIsWaitedForAShortWhileOnlyAndAnUnopenableOneIsAWarning) {
  testing::ScratchDir board(true);
  testing::FakeClock clock;
  testing::PollOnFakeClock poll(clock);
  ScreenModel screen;
  ASSERT_EQ(PrepareMonitorFolder().problem, "");
  const std::string lock_path = std::string(kMonitorFolder) + "/.lock";
  board.Write(lock_path, "");
  {
    testing::LockHolder holder(lock_path);
    ASSERT_TRUE(holder.Holding());
    MonitorServer server(screen, clock, std::ref(poll));
    const uint64_t start_us = clock.Microseconds();
    const std::string problem = server.Open("1");
    EXPECT_NE(problem.find(".kymon/.lock is held by another process"), std::string::npos) << problem;
    EXPECT_FALSE(server.Serving());
    const uint64_t waited_ms = (clock.Microseconds() - start_us) / 1000;
    EXPECT_GE(waited_ms, static_cast<uint64_t>(MonitorServer::kLockTimeLimitMs));
    EXPECT_LT(waited_ms, static_cast<uint64_t>(MonitorServer::kLockTimeLimitMs) + 55);
    holder.Release();
    EXPECT_EQ(server.Open("1"), "");
    EXPECT_TRUE(server.Warnings().empty());
  }
  ASSERT_EQ(unlink(lock_path.c_str()), 0);
  ASSERT_EQ(mkdir(lock_path.c_str(), 0700), 0);
  MonitorServer server(screen, clock, std::ref(poll));
  EXPECT_EQ(server.Open("2"), "");
  EXPECT_TRUE(server.Serving());
  ASSERT_EQ(server.Warnings().size(), 1u);
  EXPECT_EQ(server.Warnings()[0], ".kymon/.lock: Is a directory (the node's name is claimed without the lock)");
}

// The door's wait is not always on the sockets: a pass that does not wait
// accepts, answers and publishes all the same.
TEST_F(MonitorServerTest, AServingPassAnswersAListAndBringsAnAttachedMonitorTheScreen) {
  ASSERT_EQ(server.Open("1"), "");
  server.SetInfo([] { return NodeInfo{"", "Ann Example", "", 40, "download A.RST 1024 of 4096 bytes", 0}; });
  TestMonitor lister("1");
  lister.List();
  TestMonitor watcher("1");
  watcher.Attach();
  server.Serve();
  EXPECT_FALSE(lister.Read());
  EXPECT_EQ(lister.info.activity, "download A.RST 1024 of 4096 bytes");
  Type("Zmodem");
  server.Serve();
  ASSERT_TRUE(watcher.Read());
  EXPECT_EQ(watcher.image, ImageOf(screen));
}

TEST(MonitorAccessTest, TheDoorsUserRootAndInGroupModeTheGroup) {
  const MonitorAccess own{1000, false, 0};
  const MonitorAccess group{1000, true, 50};
  struct Case {
    PeerCredentials peer;
    bool own_mode;
    bool group_mode;
  };
  const Case cases[] = {
      {{1000, 1000, {}}, true, true},
      {{0, 0, {}}, true, true},
      {{1001, 50, {}}, false, true},
      {{1001, 1001, {20, 50}}, false, true},
      {{1001, 1001, {20}}, false, false},
      {{65534, 65534, {}}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MayWatch(c.peer, own), c.own_mode) << c.peer.uid;
    EXPECT_EQ(MayWatch(c.peer, group), c.group_mode) << c.peer.uid;
  }
}

TEST(MonitorFolderTest, GroupModeFollowsTheBoardDirectorysSetGroupIdBit) {
  testing::ScratchDir board(true);
  ASSERT_EQ(chmod(".", 02770), 0);
  const MonitorFolder folder = PrepareMonitorFolder();
  EXPECT_EQ(folder.problem, "");
  EXPECT_TRUE(folder.access.group_mode);
  struct stat made {};
  ASSERT_EQ(stat(kMonitorFolder, &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0770u);
  // The sysop turns group mode off: the folder is made private again.
  ASSERT_EQ(chmod(".", 0700), 0);
  EXPECT_FALSE(PrepareMonitorFolder().access.group_mode);
  ASSERT_EQ(stat(kMonitorFolder, &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace ky
