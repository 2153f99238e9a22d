#include "platform/line/serial_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/line/termios_settings.h"

namespace ky {

std::string SerialPort::DevicePath(uint16_t com_port) {
  const std::string variable = "KYDOOR_COM" + std::to_string(com_port + 1);
  if (const char* path = std::getenv(variable.c_str()); path != nullptr && *path != '\0') return path;
  return "/dev/ttyS" + std::to_string(com_port);
}

OpenResult SerialPort::Open(uint16_t com_port) {
  const std::string path = DevicePath(com_port);
  const std::string device = "COM" + std::to_string(com_port + 1) + " (" + path + ")";
  Descriptor fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return OpenResult{nullptr, {device, std::strerror(errno), 2900}};
  return OpenDescriptor(std::move(fd), device);
}

OpenResult SerialPort::OpenDescriptor(Descriptor fd, const std::string& device) {
  const int line = fd.Get();
  return OpenOn(std::move(fd), line, line, device);
}

OpenResult SerialPort::OpenStandardStreams(const std::string& device) {
  return OpenOn(Descriptor(), STDIN_FILENO, STDOUT_FILENO, device);
}

OpenResult SerialPort::OpenOn(Descriptor owned, int in_fd, int out_fd, const std::string& device) {
  auto fail = [&](std::string reason) { return OpenResult{nullptr, {device, std::move(reason), 2900}}; };
  Found found{};
  found.in_flags = fcntl(in_fd, F_GETFL);
  found.out_flags = out_fd == in_fd ? found.in_flags : fcntl(out_fd, F_GETFL);
  if (found.in_flags < 0 || found.out_flags < 0) return fail(std::strerror(errno));
  if (tcgetattr(in_fd, &found.settings) != 0) return fail(errno == ENOTTY ? "not a serial device" : std::strerror(errno));
  termios raw = RawLine(found.settings);
  if (tcsetattr(in_fd, TCSANOW, &raw) != 0) return fail(std::strerror(errno));
  fcntl(in_fd, F_SETFL, found.in_flags | O_NONBLOCK);
  if (out_fd != in_fd) fcntl(out_fd, F_SETFL, found.out_flags | O_NONBLOCK);
  int modem_lines = 0;
  const bool has_modem_lines = ioctl(in_fd, TIOCMGET, &modem_lines) == 0;
  const bool carrier_from_dcd = has_modem_lines && (found.settings.c_cflag & CLOCAL) == 0;
  return OpenResult{
      std::unique_ptr<Port>(new SerialPort(std::move(owned), in_fd, out_fd, found, carrier_from_dcd)), {}};
}

SerialPort::SerialPort(Descriptor owned, int in_fd, int out_fd, const Found& found, bool carrier_from_dcd)
    : DescriptorLine(in_fd, out_fd),
      owned_(std::move(owned)),
      in_flags_(found.in_flags),
      out_flags_(found.out_flags),
      found_(found.settings),
      current_(RawLine(found.settings)),
      carrier_from_dcd_(carrier_from_dcd) {}

SerialPort::~SerialPort() { Close(); }

LineSettings SerialPort::ReadSettings() { return SettingsOf(found_); }

void SerialPort::SetModemLines(bool dtr, bool rts) {
  if (IsReleased()) return;
  int raise = 0;
  int drop = 0;
  (dtr ? raise : drop) |= TIOCM_DTR;
  (rts ? raise : drop) |= TIOCM_RTS;
  // A device without modem lines (a pseudo-terminal) refuses both; nothing to do there.
  if (raise != 0) ioctl(InDescriptor(), TIOCMBIS, &raise);
  if (drop != 0) ioctl(InDescriptor(), TIOCMBIC, &drop);
}

// The kernel's receive buffer and the receive buffer here hold the other
// side back once both fill; the levels of the kit are not programmable.
void SerialPort::EnableHardwareFlow(size_t, size_t) { SetFlag(&termios::c_cflag, CRTSCTS); }

void SerialPort::EnableSoftwareFlow(size_t, size_t) { SetFlag(&termios::c_iflag, IXON | IXOFF); }

void SerialPort::SetFlag(tcflag_t termios::*field, tcflag_t bits) {
  if (IsReleased()) return;
  current_.*field |= bits;
  tcsetattr(InDescriptor(), TCSANOW, &current_);
}

void SerialPort::FlushReceive() {
  DescriptorLine::FlushReceive();
  if (!IsReleased()) tcflush(InDescriptor(), TCIFLUSH);
}

void SerialPort::FlushTransmit() {
  DescriptorLine::FlushTransmit();
  if (!IsReleased()) tcflush(InDescriptor(), TCOFLUSH);
}

bool SerialPort::DeviceCarrier() {
  if (!carrier_from_dcd_) return true;
  int modem_lines = 0;
  return ioctl(InDescriptor(), TIOCMGET, &modem_lines) == 0 && (modem_lines & TIOCM_CAR) != 0;
}

void SerialPort::Close() {
  if (IsReleased()) return;
  ReleaseLine();
  const termios back = GivenBack(found_);
  tcsetattr(InDescriptor(), TCSANOW, &back);
  fcntl(InDescriptor(), F_SETFL, in_flags_);
  if (OutDescriptor() != InDescriptor()) fcntl(OutDescriptor(), F_SETFL, out_flags_);
  owned_.Reset();
}

}  // namespace ky
