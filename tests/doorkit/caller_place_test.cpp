#include "doorkit/caller_place.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes/descriptor_pair.h"
#include "fakes/pty_pair.h"

namespace ky {
namespace {

using Kind = CallerPlace::Kind;

// The caller record as the start-up leaves it for each drop file.
CallerInfo ComCaller(uint16_t com_port, bool use_fossil = false) {
  CallerInfo caller;
  caller.LocalMode = false;
  caller.ComPort = com_port;
  caller.UseFossil = use_fossil;
  return caller;
}

CallerInfo LocalCaller(bool use_fossil) {
  CallerInfo caller;
  caller.UseFossil = use_fossil;
  return caller;
}

// DOOR32.SYS of line type 0 (local), 1 (serial) or 2 (telnet).
CallerInfo Door32Caller(int line_type, std::optional<int> handle, bool use_fossil = false) {
  CallerInfo caller;
  caller.Door32File = true;
  caller.LocalMode = line_type == 0;
  caller.TelnetLine = line_type == 2;
  caller.LineDescriptor = handle;
  caller.UseFossil = use_fossil;
  return caller;
}

TEST(DecideCallerPlace, FromTheCommandLineAndTheDropFileTogether) {
  struct Case {
    const char* what;
    CallerInfo caller;
    const char* kydoor_line;
    bool handle_carries_line;
    Kind kind;
    std::string name;
    int descriptor;
    bool serial_device;
    bool streams_taken;
  } cases[] = {
      {"DOOR.SYS COM2", ComCaller(1), "", false, Kind::kComPort, "COM2", -1, false, false},
      {"COM2 with /F", ComCaller(1, true), "", false, Kind::kStandardStreams, "standard streams", -1, false, true},
      {"/F and fd:3", ComCaller(1, true), "fd:3", false, Kind::kLineAddress, "fd:3", -1, false, false},
      {"/F and tcp", ComCaller(0, true), "tcp:127.0.0.1:2323", false, Kind::kLineAddress, "tcp:127.0.0.1:2323", -1,
       false, false},
      {"/F and a value that names no line", ComCaller(0, true), "nonsense", false, Kind::kLineAddress, "nonsense", -1,
       false, false},
      {"local drop file", LocalCaller(false), "", false, Kind::kLocal, "local", -1, false, false},
      {"local drop file with /F on the streams", LocalCaller(true), "", false, Kind::kLocal, "local", -1, false, true},
      {"local drop file with /F elsewhere", LocalCaller(true), "fd:3", false, Kind::kLocal, "local", -1, false, false},
      {"telnet line, a socket", Door32Caller(2, 5), "", true, Kind::kDescriptor, "descriptor 5 of DOOR32.SYS", 5,
       false, false},
      {"telnet line, handle -1", Door32Caller(2, -1), "", false, Kind::kStandardStreams, "standard streams", -1, false,
       true},
      {"telnet line, handle 1", Door32Caller(2, 1), "fd:7", false, Kind::kStandardStreams, "standard streams", -1,
       false, true},
      {"telnet line wins over /F", Door32Caller(2, 5, true), "fd:7", true, Kind::kDescriptor,
       "descriptor 5 of DOOR32.SYS", 5, false, false},
      {"serial device", Door32Caller(1, 4), "", true, Kind::kDescriptor, "descriptor 4 of DOOR32.SYS", 4, true, false},
      {"serial device on the streams", Door32Caller(1, 0), "", false, Kind::kStandardStreams, "standard streams", -1,
       true, true},
      {"local line type", Door32Caller(0, 9), "", true, Kind::kLocal, "local", -1, false, false},
      {"local line type, /F, a socket", Door32Caller(0, 9, true), "", true, Kind::kDescriptor,
       "descriptor 9 of DOOR32.SYS", 9, false, false},
      {"local line type, /F, no line on the handle", Door32Caller(0, 9, true), "", false, Kind::kStandardStreams,
       "standard streams", -1, false, true},
      {"local line type, /F, handle -1", Door32Caller(0, -1, true), "", false, Kind::kStandardStreams,
       "standard streams", -1, false, true},
      {"local line type, /F, handle 2", Door32Caller(0, 2, true), "", true, Kind::kStandardStreams,
       "standard streams", -1, false, true},
      {"local line type, /F, no handle, fd:3", Door32Caller(0, std::nullopt, true), "fd:3", false,
       Kind::kLineAddress, "fd:3", -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CallerPlace place = DecideCallerPlace(c.caller, c.kydoor_line, c.handle_carries_line);
    EXPECT_EQ(place.kind, c.kind);
    EXPECT_EQ(place.name, c.name);
    EXPECT_EQ(place.descriptor, c.descriptor);
    EXPECT_EQ(place.serial_device, c.serial_device);
    EXPECT_EQ(place.standard_streams_taken, c.streams_taken);
    EXPECT_EQ(place.address, c.kind == Kind::kLineAddress ? c.kydoor_line : "");
  }
}

TEST(CarriesLine, SocketsAndTerminalsOnly) {
  const testing::DescriptorPair sockets = testing::MakeSocketPair();
  const testing::DescriptorPair pipe = testing::MakePipe();
  testing::PtyPair pty;
  EXPECT_TRUE(CarriesLine(sockets.first.Get()));
  EXPECT_TRUE(CarriesLine(pty.Slave()));
  EXPECT_FALSE(CarriesLine(pipe.first.Get()));
  EXPECT_FALSE(CarriesLine(pipe.second.Get()));
  EXPECT_FALSE(CarriesLine(-1));  // not open
}

TEST(PlaceCaller, LocalModeFollowsThePlace) {
  unsetenv("KYDOOR_LINE");
  const testing::DescriptorPair sockets = testing::MakeSocketPair();
  CallerInfo handed_over = Door32Caller(0, sockets.first.Get(), true);
  PlaceCaller(handed_over);
  EXPECT_EQ(handed_over.Place.kind, Kind::kDescriptor);
  EXPECT_EQ(handed_over.Place.descriptor, sockets.first.Get());
  EXPECT_FALSE(handed_over.LocalMode);

  CallerInfo local = Door32Caller(0, sockets.first.Get());
  PlaceCaller(local);
  EXPECT_EQ(local.Place.kind, Kind::kLocal);
  EXPECT_TRUE(local.LocalMode);

  setenv("KYDOOR_LINE", "tcp:localhost:23", 1);
  CallerInfo elsewhere = ComCaller(0, true);
  PlaceCaller(elsewhere);
  unsetenv("KYDOOR_LINE");
  EXPECT_EQ(elsewhere.Place.kind, Kind::kLineAddress);
  EXPECT_EQ(elsewhere.Place.address, "tcp:localhost:23");
}

}  // namespace
}  // namespace ky
