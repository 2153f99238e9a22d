#pragma once
// Runs one Zmodem engine over a line stream until the session ends: feeds it the
// received bytes and the tick count, sends its output, wakes it at its
// deadline, and reports to an observer (the door's status window, kyzm's
// messages). While a fast sender streams, it lets the data gather for a
// moment between reads instead of waking for each of the sender's writes.
#include <cstdint>

#include "platform/clock/clock.h"
#include "platform/line/line_stream.h"
#include "zmodem/engine.h"
#include "zmodem/round_trip.h"

namespace ky::zmodem {

class SessionObserver {
 public:
  virtual ~SessionObserver() = default;
  // starting on the first call, ending on the last; in between about every
  // 91 ticks (5 seconds).
  virtual void OnStatus(const Engine& engine, bool starting, bool ending) = 0;
  virtual void OnEvent(const Event& event) = 0;
  // Called once a pass, before the line is waited on (at most a tenth of
  // a second apart): for the work of the one who runs the session
  // that cannot wait on the line itself. Must be quick.
  virtual void OnPass(const Engine& /*engine*/) {}
  // Polled every pass: true ends the session with the cancel sequence
  // (status 9902), sent even when the line reads as gone.
  virtual bool CancelRequested() { return false; }
};

inline constexpr uint32_t kStatusEveryTicks = 91;

// The final status code (0 = success). The line's round trip is measured
// into `round_trip`: a closing engine ends once the line has been quiet
// for its QuietMs().
uint32_t RunSession(Engine& engine, LineStream& line, const Clock& clock, SessionObserver& observer,
                    RoundTrip& round_trip);
// The same on a line of unknown speed.
uint32_t RunSession(Engine& engine, LineStream& line, const Clock& clock, SessionObserver& observer);

}  // namespace ky::zmodem
