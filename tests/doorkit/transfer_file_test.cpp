#include "doorkit/transfer_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/recording_screen.h"
#include "fakes/scratch_dir.h"
#include "fakes/scripted_keyboard.h"
#include "fakes/test_monitor.h"
#include "monitor/monitor_server.h"
#include "fakes/memory_port.h"
#include "zmodem/receiver.h"
#include "zmodem/sender.h"
#include "zmodem/status.h"
#include "zmodem/memory_files.h"

namespace ky {
namespace {

using zmodem::testing::MemoryFile;
using zmodem::testing::MemorySource;
using zmodem::testing::MemoryStore;

std::string RandomBytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::vector<uint8_t> AsBytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::string> FilesBelow(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The door's line with the caller's Zmodem program on its far side: every
// pass of the line moves the clock one tick and lets the peer engine answer.
struct TransferTest : ::testing::Test {
  TransferTest() {
    port.BeforeSent([this] { line.HandOn(); });
    CallerInfo remote;
    remote.LocalMode = false;
    line.CommOpen(remote, local);
    local.Reset();
    screen.WriteAt(5, 20, 0x07, "the door's own text");
    port.OnPump([this] { PeerTurn(); });
  }

  void PeerTurn() {
    clock.AdvanceTicks(1);
    const uint32_t now = clock.Ticks();
    if (!peer) return;
    if (!peer_started) {
      peer->Start(now);
      peer_started = true;
    }
    const std::string sent = port.Sent();
    port.ClearSent();
    delivered_to_peer += sent.size();
    to_peer += sent;
    if (!sent.empty()) peer->Receive(AsBytes(sent), now);
    if (peer_hook) peer_hook(*peer, now);
    peer->Tick(now);
    for (auto out = peer->Output(); !out.empty(); out = peer->Output()) {
      port.Feed(std::string(out.begin(), out.end()));
      peer->Consumed(out.size());
      peer->Tick(now);
    }
  }

  FileTransfer Transfer() {
    return FileTransfer(TransferKit{line, screen, local, clock, false, true, [this] { ++status_calls; }, {}});
  }

  testing::ScratchDir dir{true};
  testing::FakeClock clock;
  MemoryPort port{LineSettings{19200, 0, 8, 1}};
  ModemLine line{port, clock};
  ScreenModel screen;
  testing::RecordingScreen local;
  zmodem::Settings peer_settings;
  std::unique_ptr<zmodem::Engine> peer;
  bool peer_started = false;
  std::function<void(zmodem::Engine&, uint32_t)> peer_hook;
  size_t delivered_to_peer = 0;
  std::string to_peer;  // what the door sent the caller's program
  int status_calls = 0;
};

TEST_F(TransferTest, DownloadSendsTheFileAndRemovesTheWindow) {
  const std::string result = RandomBytes(70000, 1);
  dir.Write("GAME1/PLAYER10.RST", result);
  MemoryStore store;
  peer = std::make_unique<zmodem::Receiver>(peer_settings, store);
  const std::string before = screen.Dump() + screen.DumpAttributes();

  FileTransfer transfer = Transfer();
  EXPECT_EQ(transfer.TransferFile(false, "GAME1\\PLAYER10.RST"), 0u);
  ASSERT_TRUE(store.stored);
  EXPECT_EQ(*store.stored, AsBytes(result));
  EXPECT_EQ(store.offered_names, std::vector<std::string>{"PLAYER10.RST"});
  EXPECT_EQ(local.Text(), "\r\nZmodem transfer complete\r\n\r\n");
  EXPECT_GE(status_calls, 2);  // the start and the end at least
  EXPECT_FALSE(transfer.window().IsOpen());
  EXPECT_EQ(screen.Dump() + screen.DumpAttributes(), before);
}

// The window learns from the line whether its speed means anything.
TEST_F(TransferTest, WindowShowsNoEfficiencyOnALineWithoutSpeed) {
  dir.Write("KS300.ZIP", RandomBytes(70000, 2));
  for (const bool has_speed : {true, false}) {
    SCOPED_TRACE(has_speed);
    port.SetHasLineSpeed(has_speed);
    MemoryStore store;
    peer = std::make_unique<zmodem::Receiver>(peer_settings, store);
    peer_started = false;
    std::string efficiency;  // as the window showed it last while open
    const auto shown = [&] {
      if (screen.At(3, 10).ch != 0xD5) return;  // the window's corner: it is open
      efficiency.clear();
      for (int col = 60; col <= 67; ++col) efficiency += static_cast<char>(screen.At(12, col).ch);
    };
    FileTransfer transfer(TransferKit{line, screen, local, clock, false, true, shown, {}});
    EXPECT_EQ(transfer.TransferFile(false, "KS300.ZIP"), 0u);
    ASSERT_EQ(efficiency.size(), 8u);
    EXPECT_EQ(efficiency.back() == '%', has_speed) << efficiency;
  }
}

// The transfer waits on the line alone; the sysop's monitor is served on
// its passes: a list asked mid-transfer names the file and its bytes, and a
// monitor attached then gets the window at once.
TEST_F(TransferTest, AMonitorIsServedOnTheTransfersPasses) {
  dir.Write("GAME1/PLAYER10.RST", RandomBytes(70000, 3));
  MemoryStore store;
  peer = std::make_unique<zmodem::Receiver>(peer_settings, store);
  MonitorServer server(screen, clock);
  ASSERT_EQ(server.Open("1"), "");
  std::string activity;
  server.SetInfo([&activity] { return NodeInfo{"", "", "", 0, activity, 0}; });
  std::optional<testing::TestMonitor> lister;
  std::optional<testing::TestMonitor> watcher;
  std::string listed;
  bool window_shown = false;
  peer_hook = [&](zmodem::Engine&, uint32_t) {
    if (!lister && delivered_to_peer > 20000) {
      lister.emplace("1");
      lister->List();
      watcher.emplace("1");
      watcher->Attach();
    } else if (lister && listed.empty() && !lister->Read()) {
      listed = lister->info.activity;
      ASSERT_TRUE(watcher->Read());
      window_shown = watcher->shown && watcher->image == ImageOf(screen) && screen.Dump().find("Zmodem") != std::string::npos;
    }
  };
  TransferKit kit{line, screen, local, clock, false, true, {}, {}};
  kit.activity = &activity;
  kit.serve_monitor = [&server] { server.Serve(); };
  FileTransfer transfer(kit);
  EXPECT_EQ(transfer.TransferFile(false, "GAME1\\PLAYER10.RST"), 0u);
  EXPECT_THAT(listed, ::testing::MatchesRegex("download .*PLAYER10.RST [0-9]+ of 70000 bytes"));
  EXPECT_TRUE(window_shown);
}

TEST_F(TransferTest, UploadLandsAtTheDoorsPathWhateverTheCallerCallsIt) {
  dir.Write("GAME2/PLAYER5.TRN", "yesterday's orders");
  const char* announced[] = {"../../evil.trn", "/tmp/kyzm-absolute.trn", "GAME2/other.trn", "player5.trn"};
  for (const char* name : announced) {
    SCOPED_TRACE(name);
    const std::string orders = RandomBytes(3000, 7) + name;
    MemorySource source({MemoryFile{name, AsBytes(orders)}});
    peer = std::make_unique<zmodem::Sender>(peer_settings, source);
    peer_started = false;
    local.Reset();

    FileTransfer transfer = Transfer();
    EXPECT_EQ(transfer.TransferFile(true, "GAME2\\PLAYER5.TRN"), 0u);
    EXPECT_EQ(testing::ScratchDir::Read(dir / "GAME2/PLAYER5.TRN"), orders);
    EXPECT_EQ(FilesBelow(dir.Path()), std::vector<std::string>{"GAME2/PLAYER5.TRN"});
    EXPECT_EQ(local.Text(), "\r\nZmodem transfer complete\r\n\r\n");
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/kyzm-absolute.trn"));
}

TEST_F(TransferTest, BatchOfTwoKeepsTheSecondAtThePath) {
  std::filesystem::create_directory("GAME3");
  MemorySource source({MemoryFile{"A.TRN", AsBytes("first")}, MemoryFile{"B.TRN", AsBytes("second")}});
  peer = std::make_unique<zmodem::Sender>(peer_settings, source);
  FileTransfer transfer = Transfer();
  EXPECT_EQ(transfer.TransferFile(true, "GAME3\\PLAYER1.TRN"), 0u);
  EXPECT_EQ(testing::ScratchDir::Read(dir / "GAME3/PLAYER1.TRN"), "second");
  EXPECT_EQ(FilesBelow(dir.Path()), std::vector<std::string>{"GAME3/PLAYER1.TRN"});
}

TEST_F(TransferTest, CancelledUploadLeavesThePreviousFileAndNoPartOfTheNew) {
  dir.Write("GAME2/PLAYER5.TRN", "yesterday's orders");
  MemorySource source({MemoryFile{"PLAYER5.TRN", AsBytes(RandomBytes(200000, 3))}});
  peer = std::make_unique<zmodem::Sender>(peer_settings, source);
  peer_hook = [](zmodem::Engine& sender, uint32_t now) {
    if (sender.progress().bytes_transferred > 50000 && !sender.Finished()) sender.Abort(zmodem::kStatusCancelRequested, now);
  };
  FileTransfer transfer = Transfer();
  const uint32_t status = transfer.TransferFile(true, "GAME2\\PLAYER5.TRN");
  EXPECT_EQ(status, zmodem::kStatusCancelRequested);
  EXPECT_EQ(local.Text(), "\r\nZmodem transfer failed   9902  \r\n\r\n");
  EXPECT_EQ(testing::ScratchDir::Read(dir / "GAME2/PLAYER5.TRN"), "yesterday's orders");
  EXPECT_EQ(FilesBelow(dir.Path()), std::vector<std::string>{"GAME2/PLAYER5.TRN"});
}

// SIGTERM or SIGHUP while the caller's program keeps sending: the upload
// ends within a second, the caller's program is sent the cancel sequence
// although the line already reads as gone, and the previous file stays.
TEST_F(TransferTest, UploadEndsWithinASecondOfAHangupSignal) {
  dir.Write("GAME2/PLAYER5.TRN", "yesterday's orders");
  MemorySource source({MemoryFile{"PLAYER5.TRN", AsBytes(RandomBytes(900000, 4))}});
  peer = std::make_unique<zmodem::Sender>(peer_settings, source);
  std::optional<uint32_t> signalled_at;
  peer_hook = [&](zmodem::Engine& sender, uint32_t now) {
    if (!signalled_at && sender.progress().bytes_transferred > 100000) {
      signalled_at = now;
      port.SetCarrier(false);  // as the door's lines read a hang-up signal
    }
  };
  FileTransfer transfer(TransferKit{line, screen, local, clock, false, true, {}, {},
                                    [&] { return signalled_at.has_value(); }});
  EXPECT_EQ(transfer.TransferFile(true, "GAME2\\PLAYER5.TRN"), zmodem::kStatusCancelRequested);
  (void)port.Wait(0, kWaitForInput);  // the caller's turn after the door's last bytes
  ASSERT_TRUE(signalled_at);
  EXPECT_LE(clock.Ticks() - *signalled_at, 18u);
  EXPECT_TRUE(peer->Finished());
  EXPECT_EQ(peer->status(), zmodem::kStatusCancelRequested);  // it heard the cancel sequence
  EXPECT_EQ(testing::ScratchDir::Read(dir / "GAME2/PLAYER5.TRN"), "yesterday's orders");
  EXPECT_EQ(FilesBelow(dir.Path()), std::vector<std::string>{"GAME2/PLAYER5.TRN"});
}

// An upload larger than the limit: refused when the caller's program
// announces its size, stopped once the data passes the limit when the
// announcement understates it. The caller and the local screen are told
// why, and the previous file stays.
TEST_F(TransferTest, UploadLargerThanTheLimitIsRefusedOrStopped) {
  struct Case {
    const char* what;
    std::optional<uint32_t> announced;
    uint32_t peer_status;  // how the caller's program ends
  };
  const Case cases[] = {
      {"announced", std::nullopt, zmodem::kStatusSkipFile},
      {"understated", 500, zmodem::kStatusCancelRequested},
  };
  dir.Write("GAME2/PLAYER5.TRN", "yesterday's orders");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySource source({MemoryFile{"PLAYER5.TRN", AsBytes(RandomBytes(30000, 5)), false, c.announced}});
    peer = std::make_unique<zmodem::Sender>(peer_settings, source);
    peer_started = false;
    local.Reset();
    std::string caller_saw;
    peer_hook = [&](zmodem::Engine&, uint32_t) { caller_saw += port.Sent(); };
    TransferKit kit{line, screen, local, clock, false, true, {}, {}};
    kit.max_upload = 20000;
    CallerText caller_text(line, clock);
    kit.caller_text = &caller_text;  // every text for the caller passes here
    FileTransfer transfer(kit);
    EXPECT_EQ(transfer.TransferFile(true, "GAME2\\PLAYER5.TRN"), zmodem::kStatusTooLarge);
    caller_saw += port.Sent();
    const std::string why = " Not stored: the file is larger than the 20000 bytes this board takes for it.";
    EXPECT_EQ(local.Text(), "\r\nZmodem transfer failed   9936  \r\n\r\n" + why + "\r\n");
    EXPECT_NE(caller_saw.find(why + "\r\n"), std::string::npos);
    EXPECT_TRUE(peer->Finished());
    EXPECT_EQ(peer->status(), c.peer_status);
    // Refused before any data, or stopped before the end of the file.
    EXPECT_LT(peer->progress().bytes_transferred, c.announced ? 30000u : 1u);
    EXPECT_EQ(testing::ScratchDir::Read(dir / "GAME2/PLAYER5.TRN"), "yesterday's orders");
    EXPECT_EQ(FilesBelow(dir.Path()), std::vector<std::string>{"GAME2/PLAYER5.TRN"});
    // What the log names: nothing came, or what came before the stop.
    EXPECT_EQ(transfer.upload().refused, !c.announced);
    EXPECT_EQ(transfer.upload().arrived, c.announced ? peer->progress().bytes_transferred : 0u);
  }
}

TEST_F(TransferTest, UploadCountsWhatArrivedAlsoWhenItFails) {
  dir.Write("GAME2/PLAYER5.TRN", "yesterday's orders");
  MemorySource source({MemoryFile{"PLAYER5.TRN", AsBytes(RandomBytes(200000, 3))}});
  peer = std::make_unique<zmodem::Sender>(peer_settings, source);
  uint64_t sent_at_cancel = 0;
  peer_hook = [&](zmodem::Engine& sender, uint32_t now) {
    if (sender.progress().bytes_transferred > 50000 && !sender.Finished()) {
      sent_at_cancel = sender.progress().bytes_transferred;
      sender.Abort(zmodem::kStatusCancelRequested, now);
    }
  };
  FileTransfer transfer = Transfer();
  EXPECT_EQ(transfer.TransferFile(true, "GAME2\\PLAYER5.TRN"), zmodem::kStatusCancelRequested);
  EXPECT_FALSE(transfer.upload().refused);
  EXPECT_GT(transfer.upload().arrived, 0u);
  EXPECT_LE(transfer.upload().arrived, sent_at_cancel);
}

TEST(TransferLogEventTest, NamesWhatMovedNotWhatStayed) {
  struct Case {
    bool receive;
    uint32_t status;
    UploadOutcome upload;
    std::optional<uintmax_t> file_size;  // of the file at the path afterwards
    const char* event;
  };
  const Case cases[] = {
      {false, 0, {}, 70000, "download GAME1/PLAYER1.RST, 70000 bytes: complete"},
      {false, 2, {}, std::nullopt, "download GAME1/PLAYER1.RST, no file: failed 2"},
      {true, 0, {1 << 20, 2048, false}, 2048, "upload GAME1/PLAYER1.TRN, 2048 bytes arrived: complete"},
      // The old file that stayed (12 bytes) is not what the caller sent.
      {true, 9902, {1 << 20, 512, false}, 12, "upload GAME1/PLAYER1.TRN, 512 bytes arrived: failed 9902"},
      {true, 9936, {4096, 0, true}, 12, "upload GAME1/PLAYER1.TRN, refused before any data: failed 9936"},
      {true, 9934, {}, std::nullopt, "upload GAME1/PLAYER1.TRN, 0 bytes arrived: failed 9934"},
  };
  for (const Case& c : cases) {
    const std::string file = c.receive ? "GAME1/PLAYER1.TRN" : "GAME1/PLAYER1.RST";
    EXPECT_EQ(TransferLogEvent(c.receive, file, c.status, c.upload, c.file_size), c.event);
  }
}

// With Zmodem's escaping on (KYDOOR_ZMODEM_ESCAPE) the caller's program gets
// both files whole and no LF, DEL or 255 from the door: relays that change
// them have nothing to change.
TEST_F(TransferTest, EscapedTransfersPutNoLfDelOr255OnTheLine) {
  std::string every_byte;
  for (int i = 0; i < 256 * 4; ++i) every_byte += static_cast<char>(i);
  const std::string result = every_byte + RandomBytes(20000, 3);
  dir.Write("GAME1/PLAYER1.RST", result);
  MemoryStore store;
  peer = std::make_unique<zmodem::Receiver>(peer_settings, store);
  TransferKit kit{line, screen, local, clock, false, true, {}, {}};
  kit.zmodem_escape = true;
  EXPECT_EQ(FileTransfer(kit).TransferFile(false, "GAME1\\PLAYER1.RST"), 0u);
  EXPECT_EQ(store.stored, AsBytes(result));

  const std::string orders = RandomBytes(5000, 4) + every_byte;
  MemorySource source({MemoryFile{"ORDERS", AsBytes(orders)}});
  peer = std::make_unique<zmodem::Sender>(peer_settings, source);
  peer_started = false;
  EXPECT_EQ(FileTransfer(kit).TransferFile(true, "GAME1\\PLAYER1.TRN"), 0u);
  EXPECT_EQ(testing::ScratchDir::Read(dir / "GAME1/PLAYER1.TRN"), orders);
  EXPECT_GT(to_peer.size(), result.size());
  EXPECT_EQ(to_peer.find_first_of(std::string("\n\x7f\xff", 3)), std::string::npos);
}

TEST(UploadLimitTest, SettingRoomAndLine) {
  struct Setting {
    const char* value;
    uint64_t limit;
  };
  const Setting settings[] = {
      {nullptr, 1u << 20}, {"", 1u << 20},     {"5000", 5000},          {"64K", 64u << 10}, {"2M", 2u << 20},
      {"2m", 2u << 20},    {"0", 0},           {"12x", 1u << 20},       {"-5", 1u << 20},   {"1MB", 1u << 20},
      {" 5", 1u << 20},    {"99999999999999999999", 1u << 20},         {"17592186044416M", 1u << 20},
  };
  for (const Setting& s : settings) EXPECT_EQ(UploadLimitSetting(s.value), s.limit) << (s.value ? s.value : "unset");
  const uint64_t mib = 1u << 20;
  EXPECT_EQ(UploadRoom(mib, 100 * mib), mib);          // the limit
  EXPECT_EQ(UploadRoom(mib, mib + 300000), 300000u);  // the free space less the reserve
  EXPECT_EQ(UploadRoom(mib, mib / 2), 0u);            // less free than the reserve
}

TEST_F(TransferTest, UploadIntoAMissingGameDirectoryFails) {
  MemorySource source({MemoryFile{"PLAYER1.TRN", AsBytes("orders")}});
  peer = std::make_unique<zmodem::Sender>(peer_settings, source);
  FileTransfer transfer = Transfer();
  EXPECT_EQ(transfer.TransferFile(true, "GAME3\\PLAYER1.TRN"), 3u);  // path not found
  EXPECT_EQ(local.Text(), "\r\nZmodem transfer failed   3  \r\n\r\n");
  EXPECT_TRUE(FilesBelow(dir.Path()).empty());
}

TEST_F(TransferTest, MissingFileFailsWithItsCode) {
  MemoryStore store;
  peer = std::make_unique<zmodem::Receiver>(peer_settings, store);
  FileTransfer transfer = Transfer();
  const uint32_t status = transfer.TransferFile(false, "GAME4\\PLAYER2.RST");
  EXPECT_NE(status, 0u);
  EXPECT_EQ(local.Text(), "\r\nZmodem transfer failed   " + std::to_string(status) + "  \r\n\r\n");
  EXPECT_FALSE(store.stored);
}

TEST_F(TransferTest, SilentCallerEndsTheHandshakeAfterFiveWaitsOfTenSeconds) {
  dir.Write("KS300.ZIP", "archive");
  FileTransfer transfer = Transfer();  // no peer: nobody answers
  const uint32_t start = clock.Ticks();
  EXPECT_EQ(transfer.TransferFile(false, "KS300.ZIP"), zmodem::kStatusNoHandshake);
  const uint32_t took = clock.Ticks() - start;
  EXPECT_GE(took, 5u * 182);
  EXPECT_LT(took, 5u * 182 + 60);
  // The window is brought up to date about every 5 seconds (91 ticks).
  EXPECT_GE(status_calls, 10);
  EXPECT_LE(status_calls, 13);
  EXPECT_EQ(port.Sent().substr(0, 3), "rz\r");
  EXPECT_EQ(local.Text(), "\r\nZmodem transfer failed   9934  \r\n\r\n");
}

TEST_F(TransferTest, CallerGoneBeforeTheTransferEndsItAtOnce) {
  dir.Write("KS300.ZIP", "archive");
  port.SetCarrier(false);
  FileTransfer transfer = Transfer();
  const uint32_t start = clock.Ticks();
  EXPECT_EQ(transfer.TransferFile(false, "KS300.ZIP"), zmodem::kStatusNoCarrier);
  EXPECT_LT(clock.Ticks() - start, 10u);
  EXPECT_EQ(local.Text(), "\r\nZmodem transfer failed   9943  \r\n\r\n");
  EXPECT_FALSE(transfer.window().IsOpen());
}

TEST_F(TransferTest, CallerInputBeforeTheTransferIsThrownAway) {
  dir.Write("KS300.ZIP", "archive");
  MemoryStore store;
  peer = std::make_unique<zmodem::Receiver>(peer_settings, store);
  port.Feed("\r\r\x18\x18\x18\x18\x18\x18");  // keys and cancels typed at the menu
  FileTransfer transfer = Transfer();
  EXPECT_EQ(transfer.TransferFile(false, "KS300.ZIP"), 0u);
  EXPECT_EQ(*store.stored, AsBytes("archive"));
}

TEST_F(TransferTest, TheEndOfTheCallersSessionIsNotLeftForTheMenu) {
  dir.Write("KS300.ZIP", "archive");
  MemoryStore store;
  peer = std::make_unique<zmodem::Receiver>(peer_settings, store);
  int passes_after_end = 0;
  peer_hook = [&](zmodem::Engine& receiver, uint32_t) {
    // The tail of the caller's last header comes in a moment late.
    if (receiver.Finished() && ++passes_after_end == 3) port.Feed("\r\x8a");
  };
  FileTransfer transfer = Transfer();
  EXPECT_EQ(transfer.TransferFile(false, "KS300.ZIP"), 0u);
  EXPECT_FALSE(line.CharReady());  // the menu's next look at the line
  EXPECT_GE(passes_after_end, 3);
}

TEST(TransferLocalMode, SaysThereIsNoLineAndMovesNothing) {
  testing::FakeClock clock;
  ModemLine line(OpenDeviceLayer, clock);  // never opened: local mode
  CallerInfo local_caller;
  ScreenModel screen;
  testing::RecordingScreen local;
  line.CommOpen(local_caller, local);
  FileTransfer transfer(TransferKit{line, screen, local, clock, false, false, {}, {}});
  EXPECT_EQ(transfer.TransferFile(true, "GAME1\\PLAYER1.TRN"), kTransferPortNotOpen);
  EXPECT_EQ(local.Text(), std::string(kNoLineInLocalMode) + "\r\n");
  EXPECT_FALSE(transfer.window().IsOpen());
}

TEST(TransferKitOfTest, FlowStatesFollowTheLineLayer) {
  testing::FakeClock clock;
  ModemLine line(OpenDeviceLayer, clock);
  ScreenModel screen;
  testing::ScriptedKeyboard keyboard;
  Kit kit(clock, line, screen, keyboard);
  kit.caller.SoftwareFlow = true;
  TransferKit uart = TransferKitOf(kit);
  EXPECT_EQ(uart.max_upload, kDefaultMaxUpload);
  ASSERT_TRUE(uart.told_to_end.target<bool (*)()>());
  EXPECT_EQ(*uart.told_to_end.target<bool (*)()>(), &HangupSignalled);
  EXPECT_TRUE(uart.software_flow);
  EXPECT_TRUE(uart.hardware_flow);
  EXPECT_EQ(&uart.local, &kit.local);
  EXPECT_EQ(uart.caller_text, &kit.caller_text);
  kit.caller.SoftwareFlow = false;
  kit.caller.UseFossil = true;  // the board's line: the door sets no modem lines
  TransferKit handed_over = TransferKitOf(kit);
  EXPECT_FALSE(handed_over.software_flow);
  EXPECT_FALSE(handed_over.hardware_flow);
}

TEST(DoorZmodemSettingsTest, TheDoorsSetUp) {
  for (const bool escape_all : {false, true}) {
    const zmodem::Settings s = DoorZmodemSettings(escape_all);
    EXPECT_TRUE(s.crc32);
    EXPECT_EQ(s.block_length, 1024);
    EXPECT_EQ(s.finish_wait, 364u);
    EXPECT_EQ(s.finish_tries, 3);
    EXPECT_EQ(s.handshake_wait, 182u);  // 10 seconds
    EXPECT_EQ(s.handshake_tries, 5);
    EXPECT_EQ(s.escape_all, escape_all);
  }
}

TEST(DoorZmodemSettingsTest, EscapingAsTheSettingOrTheBoardSays) {
  struct Case {
    const char* value;
    bool board_changes_bytes;
    bool escape;
  };
  const Case cases[] = {
      {nullptr, false, false}, {nullptr, true, true}, {"on", false, true},   {"off", true, false},
      {"", true, true},        {"ON", false, false},  {"yes", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZmodemEscapeSetting(c.value, c.board_changes_bytes), c.escape)
        << (c.value ? c.value : "unset") << " " << c.board_changes_bytes;
  }
}

}  // namespace
}  // namespace ky
