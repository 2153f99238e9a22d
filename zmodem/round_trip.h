#pragma once
// The line's round trip as a session shows it: the shortest time from our
// output, sent while no answer was pending, to the peer's next bytes. It
// tells how long a quiet line must stay quiet before the peer's last bytes
// can no longer be on their way.
#include <cstdint>
#include <optional>

namespace ky::zmodem {

class RoundTrip {
 public:
  // The shortest quiet that counts on a line at this speed (bits per
  // second; 0 unknown): a few header bytes' time on the line, and a margin.
  static uint32_t LeastQuietMs(uint32_t speed);

  explicit RoundTrip(uint32_t least_quiet_ms) : least_quiet_ms_(least_quiet_ms) {}

  // Our output left at `ms`: the clock runs from the first output after
  // the peer's last bytes.
  void Sent(uint64_t ms);
  // The peer's bytes arrived at `ms`.
  void Received(uint64_t ms);
  // Twice the shortest round trip seen, and never less than the least
  // quiet; none before the first round trip.
  std::optional<uint32_t> QuietMs() const;

 private:
  uint32_t least_quiet_ms_;
  std::optional<uint64_t> sent_at_;
  std::optional<uint64_t> shortest_;
};

}  // namespace ky::zmodem
