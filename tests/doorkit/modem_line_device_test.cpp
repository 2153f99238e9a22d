// The modem line on the real device layers, chosen as the door chooses them.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "doorkit/caller_place.h"
#include "doorkit/door_exit.h"
#include "doorkit/idle_release.h"
#include "doorkit/modem_line.h"
#include "fakes/descriptor_pair.h"
#include "fakes/pty_pair.h"
#include "fakes/recording_screen.h"
#include "fakes/scratch_dir.h"

namespace ky {
namespace {

using namespace std::string_literals;

// A caller on COMn, or with /F where KYDOOR_LINE says now.
CallerInfo Remote(uint16_t com_port, bool use_fossil) {
  CallerInfo info;
  info.LocalMode = false;
  info.ComPort = com_port;
  info.UseFossil = use_fossil;
  PlaceCaller(info);
  return info;
}

// A caller on the line DOOR32.SYS names.
CallerInfo Door32Caller(int handle, bool telnet) {
  CallerInfo info;
  info.LocalMode = false;
  info.Door32File = true;
  info.LineDescriptor = handle;
  info.TelnetLine = telnet;
  PlaceCaller(info);
  return info;
}

TEST(ModemLineDeviceTest, UartLayerOnComPortTalksToTheCaller) {
  testing::PtyPair pty;
  termios board = pty.SlaveSettings();
  cfsetispeed(&board, B2400);
  cfsetospeed(&board, B2400);
  pty.SetSlaveSettings(board);
  setenv("KYDOOR_COM2", pty.SlavePath().c_str(), 1);

  ModemLine line(OpenDeviceLayer, DefaultClock());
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
  for (int waits = 0; waits < 20 && !(ready = line.CharReady()); ++waits) release(200);
  ASSERT_TRUE(ready);
  EXPECT_EQ(line.ReceiveChar(), 'Q');
  EXPECT_TRUE(line.CarrierPresent());
  pty.CloseMaster();  // the caller hangs up
  EXPECT_FALSE(line.CarrierPresent());
}

TEST(ModemLineDeviceTest, FossilLayerUsesTheLineTheBoardHandsOver) {
  const testing::DescriptorPair fds = testing::MakeSocketPair();
  ASSERT_TRUE(fds.first.Valid());
  setenv("KYDOOR_LINE", ("fd:" + std::to_string(fds.first.Get())).c_str(), 1);
  {
    ModemLine line(OpenDeviceLayer, DefaultClock());
    testing::RecordingScreen screen;
    line.CommOpen(Remote(0, true), screen);
    unsetenv("KYDOOR_LINE");
    EXPECT_EQ(screen.Text(), "\xFE Opening: COM1: BBS locked at 19200bps N81\r\n");
    line.SendChar('A');
    line.CommClose();  // sends what is queued before letting go
    char got = 0;
    EXPECT_EQ(read(fds.second.Get(), &got, 1), 1);
    EXPECT_EQ(got, 'A');
  }
}

TEST(ModemLineDeviceTest, MissingDeviceEndsTheDoorNamingDeviceAndReason) {
  testing::ScratchDir dir(true);
  setenv("KYDOOR_COM3", "/nonexistent/ttyS2", 1);
  ModemLine line(OpenDeviceLayer, DefaultClock());
  testing::RecordingScreen screen;
  EXPECT_THROW(line.CommOpen(Remote(2, false), screen), DoorExit);
  unsetenv("KYDOOR_COM3");
  EXPECT_NE(screen.Text().find("Cannot open the modem line COM3 (/nonexistent/ttyS2): No such file or directory.\r\n"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "error.log"));
}

// What one read of the other end gives, waiting up to a second for it.
std::string ReadSome(int fd) {
  pollfd wait{fd, POLLIN, 0};
  if (poll(&wait, 1, 1000) != 1) return "";
  char buffer[256];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

TEST(ModemLineDeviceTest, TelnetLayerRunsAsTheSettingSaysOrUndecided) {
  const std::string kOffers = "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x1f"s;
  struct Case {
    const char* what;
    bool door32_telnet;  // else /F with KYDOOR_LINE=fd:N
    const char* setting;
    LineTelnet telnet;
    std::string first_sent;  // after 255 is sent
  } cases[] = {
      {"DOOR32.SYS line type 2", true, nullptr, LineTelnet::kUndecided, "\xff"},
      {"DOOR32.SYS line type 2, KYDOOR_TELNET=off", true, "off", LineTelnet::kNone, "\xff"},
      {"DOOR32.SYS line type 2, KYDOOR_TELNET=on", true, "on", LineTelnet::kOn, kOffers + "\xff\xff"},
      {"socket", false, nullptr, LineTelnet::kUndecided, "\xff"},
      {"socket, KYDOOR_TELNET=on", false, "on", LineTelnet::kOn, kOffers + "\xff\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::DescriptorPair fds = testing::MakeSocketPair();
    ASSERT_TRUE(fds.first.Valid());
    if (!c.door32_telnet) setenv("KYDOOR_LINE", ("fd:" + std::to_string(fds.first.Get())).c_str(), 1);
    const CallerInfo info = c.door32_telnet ? Door32Caller(fds.first.Get(), true) : Remote(0, true);
    if (c.setting != nullptr) setenv("KYDOOR_TELNET", c.setting, 1);
    {
      ModemLine line(OpenDeviceLayer, DefaultClock());
      testing::RecordingScreen screen;
      line.CommOpen(info, screen);
      unsetenv("KYDOOR_LINE");
      unsetenv("KYDOOR_TELNET");
      EXPECT_EQ(line.PortHandle()->Telnet(), c.telnet);
      line.SendChar(0xff);
      EXPECT_FALSE(line.CharReady());
      EXPECT_EQ(ReadSome(fds.second.Get()), c.first_sent);
      line.CommClose();
    }
  }
}

// Puts two descriptors on the test's own standard input and output for a
// while; nothing may be printed until Restore().
class StandardStreamsOn {
 public:
  StandardStreamsOn(int in, int out) : in_(dup(STDIN_FILENO)), out_(dup(STDOUT_FILENO)) {
    fflush(stdout);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
  }
  ~StandardStreamsOn() { Restore(); }
  // True when the door left both streams open.
  bool Restore() {
    if (!in_.Valid()) return true;
    const bool open = fcntl(STDIN_FILENO, F_GETFD) >= 0 && fcntl(STDOUT_FILENO, F_GETFD) >= 0;
    dup2(in_.Get(), STDIN_FILENO);
    dup2(out_.Get(), STDOUT_FILENO);
    in_.Reset();
    out_.Reset();
    return open;
  }

 private:
  Descriptor in_;  // the test's own streams meanwhile
  Descriptor out_;
};

TEST(ModemLineDeviceTest, Door32SysHandleOfAStandardStreamReadsOneAndWritesTheOther) {
  // The board runs the door with the caller's input on one pipe and output
  // on another, and names descriptor 0 or 1 in DOOR32.SYS.
  for (const int handle : {0, 1}) {
    SCOPED_TRACE(handle);
    const testing::DescriptorPair input = testing::MakePipe();
    const testing::DescriptorPair output = testing::MakePipe();
    ASSERT_TRUE(input.first.Valid() && output.first.Valid());
    ASSERT_EQ(write(input.second.Get(), "k", 1), 1);
    const CallerInfo info = Door32Caller(handle, true);
    char typed = 0;
    bool streams_left_open = false;
    {
      StandardStreamsOn streams(input.first.Get(), output.second.Get());
      ModemLine line(OpenDeviceLayer, DefaultClock());
      testing::RecordingScreen screen;
      line.CommOpen(info, screen);
      line.SendChar('A');
      if (line.CharReady()) typed = static_cast<char>(line.ReceiveChar());
      line.CommClose();
      streams_left_open = streams.Restore();
    }
    EXPECT_EQ(typed, 'k');
    EXPECT_TRUE(streams_left_open);
    EXPECT_EQ(ReadSome(output.first.Get()), "A");  // nothing asked yet
  }
}

TEST(ModemLineDeviceTest, Door32SysSerialLineOnTheStandardStreams) {
  // A serial device the board opened once for reading and once for writing.
  testing::PtyPair pty;
  const Descriptor reading(open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY));
  const Descriptor writing(open(pty.SlavePath().c_str(), O_WRONLY | O_NOCTTY));
  ASSERT_TRUE(reading.Valid() && writing.Valid());
  const CallerInfo info = Door32Caller(0, false);
  bool streams_left_open = false;
  bool flags_kept = false;
  {
    StandardStreamsOn streams(reading.Get(), writing.Get());
    const int flags_before = fcntl(STDOUT_FILENO, F_GETFL);
    {
      ModemLine line(OpenDeviceLayer, DefaultClock());
      testing::RecordingScreen screen;
      line.CommOpen(info, screen);
      for (const char c : "Welcome"s) line.SendChar(static_cast<uint8_t>(c));
      line.CommClose();
    }  // the line is given back here
    flags_kept = fcntl(STDOUT_FILENO, F_GETFL) == flags_before;
    streams_left_open = streams.Restore();
  }
  EXPECT_TRUE(streams_left_open);
  EXPECT_TRUE(flags_kept) << "standard output not given back as found";
  EXPECT_EQ(pty.ReadFromDoor(7), "Welcome");
}

TEST(ModemLineDeviceTest, Door32SysDescriptorThatIsNotOpenEndsTheDoorNamingIt) {
  testing::ScratchDir dir(true);
  const CallerInfo info = Door32Caller(977, true);
  ModemLine line(OpenDeviceLayer, DefaultClock());
  testing::RecordingScreen screen;
  EXPECT_THROW(line.CommOpen(info, screen), DoorExit);
  EXPECT_NE(screen.Text().find("Cannot open the modem line descriptor 977 of DOOR32.SYS: Bad file descriptor.\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace ky
