#include "platform/line/serial_port.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fakes/pty_pair.h"
#include "platform/line/exit_step.h"

namespace ky {
namespace {

using testing::PtyPair;

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The board left 2400 E72 on the line; a pseudo-terminal keeps the speed
    // and the stop bits, the kernel forces 8 bits without parity on it.
    termios board = pty_.SlaveSettings();
    board.c_cflag = (board.c_cflag & ~(CSIZE | PARODD)) | CS7 | PARENB | CSTOPB | HUPCL;
    cfsetispeed(&board, B2400);
    cfsetospeed(&board, B2400);
    pty_.SetSlaveSettings(board);
    found_ = pty_.SlaveSettings();
    setenv("KYDOOR_COM1", pty_.SlavePath().c_str(), 1);
  }
  void TearDown() override { unsetenv("KYDOOR_COM1"); }

  std::unique_ptr<LineStream> OpenCom1() {
    OpenResult opened = SerialPort::Open(0);
    EXPECT_NE(opened.line, nullptr) << opened.failure.reason;
    EXPECT_EQ(opened.failure.device, "COM1 (" + pty_.SlavePath() + ")");
    return std::move(opened.line);
  }

  PtyPair pty_;
  termios found_{};
};

void ExpectGivenBack(const termios& now, const termios& found) {
  EXPECT_EQ(now.c_iflag, found.c_iflag);
  EXPECT_EQ(now.c_oflag, found.c_oflag);
  EXPECT_EQ(now.c_lflag, found.c_lflag);
  EXPECT_EQ(now.c_cflag, found.c_cflag & ~static_cast<tcflag_t>(HUPCL));  // DTR stays up at the last close
  EXPECT_EQ(cfgetospeed(&now), cfgetospeed(&found));
  for (int i = 0; i < NCCS; ++i) EXPECT_EQ(now.c_cc[i], found.c_cc[i]) << i;
}

TEST(SerialPortPathTest, ComPortNamesTheDeviceUnlessTheEnvironmentDoes) {
  unsetenv("KYDOOR_COM3");
  EXPECT_EQ(SerialPort::DevicePath(2), "/dev/ttyS2");
  setenv("KYDOOR_COM3", "/dev/ttyUSB0", 1);
  EXPECT_EQ(SerialPort::DevicePath(2), "/dev/ttyUSB0");
  unsetenv("KYDOOR_COM3");
}

TEST_F(SerialPortTest, OpenKeepsTheBoardsSettingsAndMakesTheLineRaw) {
  auto port = OpenCom1();
  ASSERT_NE(port, nullptr);
  const LineSettings settings = port->ReadSettings();
  EXPECT_EQ(settings.speed, 2400u);
  EXPECT_EQ(settings.parity, 0);
  EXPECT_EQ(settings.data_bits, 8);
  EXPECT_EQ(settings.stop_bits, 2);
  // A pseudo-terminal reports the board's speed but has no line that keeps to it.
  EXPECT_FALSE(port->HasLineSpeed());

  const termios now = pty_.SlaveSettings();
  EXPECT_EQ(cfgetospeed(&now), B2400);
  EXPECT_EQ(now.c_cflag & (CSIZE | PARENB | CSTOPB), CS8 | CSTOPB);
  EXPECT_EQ(now.c_cflag & HUPCL, 0u);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(now.c_oflag & OPOST, 0u);
}

TEST_F(SerialPortTest, FlowControlIsSwitchedOnWhenAsked) {
  auto port = OpenCom1();
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(pty_.SlaveSettings().c_iflag & (IXON | IXOFF), 0u);
  EXPECT_FALSE(port->EnableHardwareFlow());
  EXPECT_FALSE(port->EnableSoftwareFlow());
  // A pseudo-terminal has no modem lines: nothing to raise, nothing fails.
  EXPECT_FALSE(port->SetModemLines(true, true));
  const termios now = pty_.SlaveSettings();
  EXPECT_EQ(now.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
}

TEST_F(SerialPortTest, AllByteValuesPassBothWaysUnchanged) {
  auto port = OpenCom1();
  ASSERT_NE(port, nullptr);
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));

  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(all.data()), all.size());
  EXPECT_EQ(port->Write(bytes).count, all.size());
  EXPECT_EQ(pty_.ReadFromDoor(all.size()), all);

  ASSERT_EQ(write(pty_.Master(), all.data(), all.size()), 256);
  std::string got;
  for (int waits = 0; waits < 100 && got.size() < all.size(); ++waits) {
    EXPECT_FALSE(port->Wait(20, kWaitForInput));
    uint8_t piece[512];
    const LineIo io = port->Read(piece);
    EXPECT_FALSE(io.error);
    got.append(piece, piece + io.count);
  }
  EXPECT_EQ(got, all);
  EXPECT_TRUE(port->Carrier());
}

TEST_F(SerialPortTest, HangUpOfTheOtherSideIsCarrierLoss) {
  auto port = OpenCom1();
  ASSERT_NE(port, nullptr);
  uint8_t piece[16];
  EXPECT_EQ(port->Read(piece).count, 0u);
  EXPECT_TRUE(port->Carrier());
  pty_.CloseMaster();
  EXPECT_TRUE(port->Read(piece).error);
  EXPECT_FALSE(port->Carrier());
}

TEST_F(SerialPortTest, CloseGivesTheSettingsBackAsFound) {
  auto port = OpenCom1();
  ASSERT_NE(port, nullptr);
  EXPECT_FALSE(port->EnableHardwareFlow());
  EXPECT_FALSE(port->EnableSoftwareFlow());
  port->Close();
  ExpectGivenBack(pty_.SlaveSettings(), found_);
  EXPECT_FALSE(port->Carrier());
  port->Close();  // a second close changes nothing
}

TEST_F(SerialPortTest, ExitStepGivesBackEveryOpenPort) {
  auto port = OpenCom1();
  ASSERT_NE(port, nullptr);
  CloseOpenLines();
  ExpectGivenBack(pty_.SlaveSettings(), found_);
  EXPECT_FALSE(port->Carrier());
}

TEST(SerialPortOpenTest, DeviceThatCannotBeOpenedIsNamedWithTheReason) {
  struct Case {
    const char* path;
    const char* reason;
  } cases[] = {
      {"/nonexistent/ttyS9", "No such file or directory"},
      {"/dev/null", "not a serial device"},
  };
  for (const Case& c : cases) {
    setenv("KYDOOR_COM2", c.path, 1);
    OpenResult opened = SerialPort::Open(1);
    EXPECT_EQ(opened.line, nullptr);
    EXPECT_EQ(opened.failure.device, std::string("COM2 (") + c.path + ")");
    EXPECT_EQ(opened.failure.reason, c.reason);
    EXPECT_EQ(opened.failure.status, 2900);
  }
  unsetenv("KYDOOR_COM2");
}

}  // namespace
}  // namespace ky
