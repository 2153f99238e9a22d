// The modem line on the real device layers, chosen as the door chooses them.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "doorkit/door_exit.h"
#include "doorkit/idle_release.h"
#include "doorkit/modem_line.h"
#include "fakes/pty_pair.h"
#include "fakes/recording_screen.h"
#include "fakes/scratch_dir.h"

namespace ky {
namespace {

CallerInfo Remote(uint16_t com_port, bool use_fossil) {
  CallerInfo info;
  info.LocalMode = false;
  info.ComPort = com_port;
  info.UseFossil = use_fossil;
  return info;
}

TEST(ModemLineDeviceTest, UartLayerOnComPortTalksToTheCaller) {
  testing::PtyPair pty;
  termios board = pty.SlaveSettings();
  cfsetispeed(&board, B2400);
  cfsetospeed(&board, B2400);
  pty.SetSlaveSettings(board);
  setenv("KYDOOR_COM2", pty.SlavePath().c_str(), 1);

  ModemLine line;
  testing::RecordingScreen screen;
  line.CommOpen(Remote(1, false), screen);
  unsetenv("KYDOOR_COM2");
  EXPECT_EQ(screen.Text(), "\xFE Opening: COM2: BBS locked at 2400bps N81\r\n");

  for (char c : std::string("Welcome\r\n")) line.SendChar(c);
  EXPECT_FALSE(line.CharReady());  // pumps the queue out
  EXPECT_EQ(pty.ReadFromDoor(9), "Welcome\r\n");
  ASSERT_EQ(write(pty.Master(), "Q", 1), 1);
  // The pseudo-terminal hands bytes over asynchronously: wait as the door does.
  const IdleRelease release(line, nullptr);
  bool ready = false;
  for (int slices = 0; slices < 20 && !(ready = line.CharReady()); ++slices) release();
  ASSERT_TRUE(ready);
  EXPECT_EQ(line.ReceiveChar(), 'Q');
  EXPECT_TRUE(line.CarrierPresent());
  pty.CloseMaster();  // the caller hangs up
  EXPECT_FALSE(line.CarrierPresent());
}

TEST(ModemLineDeviceTest, FossilLayerUsesTheLineTheBoardHandsOver) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  setenv("KYDOOR_LINE", ("fd:" + std::to_string(fds[0])).c_str(), 1);
  {
    ModemLine line;
    testing::RecordingScreen screen;
    line.CommOpen(Remote(0, true), screen);
    unsetenv("KYDOOR_LINE");
    EXPECT_EQ(screen.Text(), "\xFE Opening: COM1: BBS locked at 19200bps N81\r\n");
    line.SendChar('A');
    line.CommClose();  // sends what is queued before letting go
    char got = 0;
    EXPECT_EQ(read(fds[1], &got, 1), 1);
    EXPECT_EQ(got, 'A');
  }
  close(fds[0]);
  close(fds[1]);
}

TEST(ModemLineDeviceTest, MissingDeviceEndsTheDoorNamingDeviceAndReason) {
  testing::ScratchDir dir(true);
  setenv("KYDOOR_COM3", "/nonexistent/ttyS2", 1);
  ModemLine line;
  testing::RecordingScreen screen;
  EXPECT_THROW(line.CommOpen(Remote(2, false), screen), DoorExit);
  unsetenv("KYDOOR_COM3");
  EXPECT_NE(screen.Text().find("Cannot open the modem line COM3 (/nonexistent/ttyS2): No such file or directory.\r\n"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "error.log"));
}

}  // namespace
}  // namespace ky
