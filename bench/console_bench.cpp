// The local console's throughput on typical door output: coloured menus,
// screens drawn with cursor positioning, and scrolling lists.
// - interpreter: MB/s of ANSI bytes onto the screen model, against its own
//   parser alone (events into nothing);
// - renderer: MB/s with a Refresh after every write of the door (at most
//   255 bytes, as the door's output operations hand them over) onto a
//   pseudo-terminal, with the bytes and write system calls per frame, against
//   passing the same bytes straight to the terminal.
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/console/ansi_interpreter.h"
#include "platform/console/terminal_renderer.h"
#include "platform/files/descriptor.h"

namespace {

constexpr size_t kTotalBytes = 4 << 20;
constexpr size_t kWriteSize = 255;

std::string TypicalOutput() {
  const char* colours[] = {"1;31", "1;32", "1;33", "1;36", "0;37", "0;36", "1;37;44", "0"};
  std::string out;
  unsigned seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
  while (out.size() < kTotalBytes) {
    switch (next() % 3) {
      case 0:  // a menu screen
        out += "\x1b[2J\x1b[1;37;44m\xc9" + std::string(40, '\xcd') + "\xbb\x1b[0m\r\n";
        for (int item = 1; item <= 12; ++item) {
          out += "\x1b[0;36m" + std::to_string(item) + "\x1b[1;33m) \x1b[" + colours[next() % 8] +
                 "mJoin a game and choose your empire\r\n";
        }
        out += "\x1b[1;32mCommand (? for help): \x1b[0m";
        break;
      case 1:  // a screen drawn by positions
        for (int row = 2; row <= 20; row += 2) {
          out += "\x1b[" + std::to_string(row) + ";" + std::to_string(1 + next() % 40) + "H\x1b[" +
                 colours[next() % 8] + "m\xb0\xb1\xb2\xdb Empire " + std::to_string(next() % 11) + " \xdb\xb2\xb1\xb0";
        }
        break;
      case 2:  // a scrolling list
        for (int line = 0; line < 30; ++line) {
          out += "\x1b[" + std::string(colours[next() % 8]) + "m" + std::to_string(next()) +
                 "  Turn file received and waiting for the nightly host run.\x1b[K\r\n";
        }
        break;
    }
  }
  return out;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double MegabytesPerSecond(size_t bytes, double seconds) { return bytes / 1e6 / seconds; }

// Write system calls of this process so far.
long WriteCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return 0;
}

class NullSink final : public ky::AnsiSink {
 public:
  void OnEvent(const ky::AnsiEvent& event) override { sum_ += event.byte; }
  unsigned sum_ = 0;
};

// A pseudo-terminal of 80 x 25 whose output is read and counted by a thread.
class CountingTerminal {
 public:
  CountingTerminal() {
    winsize size{25, 80, 0, 0};
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::perror("openpty"), std::exit(1);
    master_.Reset(master);
    slave_.Reset(slave);
    reader_ = std::thread([this] {
      char buffer[65536];
      ssize_t n;
      while ((n = read(master_.Get(), buffer, sizeof buffer)) > 0) bytes_ += n;
    });
  }
  ~CountingTerminal() {
    slave_.Reset();  // the reader sees the end and stops
    reader_.join();
  }
  int slave() const { return slave_.Get(); }
  size_t Bytes() const { return bytes_; }

 private:
  ky::Descriptor master_;
  ky::Descriptor slave_;
  std::atomic<size_t> bytes_{0};
  std::thread reader_;
};

// The parser alone, then the interpreter onto a screen model.
void MeasureInterpreter(const std::string& output) {
  NullSink sink;
  ky::AnsiParser parser;
  auto start = std::chrono::steady_clock::now();
  for (size_t at = 0; at < output.size(); at += kWriteSize) parser.Feed(std::string_view(output).substr(at, kWriteSize), sink);
  const double parser_seconds = Seconds(start);

  ky::ScreenModel screen;
  screen.SetWindow(1, 1, 80, 23);
  ky::AnsiInterpreter ansi(screen);
  start = std::chrono::steady_clock::now();
  for (size_t at = 0; at < output.size(); at += kWriteSize) ansi.Feed(std::string_view(output).substr(at, kWriteSize));
  const double interpreter_seconds = Seconds(start);
  std::printf("interpreter:        %8.1f MB/s  (parser alone %8.1f MB/s, ratio %.2f)\n",
              MegabytesPerSecond(output.size(), interpreter_seconds), MegabytesPerSecond(output.size(), parser_seconds),
              interpreter_seconds / parser_seconds);
}

// The interpreter and the renderer on a terminal, one frame per write; the
// seconds taken, or a negative value when there is no terminal.
double MeasureRenderer(const std::string& output) {
  CountingTerminal terminal;
  ky::ScreenModel screen;
  ky::TerminalRenderer renderer(screen, ky::TerminalDevice{terminal.slave(), terminal.slave(), "xterm-256color"});
  if (!renderer.Active()) return -1;
  screen.SetWindow(1, 1, 80, 23);
  ky::AnsiInterpreter ansi(screen);
  renderer.Refresh();
  const size_t bytes_before = terminal.Bytes();
  const long calls_before = WriteCalls();
  size_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (size_t at = 0; at < output.size(); at += kWriteSize, ++frames) {
    ansi.Feed(std::string_view(output).substr(at, kWriteSize));
    renderer.Refresh();
  }
  const double renderer_seconds = Seconds(start);
  const long calls = WriteCalls() - calls_before;
  renderer.Close();
  std::printf("renderer:           %8.1f MB/s  %zu frames, %.2f write calls and %.0f bytes to the terminal per frame\n",
              MegabytesPerSecond(output.size(), renderer_seconds), frames, static_cast<double>(calls) / frames,
              static_cast<double>(terminal.Bytes() - bytes_before) / frames);
  return renderer_seconds;
}

// The peer: the same bytes written straight to the terminal. False on a write error.
bool MeasurePassthrough(const std::string& output, double renderer_seconds) {
  CountingTerminal terminal;
  const long calls_before = WriteCalls();
  size_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (size_t at = 0; at < output.size(); at += kWriteSize, ++frames) {
    const std::string_view chunk = std::string_view(output).substr(at, kWriteSize);
    if (write(terminal.slave(), chunk.data(), chunk.size()) < 0) return std::perror("write"), false;
  }
  const double passthrough_seconds = Seconds(start);
  const long calls = WriteCalls() - calls_before;
  std::printf("peer, bytes passed straight to the terminal: %8.1f MB/s, %.2f write calls per frame; renderer/peer time %.2f\n",
              MegabytesPerSecond(output.size(), passthrough_seconds), static_cast<double>(calls) / frames,
              renderer_seconds / passthrough_seconds);
  return true;
}

}  // namespace

int main() {
  const std::string output = TypicalOutput();
  std::printf("console benchmark: %.1f MiB of door output, written %zu bytes at a time\n",
              output.size() / 1048576.0, kWriteSize);
  MeasureInterpreter(output);
  setenv("LC_ALL", "C.UTF-8", 1);
  const double renderer_seconds = MeasureRenderer(output);
  if (renderer_seconds < 0) return std::puts("no terminal for the renderer"), 1;
  return MeasurePassthrough(output, renderer_seconds) ? 0 : 1;
}
