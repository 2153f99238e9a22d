// 1 MiB sent through each line layer as the door sends a listing (a line
// of 78 characters, then its line end, each one bulk send), with the
// caller's side reading as fast as it can: throughput and write() calls per
// KiB, against plain blocking write()s of 4 KiB on the same kind of
// descriptor.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "doorkit/modem_line.h"
#include "fakes/descriptor_pair.h"
#include "fakes/pty_pair.h"
#include "platform/clock/clock.h"
#include "platform/line/descriptor_stream.h"
#include "platform/line/serial_port.h"
#include "platform/line/stream_line.h"

namespace {

constexpr size_t kBytes = 1 << 20;

class NullScreen final : public ky::LocalScreen {
 public:
  void Write(std::string_view) override {}
};

struct Figures {
  double seconds = 0;
  size_t received = 0;
  uint64_t write_calls = 0;
};

// Reads `kBytes` from `fd` (the caller's side) on its own thread.
std::thread Drain(int fd, size_t& received) {
  return std::thread([fd, &received] {
    std::vector<char> buffer(65536);
    while (received < kBytes) {
      const ssize_t n = read(fd, buffer.data(), buffer.size());
      if (n <= 0) break;
      received += static_cast<size_t>(n);
    }
  });
}

Figures ThroughTheDoor(const ky::PortOpener& opener, bool use_fossil, int caller_fd) {
  Figures figures;
  ky::ModemLine line(opener, ky::DefaultClock());
  ky::CallerInfo caller;
  caller.LocalMode = false;
  caller.UseFossil = use_fossil;
  NullScreen screen;
  line.CommOpen(caller, screen);
  std::thread reader = Drain(caller_fd, figures.received);
  const auto start = std::chrono::steady_clock::now();
  const std::string row(78, '*');
  for (size_t sent = 0; sent < kBytes; sent += row.size() + 2) {
    line.Send(row);
    line.Send("\r\n");
  }
  line.CommClose();
  reader.join();
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.write_calls = dynamic_cast<ky::DescriptorStream&>(*line.PortHandle()).WriteCalls();
  return figures;
}

Figures PlainWrites(int door_fd, int caller_fd) {
  Figures figures;
  std::vector<char> block(4096, 'x');
  std::thread reader = Drain(caller_fd, figures.received);
  const auto start = std::chrono::steady_clock::now();
  for (size_t sent = 0; sent < kBytes; sent += block.size()) {
    if (write(door_fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) break;
    ++figures.write_calls;
  }
  reader.join();
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return figures;
}

std::string Report(const char* layer, const Figures& door, const Figures& plain) {
  const double mib = static_cast<double>(kBytes) / (1 << 20);
  char text[512];
  std::snprintf(text, sizeof text,
                "%-22s %7.1f MiB/s, %5.2f write()/KiB (%zu bytes arrived) | plain 4 KiB write(): %7.1f MiB/s, "
                "%5.2f write()/KiB | ratio %.2f\n",
                layer, mib / door.seconds, door.write_calls / 1024.0, door.received, mib / plain.seconds,
                plain.write_calls / 1024.0, plain.seconds / door.seconds);
  return text;
}

}  // namespace

int main() {
  std::string report;

  {  // UART layer on a pseudo-terminal
    ky::testing::PtyPair pty;
    setenv("KYDOOR_COM1", pty.SlavePath().c_str(), 1);
    const Figures door =
        ThroughTheDoor([](const ky::CallerInfo&) { return ky::SerialPort::Open(0); }, false, pty.Master());
    const Figures plain = PlainWrites(pty.Slave(), pty.Master());
    report += Report("UART, pseudo-terminal", door, plain);
  }
  {  // FOSSIL layer on an inherited socket
    const ky::testing::DescriptorPair fds = ky::testing::MakeSocketPair();
    if (!fds.first.Valid()) return 1;
    const std::string address = "fd:" + std::to_string(fds.first.Get());
    const Figures door = ThroughTheDoor([&](const ky::CallerInfo&) { return ky::StreamLine::Open(address.c_str()); },
                                        true, fds.second.Get());
    const Figures plain = PlainWrites(fds.first.Get(), fds.second.Get());
    report += Report("FOSSIL, socket", door, plain);
  }
  {  // FOSSIL layer on the standard streams, two pipes
    const ky::testing::DescriptorPair to_caller = ky::testing::MakePipe();
    const ky::testing::DescriptorPair from_caller = ky::testing::MakePipe();
    if (!to_caller.first.Valid() || !from_caller.first.Valid()) return 1;
    std::fflush(stdout);
    const ky::Descriptor saved_in(dup(STDIN_FILENO));
    const ky::Descriptor saved_out(dup(STDOUT_FILENO));
    dup2(from_caller.first.Get(), STDIN_FILENO);
    dup2(to_caller.second.Get(), STDOUT_FILENO);
    const Figures door = ThroughTheDoor([](const ky::CallerInfo&) { return ky::StreamLine::Open(nullptr); }, true,
                                        to_caller.first.Get());
    dup2(saved_in.Get(), STDIN_FILENO);
    dup2(saved_out.Get(), STDOUT_FILENO);
    const Figures plain = PlainWrites(to_caller.second.Get(), to_caller.first.Get());
    report += Report("FOSSIL, pipe", door, plain);
  }
  std::fputs(report.c_str(), stdout);
  return 0;
}
