#include "platform/line/termios_settings.h"

#include <gtest/gtest.h>

namespace ky {
namespace {

termios Line(speed_t speed, tcflag_t cflag) {
  termios t{};
  t.c_cflag = cflag;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  return t;
}

TEST(TermiosSettingsTest, ReadsSpeedParityDataAndStopBits) {
  struct Case {
    termios line;
    LineSettings expected;
  } cases[] = {
      {Line(B2400, CS7 | PARENB), {2400, 2, 7, 1}},
      {Line(B19200, CS8), {19200, 0, 8, 1}},
      {Line(B300, CS7 | PARENB | PARODD | CSTOPB), {300, 1, 7, 2}},
      {Line(B115200, CS8 | PARENB | PARODD | CMSPAR), {115200, 3, 8, 1}},
      {Line(B9600, CS5 | PARENB | CMSPAR), {9600, 4, 5, 1}},
      {Line(B38400, CS6), {38400, 0, 6, 1}},
      {Line(B0, CS8), {0, 0, 8, 1}},
  };
  for (const Case& c : cases) {
    const LineSettings got = SettingsOf(c.line);
    EXPECT_EQ(got.speed, c.expected.speed);
    EXPECT_EQ(got.parity, c.expected.parity);
    EXPECT_EQ(got.data_bits, c.expected.data_bits);
    EXPECT_EQ(got.stop_bits, c.expected.stop_bits);
  }
}

TEST(TermiosSettingsTest, RawLineKeepsTheBoardsSettingsAndDropsTranslation) {
  termios found = Line(B2400, CS7 | PARENB | CSTOPB | HUPCL | CLOCAL | CRTSCTS);
  found.c_iflag = ICRNL | IXON | ISTRIP | INPCK | BRKINT;
  found.c_oflag = OPOST | ONLCR;
  found.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  const termios raw = RawLine(found);
  EXPECT_EQ(cfgetospeed(&raw), B2400);
  EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB | CLOCAL), CS7 | PARENB | CSTOPB | CLOCAL);
  EXPECT_EQ(raw.c_cflag & (HUPCL | CRTSCTS), 0u);
  EXPECT_NE(raw.c_cflag & CREAD, 0u);
  EXPECT_EQ(raw.c_iflag, 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
}

TEST(TermiosSettingsTest, GivenBackIsAsFoundWithoutHupcl) {
  termios found = Line(B2400, CS7 | PARENB | HUPCL);
  found.c_lflag = ICANON | ECHO;
  const termios back = GivenBack(found);
  EXPECT_EQ(back.c_cflag, found.c_cflag & ~static_cast<tcflag_t>(HUPCL));
  EXPECT_EQ(back.c_lflag, found.c_lflag);
  EXPECT_EQ(cfgetospeed(&back), B2400);
}

}  // namespace
}  // namespace ky
