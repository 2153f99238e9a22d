#include "door/turn_file_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "doorkit/kit_fixture.h"
#include "doorkit/transfer_file.h"
#include "fakes/scratch_dir.h"
#include "zmodem/receiver.h"
#include "zmodem/sender.h"
#include "zmodem/status.h"
#include "zmodem/memory_files.h"

namespace ky {
namespace {

using zmodem::testing::MemoryFile;
using zmodem::testing::MemorySource;
using zmodem::testing::MemoryStore;

std::vector<uint8_t> AsBytes(const std::string& text) { return {text.begin(), text.end()}; }

// The door with a caller whose Zmodem program (our own engine) sits on the
// far side of the in-memory line; everything the door sent is kept in `wire`.
class TurnFileTest : public testing::KitTest {
 protected:
  TurnFileTest() {
    Remote();
    door.SlotIn(2) = 10;
    port.OnPump([this] { PeerTurn(); });
  }

  void PeerTurn() {
    clock.AdvanceTicks(1);
    const uint32_t now = clock.Ticks();
    const std::string sent = port.Sent();
    port.ClearSent();
    wire += sent;
    if (!peer) return;
    if (!peer_started) {
      peer->Start(now);
      peer_started = true;
    }
    if (!sent.empty()) peer->Receive(AsBytes(sent), now);
    peer->Tick(now);
    for (auto out = peer->Output(); !out.empty(); out = peer->Output()) {
      port.Feed(std::string(out.begin(), out.end()));
      peer->Consumed(out.size());
      peer->Tick(now);
    }
  }

  // What the caller saw up to the first Zmodem byte, and after the last.
  std::string Wire() {
    PeerTurn();
    return wire;
  }
  std::string Local() const { return kit.screen.Dump(1, 23); }

  testing::ScratchDir dir{true};
  Door door{kit, {}};
  zmodem::Settings peer_settings;
  std::unique_ptr<zmodem::Engine> peer;
  bool peer_started = false;
  std::string wire;
};

const char kNotActive[] = " \r\n You are not currently active in that game.\r\n \r\n";

TEST_F(TurnFileTest, DownloadAndUploadOnlyInTheCallersGames) {
  const struct {
    const char* name;
    void (*command)(Door&);
    const char* question;
  } commands[] = {
      {"D", DownloadResultFile, "Which game number do you wish to download a RST file from? \r\n  - "},
      {"U", UploadTurnFile, "Which game number do you wish to upload your TRN file to? \r\n  - "},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.name);
    wire.clear();
    keyboard.Push("3\r");
    c.command(door);
    const std::string seen = Wire();
    EXPECT_NE(seen.find(c.question), std::string::npos) << seen;
    EXPECT_NE(seen.find(std::string("3\r\n") + kNotActive), std::string::npos) << seen;
    EXPECT_EQ(seen.find("rz\r"), std::string::npos);
    EXPECT_EQ(door.call.current_game, 3);
  }
}

TEST_F(TurnFileTest, DownloadBeforeTheGameStartedExplains) {
  keyboard.Push("2\r");
  DownloadResultFile(door);
  EXPECT_NE(Wire().find(" \r\n"
                        "  Your .RST file does not exist.  Your game needs more players still.\r\n"
                        "Use the \"L\" command to check how many players your game currently has\r\n"
                        "Ask your sysop how many players he has it set that it has to reach \r\n"
                        "before the game starts.  Once that particular number of players is\r\n"
                        "reached, the game will start the next day after.\r\n"
                        " \r\n"
                        "  So it could be you have enough players, but the needed number was\r\n"
                        "just reached today, so the game would then start tommorow.\r\n"
                        " \r\n"),
            std::string::npos)
      << wire;
  EXPECT_EQ(wire.find("rz\r"), std::string::npos);
}

TEST_F(TurnFileTest, DownloadSendsThePlayersResultFile) {
  dir.Write("game2/player10.rst", "the result of turn 7");  // as a host might name it
  MemoryStore store;
  peer = std::make_unique<zmodem::Receiver>(peer_settings, store);
  keyboard.Push("2\r");
  DownloadResultFile(door);
  ASSERT_TRUE(store.stored);
  EXPECT_EQ(*store.stored, AsBytes("the result of turn 7"));
  const std::string seen = Wire();
  EXPECT_NE(seen.find("  \r\nGet ready to receive your PLAYER10.RST file via Z-Modem.\r\nrz\r"), std::string::npos);
  EXPECT_EQ(seen.substr(seen.size() - 3), " \r\n");
  EXPECT_NE(Local().find("Zmodem transfer complete"), std::string::npos);
}

TEST_F(TurnFileTest, UploadReplacesTheTurnFileAndEndsWithTheConcealedPrompt) {
  dir.Write("GAME2/PLAYER10.TRN", "old orders");
  MemorySource source({MemoryFile{"MyOrders.trn", AsBytes("new orders")}});
  peer = std::make_unique<zmodem::Sender>(peer_settings, source);
  keyboard.Push("2\r");
  keyboard.Push("\r");  // the RETURN after the transfer
  UploadTurnFile(door);
  EXPECT_EQ(testing::ScratchDir::Read(dir / "GAME2/PLAYER10.TRN"), "new orders");
  const std::string seen = Wire();
  EXPECT_NE(seen.find("  \r\nStart sending PLAYER10.TRN file now via Z-Modem.\r\n"
                      "After the transfer is over, you may have to hit ENTER once or twice\r\n"
                      "to get back to the menu. \r\n"),
            std::string::npos);
  EXPECT_NE(seen.find(" \r\n Press RETURN to Continue....\r\n" + std::string(27, ' ') + "\x1b[8m          \x1b[10D"),
            std::string::npos);
  EXPECT_NE(seen.find("\x1b[0m "), std::string::npos);
  EXPECT_EQ(keyboard.Pending(), 0u);
  EXPECT_NE(Local().find("Zmodem transfer complete"), std::string::npos);
}

TEST_F(TurnFileTest, FailedUploadKeepsTheOldTurnFileAndStillPrompts) {
  dir.Write("GAME2/PLAYER10.TRN", "old orders");
  keyboard.Push("2\r");
  keyboard.Push("\r");
  UploadTurnFile(door);  // nobody sends: the handshake gives up
  EXPECT_EQ(testing::ScratchDir::Read(dir / "GAME2/PLAYER10.TRN"), "old orders");
  EXPECT_NE(Wire().find(" Press RETURN to Continue...."), std::string::npos);
  EXPECT_NE(Local().find("Zmodem transfer failed   9934\n"), std::string::npos) << Local();  // trailing blanks not dumped
}

TEST_F(TurnFileTest, ArchiveFromTheArchiveDirectory) {
  const struct {
    const char* dir;
    const char* file;
  } cases[] = {{"", "KS300.ZIP"}, {"files/", "files/ks300.zip"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    dir.Write(c.file, std::string("archive in ") + c.file);
    MemoryStore store;
    peer = std::make_unique<zmodem::Receiver>(peer_settings, store);
    peer_started = false;
    wire.clear();
    door.call.archive_dir = c.dir;
    DownloadArchive(door);
    ASSERT_TRUE(store.stored);
    EXPECT_EQ(*store.stored, AsBytes(std::string("archive in ") + c.file));
    EXPECT_NE(Wire().find("  \r\n Get ready to receive the KS300.ZIP file via Z-Modem.\r\nrz\r"), std::string::npos);
  }
}

TEST_F(TurnFileTest, MissingArchiveIsReportedLocallyOnly) {
  MemoryStore store;
  peer = std::make_unique<zmodem::Receiver>(peer_settings, store);
  DownloadArchive(door);
  EXPECT_FALSE(store.stored);
  EXPECT_NE(Local().find("Zmodem transfer failed   "), std::string::npos);
  EXPECT_EQ(Wire().find("failed"), std::string::npos);
}

TEST(TurnFileLocalMode, NoTransferWithoutAModemLine) {
  testing::ScratchDir dir(true);
  dir.Write("KS300.ZIP", "archive");
  testing::FakeClock clock;
  ModemLine line(OpenDeviceLayer, clock);
  ScreenModel screen;
  screen.SetWindow(1, 1, 80, 23);
  testing::ScriptedKeyboard keyboard;
  Kit kit(clock, line, screen, keyboard);
  Door door{kit, {}};
  DownloadArchive(door);
  EXPECT_NE(screen.Dump(1, 23).find(std::string(kNoLineInLocalMode).substr(1)), std::string::npos);
}

}  // namespace
}  // namespace ky
