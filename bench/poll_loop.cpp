// The peer of door_idle_bench.py: the least a waiting loop that wakes on a
// fixed slice costs. It sleeps in poll() on its standard input for 200 ms at
// a time, as a door that polls for its clock-driven work would, and reads
// only what poll() reports; it ends when its input ends.
//   poll_loop [slice_ms]
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
  const int slice_ms = argc > 1 ? std::atoi(argv[1]) : 200;
  for (;;) {
    pollfd input{0, POLLIN, 0};
    if (poll(&input, 1, slice_ms) <= 0) continue;
    char buffer[256];
    if (read(0, buffer, sizeof buffer) <= 0) return 0;
  }
}
