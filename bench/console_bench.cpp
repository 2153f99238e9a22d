// The local console on door output of two kinds: a mix of coloured menus,
// screens drawn with cursor positioning and scrolling lists, and a list
// scrolling under a status line alone.
// - parser: events per KiB (printable runs and the rest) and MB/s, events
//   into nothing;
// - interpreter: MB/s of ANSI bytes onto the screen model, against its own
//   parser alone;
// - renderer: MB/s with a Refresh after every write of the door (at most
//   255 bytes, as the door's output operations hand them over) onto a
//   pseudo-terminal, with the write system calls per frame and the bytes to
//   the terminal per byte of door output, against passing the same bytes
//   straight to the terminal.
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/ansi_interpreter.h"
#include "platform/console/terminal_renderer.h"
#include "platform/files/descriptor.h"

namespace {

constexpr size_t kTotalBytes = 4 << 20;
constexpr size_t kWriteSize = 255;
constexpr int kRuns = 5;  // the renderer and its peer, for the medians of their times

const char* const kColours[] = {"1;31", "1;32", "1;33", "1;36", "0;37", "0;36", "1;37;44", "0"};

// The same pseudo-random numbers every run.
class Numbers {
 public:
  unsigned Next() { return seed_ = seed_ * 1103515245 + 12345, (seed_ >> 16) & 0x7FFF; }

 private:
  unsigned seed_ = 12345;
};

void AppendScrollingList(std::string& out, Numbers& numbers, int lines) {
  for (int line = 0; line < lines; ++line) {
    out += "\x1b[" + std::string(kColours[numbers.Next() % 8]) + "m" + std::to_string(numbers.Next()) +
           "  Turn file received and waiting for the nightly host run.\x1b[K\r\n";
  }
}

std::string MixedOutput() {
  const char* const* colours = kColours;
  std::string out;
  Numbers numbers;
  auto next = [&numbers] { return numbers.Next(); };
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
        AppendScrollingList(out, numbers, 30);
        break;
    }
  }
  return out;
}

std::string ScrollingOutput() {
  std::string out;
  Numbers numbers;
  while (out.size() < kTotalBytes) AppendScrollingList(out, numbers, 30);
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

class CountingSink final : public ky::AnsiSink {
 public:
  void OnEvent(const ky::AnsiEvent& event) override {
    ++(event.kind == ky::AnsiEvent::Kind::kPrint ? runs : others);
    sum += event.byte + event.text.size();
  }
  size_t runs = 0;
  size_t others = 0;
  size_t sum = 0;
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
  CountingSink sink;
  ky::AnsiParser parser;
  auto start = std::chrono::steady_clock::now();
  for (size_t at = 0; at < output.size(); at += kWriteSize) parser.Feed(std::string_view(output).substr(at, kWriteSize), sink);
  const double parser_seconds = Seconds(start);
  const double kib = output.size() / 1024.0;
  std::printf("parser:             %8.1f MB/s  %.0f events per KiB: %.0f printable runs, %.0f controls and sequences\n",
              MegabytesPerSecond(output.size(), parser_seconds), (sink.runs + sink.others) / kib, sink.runs / kib,
              sink.others / kib);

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
// seconds taken, or a negative value when there is no terminal. Its figures
// printed when `report`.
double MeasureRenderer(const std::string& output, bool report) {
  CountingTerminal terminal;
  ky::ScreenModel screen;
  ky::TerminalRenderer renderer(screen, ky::TerminalDevice{terminal.slave(), terminal.slave(), "xterm-256color"});
  if (!renderer.Active()) return -1;
  screen.WriteAt(24, 1, 0x1F, std::string(80, ' '));
  screen.WriteAt(24, 2, 0x1F, "Demo Caller          Kyran Stars          Time left: 59");
  screen.WriteAt(25, 1, 0x70, std::string(79, ' '));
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
  const auto terminal_bytes = static_cast<double>(terminal.Bytes() - bytes_before);
  if (report) {
    std::printf("renderer:           %8.1f MB/s  %zu frames, %.2f write calls and %.0f bytes to the terminal per frame, "
              "%.2f bytes per byte of door output\n",
              MegabytesPerSecond(output.size(), renderer_seconds), frames, static_cast<double>(calls) / frames,
              terminal_bytes / frames, terminal_bytes / output.size());
  }
  return renderer_seconds;
}

// The peer: the same bytes written straight to the terminal; the seconds
// taken, or a negative value on a write error. Its figures printed when `report`.
double MeasurePassthrough(const std::string& output, bool report) {
  CountingTerminal terminal;
  const long calls_before = WriteCalls();
  size_t frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (size_t at = 0; at < output.size(); at += kWriteSize, ++frames) {
    const std::string_view chunk = std::string_view(output).substr(at, kWriteSize);
    if (write(terminal.slave(), chunk.data(), chunk.size()) < 0) return std::perror("write"), -1;
  }
  const double passthrough_seconds = Seconds(start);
  const long calls = WriteCalls() - calls_before;
  if (report) {
    std::printf("peer, bytes passed straight to the terminal: %8.1f MB/s, %.2f write calls per frame, 1.00 bytes per byte\n",
                MegabytesPerSecond(output.size(), passthrough_seconds), static_cast<double>(calls) / frames);
  }
  return passthrough_seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// False when a measurement could not run.
bool MeasureWorkload(const char* name, const std::string& output) {
  std::printf("\n%s: %.1f MiB of door output, written %zu bytes at a time\n", name, output.size() / 1048576.0,
              kWriteSize);
  MeasureInterpreter(output);
  std::vector<double> renderer_seconds;
  std::vector<double> peer_seconds;
  for (int run = 0; run < kRuns; ++run) {
    renderer_seconds.push_back(MeasureRenderer(output, run == 0));
    if (renderer_seconds.back() < 0) return std::puts("no terminal for the renderer"), false;
    peer_seconds.push_back(MeasurePassthrough(output, run == 0));
    if (peer_seconds.back() < 0) return false;
  }
  std::printf("medians of %d runs: renderer %.1f MB/s, peer %.1f MB/s, renderer/peer time %.2f\n", kRuns,
              MegabytesPerSecond(output.size(), Median(renderer_seconds)),
              MegabytesPerSecond(output.size(), Median(peer_seconds)), Median(renderer_seconds) / Median(peer_seconds));
  return true;
}

}  // namespace

int main() {
  setenv("LC_ALL", "C.UTF-8", 1);
  std::printf("console benchmark (terminal xterm-256color, window rows 1-23 above a two-row status line)\n");
  const bool ok = MeasureWorkload("mixed menus, drawn screens and lists", MixedOutput()) &&
                  MeasureWorkload("a list scrolling under the status line", ScrollingOutput());
  return ok ? 0 : 1;
}
