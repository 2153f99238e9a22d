#include "platform/line/termios_settings.h"

namespace ky {

uint32_t SpeedOfCode(speed_t code) {
  struct Speed {
    speed_t code;
    uint32_t bps;
  };
  static constexpr Speed kSpeeds[] = {
      {B50, 50},         {B75, 75},         {B110, 110},         {B134, 134},         {B150, 150},
      {B200, 200},       {B300, 300},       {B600, 600},         {B1200, 1200},       {B1800, 1800},
      {B2400, 2400},     {B4800, 4800},     {B9600, 9600},       {B19200, 19200},     {B38400, 38400},
      {B57600, 57600},   {B115200, 115200}, {B230400, 230400},   {B460800, 460800},   {B500000, 500000},
      {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
      {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000}, {B3500000, 3500000}, {B4000000, 4000000},
  };
  for (const Speed& speed : kSpeeds) {
    if (speed.code == code) return speed.bps;
  }
  return 0;
}

LineSettings SettingsOf(const termios& found) {
  LineSettings settings;
  settings.speed = SpeedOfCode(cfgetospeed(&found));
  const tcflag_t c = found.c_cflag;
  if (c & PARENB) {
    if (c & CMSPAR) {
      settings.parity = (c & PARODD) ? 3 : 4;  // mark : space
    } else {
      settings.parity = (c & PARODD) ? 1 : 2;  // odd : even
    }
  }
  switch (c & CSIZE) {
    case CS5: settings.data_bits = 5; break;
    case CS6: settings.data_bits = 6; break;
    case CS7: settings.data_bits = 7; break;
    default: settings.data_bits = 8; break;
  }
  settings.stop_bits = (c & CSTOPB) ? 2 : 1;
  return settings;
}

termios RawLine(const termios& found) {
  termios raw = found;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK |
                   IUCLC | IMAXBEL);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(HUPCL | CRTSCTS);
  raw.c_cflag |= CREAD;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

termios GivenBack(const termios& found) {
  termios back = found;
  back.c_cflag &= ~HUPCL;
  return back;
}

}  // namespace ky
