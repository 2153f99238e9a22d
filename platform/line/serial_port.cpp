#include "platform/line/serial_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/line/termios_settings.h"

namespace ky {
namespace {

std::error_code Result(int returned) {
  return returned == 0 ? std::error_code() : std::error_code(errno, std::generic_category());
}

}  // namespace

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
  if (const std::error_code error = TakeNonBlocking(in_fd, found.in_flags)) return fail(error.message());
  found.out_flags = found.in_flags;
  if (out_fd != in_fd) {
    if (const std::error_code error = TakeNonBlocking(out_fd, found.out_flags)) {
      PutFlagsBack(in_fd, found.in_flags);
      return fail(error.message());
    }
  }
  auto refused = [&](std::string reason) {
    PutFlagsBack(in_fd, found.in_flags);
    if (out_fd != in_fd) PutFlagsBack(out_fd, found.out_flags);
    return fail(std::move(reason));
  };
  if (tcgetattr(in_fd, &found.settings) != 0) {
    return refused(errno == ENOTTY ? "not a serial device" : std::strerror(errno));
  }
  const termios raw = RawLine(found.settings);
  if (tcsetattr(in_fd, TCSANOW, &raw) != 0) return refused(std::strerror(errno));
  int modem_lines = 0;
  found.has_modem_lines = ioctl(in_fd, TIOCMGET, &modem_lines) == 0;
  return OpenResult{std::unique_ptr<LineStream>(new SerialPort(std::move(owned), in_fd, out_fd, found)), {device, {}, 0}};
}

SerialPort::SerialPort(Descriptor owned, int in_fd, int out_fd, const Found& found)
    : DescriptorStream(in_fd, out_fd, found.in_flags, found.out_flags),
      owned_(std::move(owned)),
      found_(found.settings),
      current_(RawLine(found.settings)),
      has_modem_lines_(found.has_modem_lines) {}

SerialPort::~SerialPort() { Close(); }

LineSettings SerialPort::ReadSettings() const { return SettingsOf(found_); }

std::error_code SerialPort::SetModemLines(bool dtr, bool rts) {
  if (IsReleased() || !has_modem_lines_) return {};
  int raise = 0;
  int drop = 0;
  (dtr ? raise : drop) |= TIOCM_DTR;
  (rts ? raise : drop) |= TIOCM_RTS;
  std::error_code error;
  if (raise != 0) error = Result(ioctl(InDescriptor(), TIOCMBIS, &raise));
  if (!error && drop != 0) error = Result(ioctl(InDescriptor(), TIOCMBIC, &drop));
  return error;
}

std::error_code SerialPort::SetFlag(tcflag_t termios::*field, tcflag_t bits) {
  if (IsReleased()) return {};
  current_.*field |= bits;
  return Result(tcsetattr(InDescriptor(), TCSANOW, &current_));
}

std::error_code SerialPort::Discard(int queue) {
  if (IsReleased()) return {};
  return Result(tcflush(InDescriptor(), queue));
}

bool SerialPort::DeviceCarrier() const {
  if (!has_modem_lines_ || (found_.c_cflag & CLOCAL) != 0) return true;
  int modem_lines = 0;
  return ioctl(InDescriptor(), TIOCMGET, &modem_lines) == 0 && (modem_lines & TIOCM_CAR) != 0;
}

void SerialPort::Close() {
  if (IsReleased()) return;
  const termios back = GivenBack(found_);
  // Nothing is left to act on a refusal at the end: the device goes back as far as it lets us.
  (void)tcsetattr(InDescriptor(), TCSANOW, &back);
  ReleaseLine();
  owned_.Reset();
}

}  // namespace ky
