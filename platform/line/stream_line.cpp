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
  reason = "no address";
  for (addrinfo* a = addresses; a != nullptr; a = a->ai_next) {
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
  auto fail = [&](int err) { return OpenResult{nullptr, {device, std::strerror(err), 2900}}; };
  const std::optional<Found> in = TakeOver(in_fd);
  if (!in) return fail(errno);
  std::optional<Found> out = in;
  if (out_fd != in_fd) {
    out = TakeOver(out_fd);
    if (!out) {
      const int err = errno;
      GiveBack(*in);
      return fail(err);
    }
  }
  return OpenResult{std::unique_ptr<Port>(new StreamLine(*in, *out, std::move(connection))), {}};
}

// Notes the descriptor's state, then makes it non-blocking and, on a
// terminal, raw. Nothing (errno set) when the descriptor is not open.
std::optional<StreamLine::Found> StreamLine::TakeOver(int fd) {
  Found found;
  found.fd = fd;
  found.flags = fcntl(fd, F_GETFL);
  if (found.flags < 0) return std::nullopt;
  termios terminal{};
  if (tcgetattr(fd, &terminal) == 0) {
    found.terminal = terminal;
    const termios raw = RawLine(terminal);
    tcsetattr(fd, TCSANOW, &raw);
  }
  fcntl(fd, F_SETFL, found.flags | O_NONBLOCK);
  return found;
}

void StreamLine::GiveBack(const Found& found) {
  if (found.terminal) tcsetattr(found.fd, TCSANOW, &*found.terminal);
  fcntl(found.fd, F_SETFL, found.flags);
}

StreamLine::StreamLine(Found in, Found out, Descriptor connection)
    : DescriptorLine(in.fd, out.fd), in_(in), out_(out), connection_(std::move(connection)) {}

StreamLine::~StreamLine() { Close(); }

LineSettings StreamLine::ReadSettings() {
  LineSettings settings{kSpeedOffTerminal, 0, 8, 1};
  if (in_.terminal) {
    if (const uint32_t speed = SpeedOfCode(cfgetospeed(&*in_.terminal)); speed != 0) settings.speed = speed;
  }
  return settings;
}

void StreamLine::EnableSoftwareFlow(size_t, size_t) {
  if (IsReleased() || !in_.terminal) return;
  termios flow{};
  if (tcgetattr(in_.fd, &flow) != 0) return;
  flow.c_iflag |= IXON | IXOFF;
  tcsetattr(in_.fd, TCSANOW, &flow);
}

void StreamLine::Close() {
  if (IsReleased()) return;
  ReleaseLine();
  if (out_.fd != in_.fd) GiveBack(out_);
  GiveBack(in_);
  connection_.Reset();
}

}  // namespace ky
