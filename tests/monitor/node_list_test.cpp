#include "monitor/node_list.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <functional>

#include "fakes/fake_clock.h"
#include "fakes/poll_on_fake_clock.h"
#include "fakes/scratch_dir.h"
#include "monitor/monitor_folder.h"

namespace ky {
namespace {

TEST(NodeListTest, ColumnsLineUpWhateverTheTexts) {
  const std::string heading = NodeListHeading();
  const std::string plain = NodeListLine({"1", "Ann Example", "game 2, empire 7", 45, "menu", 75});
  EXPECT_EQ(plain.find("Ann Example"), heading.find("CALLER"));
  EXPECT_EQ(plain.find("game 2"), heading.find("GAME"));
  EXPECT_EQ(plain.find("45"), heading.find("LEFT"));
  EXPECT_EQ(plain.find("1:15"), heading.find("IDLE"));
  EXPECT_EQ(plain.find("menu"), heading.find("DOING"));
  // Wide names are cut by characters, not bytes; control bytes never reach the terminal.
  const std::string odd = NodeListLine({"p7\x1b", "J\xC3\xBCrgen \x1b[2J" + std::string(40, 'x'), "", -2, "chat", 3700});
  EXPECT_EQ(odd.find('\x1b'), std::string::npos);
  EXPECT_NE(odd.find("p7?"), std::string::npos);
  EXPECT_NE(odd.find("J\xC3\xBCrgen ?[2Jxxxx"), std::string::npos);
  EXPECT_NE(odd.find("1:01:40"), std::string::npos);
  EXPECT_EQ(odd.find("-2"), plain.find("45") + 1);  // one byte more in the caller's column: the ü
  // A lead byte whose sequence a control byte breaks does not carry the control byte along.
  const std::string broken = NodeListLine({"1", "A\xC3\x1b[2J", "", 1, "\xE2\x0d\x0a", 1});
  EXPECT_EQ(broken.find_first_of("\x1b\r\n"), broken.size() - 1);
}

// A node's socket whose process never accepts: with its queue of
// connections filled up (`fill`), or with connections queued but never
// answered.
class SilentNode {
 public:
  SilentNode(const std::string& node, bool fill) {
    mkdir(kMonitorFolder, 0700);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, NodeSocketPath(node).c_str());
    EXPECT_EQ(bind(listen_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listen_.Get(), 0), 0);
    while (fill) {
      Descriptor waiting(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
      if (connect(waiting.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
      queued_.push_back(std::move(waiting));
    }
  }

 private:
  Descriptor listen_{socket(AF_UNIX, SOCK_STREAM, 0)};
  std::vector<Descriptor> queued_;
};

// No look at a node lasts longer than its timeout, by the clock, whether
// the node takes no connection at all (its queue full) or takes it and
// never answers; and no single sleep goes past what is left.
TEST(NodeListTest, ANodeThatDoesNotAnswerIsGivenUpAtTheTimeout) {
  testing::ScratchDir board(true);
  const SilentNode full("1", true);
  const SilentNode mute("2", false);
  for (const char* node : {"1", "2"}) {
    SCOPED_TRACE(node);
    testing::FakeClock clock;
    testing::PollOnFakeClock poll(clock);
    const uint64_t start_us = clock.Microseconds();
    const NodeAnswer answer = AskNode(node, Deadline(clock, 2000, std::ref(poll)));
    EXPECT_EQ(answer.kind, NodeAnswer::Kind::kNoAnswer);
    const uint64_t waited_ms = (clock.Microseconds() - start_us) / 1000;
    EXPECT_GE(waited_ms, 2000u);
    EXPECT_LT(waited_ms, 2000u + 55);  // a tick of the fake clock at most
    ASSERT_FALSE(poll.timeouts.empty());
    for (int timeout : poll.timeouts) EXPECT_LE(timeout, 2000);
  }
  testing::FakeClock clock;
  testing::PollOnFakeClock poll(clock);
  EXPECT_FALSE(ConnectToNode("1", Deadline(clock, 500, std::ref(poll))).Valid());
  EXPECT_EQ(errno, ETIMEDOUT);
  const NodeListing listing = ListNodes(clock, 500, std::ref(poll));
  EXPECT_NE(listing.text.find("1      (no answer)"), std::string::npos) << listing.text;
  EXPECT_NE(listing.text.find("2      (no answer)"), std::string::npos) << listing.text;
  EXPECT_EQ(listing.live, 0);
}

}  // namespace
}  // namespace ky
