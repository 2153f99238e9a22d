// CPU time of a door waiting for a key: the key-wait loop (carrier, line,
// idle release) on a silent caller for 10 seconds, against a bare poll()
// loop with the same slice (the least a waiting loop can cost) and a loop
// that never gives the processor away (what the release saves).
//   line_idle_bench [seconds]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "doorkit/idle_release.h"
#include "doorkit/modem_line.h"
#include "fakes/descriptor_pair.h"
#include "platform/line/stream_line.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class NullScreen final : public ky::LocalScreen {
 public:
  void Write(std::string_view) override {}
};

// CPU seconds that `step` costs when repeated for `seconds` of wall time.
double CpuFor(double seconds, const std::function<void()>& step) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const double start = CpuSeconds();
  while (std::chrono::steady_clock::now() < end) step();
  return CpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const ky::testing::DescriptorPair fds = ky::testing::MakeSocketPair();
  if (!fds.first.Valid()) return 1;
  const std::string address = "fd:" + std::to_string(fds.first.Get());
  ky::ModemLine line([&](const ky::CallerInfo&) { return ky::StreamLine::Open(address.c_str()); });
  ky::CallerInfo caller;
  caller.LocalMode = false;
  caller.UseFossil = true;
  NullScreen screen;
  line.CommOpen(caller, screen);
  const ky::IdleRelease release(line, nullptr);

  const double door = CpuFor(seconds, [&] {
    if (line.CarrierPresent() && !line.CharReady()) release();
  });
  const double bare = CpuFor(seconds, [&] {
    pollfd p{fds.first.Get(), POLLIN, 0};
    poll(&p, 1, ky::IdleRelease::kSliceMs);
  });
  const double spin_seconds = seconds / 10;
  const double spin = CpuFor(spin_seconds, [&] { (void)(line.CarrierPresent() && !line.CharReady()); });

  const double door_share = 100.0 * door / seconds;
  std::printf("key wait, %.1f s idle:     %.2f ms CPU = %.4f%% of one core (goal < 0.1%%)\n", seconds,
              door * 1e3, door_share);
  std::printf("bare poll() loop, %.1f s:  %.2f ms CPU = %.4f%%; the key wait costs %.2fx that\n", seconds,
              bare * 1e3, 100.0 * bare / seconds, bare > 0 ? door / bare : 0.0);
  std::printf("no release, %.1f s:        %.2f ms CPU = %.1f%%; the release saves %.0fx\n", spin_seconds,
              spin * 1e3, 100.0 * spin / spin_seconds,
              door > 0 ? (spin / spin_seconds) / (door / seconds) : 0.0);
  return 0;
}
