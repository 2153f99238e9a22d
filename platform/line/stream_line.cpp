/*
 * Opens the caller's line: Open() reads KYDOOR_LINE's value and connects to a TCP or Unix-domain
 * socket when it names one, and every opener ends in TakeOverBoth(). TakeOver() records each
 * descriptor's flags and, on a terminal, its settings in a Found, then makes it non-blocking and
 * raw. Close(), also run by the destructor, puts the terminals back before releasing the line and
 * closing the door's own connection; a descriptor shared by both directions is taken over and
 * given back once.
 */
#include "platform/line/stream_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/line/line_address.h"
#include "platform/line/termios_settings.h"

namespace ky {
namespace {

// Reported as the speed when the input is no terminal or SpeedOfCode does not know its speed code.
constexpr uint32_t kSpeedOffTerminal = 19200;

// A connected socket, or nothing with errno-like text in `reason`.
Descriptor ConnectTcp(const std::string& host, const std::string& port, std::string& reason) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  if (const int error = getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses); error != 0) {
    reason = gai_strerror(error);
    return {};
  }
  Descriptor fd;
  // Remains the reason only when getaddrinfo returns an empty list; each failed address overwrites
  // it, so a failure reports the last address tried.
  reason = "no address";
  for (addrinfo* a = addresses; a != nullptr; a = a->ai_next) {
    // Addresses are tried in getaddrinfo's order; the first that connects ends the loop with fd
    // still holding it, and a failed one is reset before the next.
    fd.Reset(socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
    if (fd.Valid() && connect(fd.Get(), a->ai_addr, a->ai_addrlen) == 0) break;
    reason = std::strerror(errno);
    fd.Reset();
  }
  freeaddrinfo(addresses);
  return fd;
}

// A connection to the Unix-domain socket at `path`, or nothing with the
// reason in `reason`.
Descriptor ConnectUnix(const std::string& path, std::string& reason) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed sun_path must keep at least one byte after the path as its terminator, so a path
  // filling the whole array is refused.
  if (path.size() >= sizeof address.sun_path) {
    reason = std::strerror(ENAMETOOLONG);
    return {};
  }
  path.copy(address.sun_path, path.size());
  Descriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.Valid() && connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  reason = std::strerror(errno);
  return {};
}

}  // namespace

OpenResult StreamLine::Open(const char* line) {
  const std::string value = line != nullptr ? line : "";
  const std::string device = value.empty() ? "standard input and output" : "KYDOOR_LINE=" + value;
  auto fail = [&](std::string reason) { return OpenResult{nullptr, {device, std::move(reason), 2900}}; };

  const std::optional<LineAddress> address = ParseLineAddress(value);
  if (!address) return fail("not fd:N, tcp:HOST:PORT or unix:PATH");
  int in_fd = STDIN_FILENO;
  int out_fd = STDOUT_FILENO;
  Descriptor connection;  // the door's own connection to the board
  if (address->kind == LineAddress::Kind::kDescriptor) {
    // An inherited descriptor serves both directions and connection stays empty, so Close() resets
    // only a socket the door opened itself.
    in_fd = out_fd = address->descriptor;
  } else if (address->kind != LineAddress::Kind::kStandardStreams) {
    std::string reason;
    connection = address->kind == LineAddress::Kind::kTcp ? ConnectTcp(address->host, address->port, reason)
                                                          : ConnectUnix(address->path, reason);
    if (!connection.Valid()) return fail(reason);
    in_fd = out_fd = connection.Get();
  }

  return TakeOverBoth(in_fd, out_fd, std::move(connection), device);
}

OpenResult StreamLine::OpenDescriptor(int fd, const std::string& device) { return TakeOverBoth(fd, fd, {}, device); }

OpenResult StreamLine::OpenStandardStreams(const std::string& device) {
  return TakeOverBoth(STDIN_FILENO, STDOUT_FILENO, {}, device);
}

OpenResult StreamLine::TakeOverBoth(int in_fd, int out_fd, Descriptor connection, const std::string& device) {
  auto fail = [&](std::error_code error) { return OpenResult{nullptr, {device, error.message(), 2900}}; };
  Found in;
  if (const std::error_code error = TakeOver(in_fd, in)) return fail(error);
  // Copying in makes out identical when both directions share one descriptor, so that descriptor
  // is given back once.
  Found out = in;
  if (out_fd != in_fd) {
    if (const std::error_code error = TakeOver(out_fd, out)) {
      // The input is undone in reverse order of TakeOver, terminal then flags, so a failure leaves
      // both descriptors as found.
      GiveBack(in);
      PutFlagsBack(in.fd, in.flags);
      return fail(error);
    }
  }
  return OpenResult{std::unique_ptr<LineStream>(new StreamLine(in, out, std::move(connection))), {device, {}, 0}};
}

std::error_code StreamLine::TakeOver(int fd, Found& found) {
  found.fd = fd;
  if (const std::error_code error = TakeNonBlocking(fd, found.flags)) return error;
  termios terminal{};
  // A socket or pipe: success with terminal left empty, so GiveBack and ReadSettings skip it.
  if (tcgetattr(fd, &terminal) != 0) return {};  // not a terminal: nothing more to set
  found.terminal = terminal;
  const termios raw = RawLine(terminal);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    // errno is captured first because PutFlagsBack may change it.
    const std::error_code error(errno, std::generic_category());
    PutFlagsBack(fd, found.flags);
    return error;
  }
  return {};
}

void StreamLine::GiveBack(const Found& found) {
  // Nothing is left to act on a refusal at the end: the terminal goes back as far as it lets us.
  if (found.terminal) (void)tcsetattr(found.fd, TCSANOW, &*found.terminal);
}

StreamLine::StreamLine(const Found& in, const Found& out, Descriptor connection)
    : DescriptorStream(in.fd, out.fd, in.flags, out.flags), in_(in), out_(out), connection_(std::move(connection)) {}

StreamLine::~StreamLine() { Close(); }

LineSettings StreamLine::ReadSettings() const {
  // Only the speed comes from the terminal, taken as the output speed of the settings found at
  // open.
  LineSettings settings{kSpeedOffTerminal, 0, 8, 1};
  if (in_.terminal) {
    if (const uint32_t speed = SpeedOfCode(cfgetospeed(&*in_.terminal)); speed != 0) settings.speed = speed;
  }
  return settings;
}

std::error_code StreamLine::EnableSoftwareFlow() {
  if (IsReleased() || !in_.terminal) return {};
  termios flow{};
  // Current settings are read afresh so the raw mode stays; Close() restores the settings found,
  // which drops this flow control again.
  if (tcgetattr(in_.fd, &flow) != 0) return {errno, std::generic_category()};
  flow.c_iflag |= IXON | IXOFF;
  if (tcsetattr(in_.fd, TCSANOW, &flow) != 0) return {errno, std::generic_category()};
  return {};
}

void StreamLine::Close() {
  if (IsReleased()) return;
  // IsReleased() makes a second Close(), as from the destructor, do nothing.
  if (out_.fd != in_.fd) GiveBack(out_);
  GiveBack(in_);
  ReleaseLine();
  connection_.Reset();
}

}  // namespace ky
