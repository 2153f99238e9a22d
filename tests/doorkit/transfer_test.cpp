#include "doorkit/transfer.h"

#include <random>

#include "fakes/scratch_dir.h"
#include "kit_fixture.h"
#include "platform/zmodem/receiver.h"
#include "platform/zmodem/sender.h"
#include "../zmodem/memory_files.h"

namespace ky {
namespace {

using testing::KitTest;

std::string RandomText(size_t size) {
  std::mt19937 rng(static_cast<uint32_t>(size));
  std::string text(size, '\0');
  for (auto& c : text) c = static_cast<char>(rng());
  return text;
}

class TransferTest : public KitTest {
 protected:
  // The caller's program: an engine of ours on the other end of the line,
  // one tick per pump of the port.
  void CallerRuns(zmodem::Engine& caller) {
    caller.Start(clock.Ticks());
    port.OnPump([this, &caller] {
      clock.AdvanceTicks(1);
      const std::string sent = port.Sent();
      port.ClearSent();
      caller.Receive(std::span(reinterpret_cast<const uint8_t*>(sent.data()), sent.size()), clock.Ticks());
      caller.Tick(clock.Ticks());
      const auto reply = caller.Output();
      port.Feed(std::string_view(reinterpret_cast<const char*>(reply.data()), reply.size()));
      caller.Consumed(reply.size());
    });
  }
  void SilentCaller() {
    port.OnPump([this] {
      clock.AdvanceTicks(1);
      port.ClearSent();
    });
  }

  ky::testing::ScratchDir dir{true};
  TransferWindow window;
};

TEST_F(TransferTest, LocalModeTransfersNothing) {
  TransferFile(kit, window, 6, false, "GAME1/PLAYER1.RST");
  EXPECT_EQ(Main().substr(0, 51), "No modem line in local mode: nothing transferred.\n\n");
  EXPECT_EQ(port.Sent(), "");
}

TEST_F(TransferTest, DownloadReachesTheCaller) {
  Remote();
  const std::string result = RandomText(30000);
  dir.Write("GAME1/PLAYER1.RST", result);
  kit.screen.WriteAt(10, 30, 0x47, "under the window");
  const auto before = kit.screen.SaveRect({1, 1, 80, 25});
  zmodem::testing::MemoryStore caller_files;
  zmodem::Receiver caller(zmodem::Settings{}, caller_files);
  CallerRuns(caller);
  TransferFile(kit, window, 6, false, "GAME1\\PLAYER1.RST");
  ASSERT_TRUE(caller_files.stored);
  EXPECT_EQ(std::string(caller_files.stored->begin(), caller_files.stored->end()), result);
  EXPECT_EQ(caller_files.offered_names, std::vector<std::string>{"PLAYER1.RST"});
  EXPECT_EQ(line.CommStatus(), 0);
  EXPECT_EQ(Main().substr(0, 27), "\nZmodem transfer complete\n\n");
  // The window is gone and what it covered is back.
  const auto after = kit.screen.SaveRect({10, 3, 69, 21});
  const auto was = [&] {
    SavedRect r = kit.screen.SaveRect({10, 3, 69, 21});
    for (int row = 3; row <= 21; ++row) {
      for (int col = 10; col <= 69; ++col) r.cells[(row - 3) * 60 + col - 10] = before.cells[(row - 1) * 80 + col - 1];
    }
    return r;
  }();
  EXPECT_EQ(after.cells, was.cells);
  EXPECT_EQ(delays, std::vector<int>{100});
  EXPECT_GT(refreshes, 0);
}

TEST_F(TransferTest, UploadLandsAtThePathWhateverTheCallerNames) {
  Remote();
  dir.Write("GAME2/PLAYER5.TRN", "yesterday's orders");
  const std::string orders = RandomText(5000);
  zmodem::testing::MemorySource caller_files(
      {{"../../etc/passwd", std::vector<uint8_t>(orders.begin(), orders.end())}});
  zmodem::Sender caller(zmodem::Settings{}, caller_files);
  CallerRuns(caller);
  TransferFile(kit, window, 6, true, "GAME2\\PLAYER5.TRN");
  EXPECT_EQ(line.CommStatus(), 0);
  EXPECT_EQ(ky::testing::ScratchDir::Read(dir / "GAME2/PLAYER5.TRN"), orders);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "GAME2"), {}), 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // GAME2 alone
}

TEST_F(TransferTest, FailuresShowTheCode) {
  struct Case {
    const char* name;
    bool receive;
    const char* want;
  };
  for (const Case& c : {Case{"missing file", false, "\nZmodem transfer failed   9932\n\n\n"},
                        Case{"caller never starts", true, "\nZmodem transfer failed   9934\n\n\n"}}) {
    Remote();
    dir.Write("GAME3/PLAYER1.TRN", "kept");
    SilentCaller();
    const uint32_t start = clock.Ticks();
    TransferFile(kit, window, 6, c.receive, c.receive ? "GAME3/PLAYER1.TRN" : "GAME3/NOPE.RST");
    EXPECT_EQ(Main().substr(0, std::string(c.want).size()), c.want) << c.name;
    EXPECT_EQ(line.CommStatus(), c.receive ? 9934 : 9932) << c.name;
    if (c.receive) {
      EXPECT_GE(clock.Ticks() - start, 5u * 182) << c.name;
      EXPECT_EQ(ky::testing::ScratchDir::Read(dir / "GAME3/PLAYER1.TRN"), "kept");
    }
    kit.screen.ClearWindow();
  }
}

}  // namespace
}  // namespace ky
