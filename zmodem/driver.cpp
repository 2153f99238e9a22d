#include "zmodem/driver.h"

#include <algorithm>
#include <vector>

namespace ky::zmodem {
namespace {

constexpr int kLongestWaitMs = 100;
constexpr uint32_t kDrainTicks = 37;  // time left to send the last bytes (about 2 s)

// While the sender streams, a read of at least a KiB shows a line fast
// enough for its data to pile up while we work: the next read gathers for a
// moment first (below the size where a read brings plenty by itself).
constexpr size_t kGatherFrom = 1024;
constexpr size_t kGatherBelow = 32768;
constexpr int kGatherUs = 100;

int TicksToMs(uint32_t ticks) { return static_cast<int>(std::min<uint64_t>(uint64_t{ticks} * 10000 / 182, kLongestWaitMs)); }

// Sends what the engine has, letting it produce more until the line takes
// no more or the engine has nothing left to say; true when any byte went.
bool SendAll(Engine& engine, LineStream& line, uint32_t now) {
  bool sent = false;
  for (;;) {
    const auto out = engine.Output();
    if (out.empty()) return sent;
    // A line that fails reads as gone (Carrier()), which the session looks at.
    const size_t taken = line.Write(out).count;
    engine.Consumed(taken);
    sent = sent || taken > 0;
    if (taken < out.size()) return sent;
    engine.Tick(now);
  }
}

// The tick count, with the engine told the microseconds of the same moment.
uint32_t Now(Engine& engine, const Clock& clock) {
  engine.SetMicroseconds(clock.Microseconds());
  return clock.Ticks();
}

uint64_t NowMs(const Clock& clock) { return clock.Microseconds() / 1000; }

void DeliverEvents(Engine& engine, SessionObserver& observer) {
  for (const Event& event : engine.TakeEvents()) observer.OnEvent(event);
}

// How long the line may be waited on before the engine's next deadline.
int WaitForDeadline(const Engine& engine, uint32_t now) {
  const auto deadline = engine.Deadline();
  if (!deadline) return kLongestWaitMs;
  const int32_t left = static_cast<int32_t>(*deadline - now);
  return left <= 0 ? 0 : TicksToMs(static_cast<uint32_t>(left));
}

// The last bytes ("OO", ZFIN, the cancel sequence) still go out. They are
// handed to the line at least once even when it reads as gone: a hang-up
// signal leaves the device standing, and the caller's program should hear
// that the session is over.
void DrainLastBytes(Engine& engine, LineStream& line, const Clock& clock) {
  const uint32_t drain_until = clock.Ticks() + kDrainTicks;
  for (bool first = true; (!engine.Output().empty() || line.Holding()) && (first || line.Carrier()) &&
                          !TickReached(clock.Ticks(), drain_until);
       first = false) {
    engine.Consumed(line.Write(engine.Output()).count);
    if (!engine.Output().empty() || line.Holding()) (void)line.Wait(20, kWaitForRoom);
  }
}

// Gathers only where nothing is owed: no answer due, no output waiting, no
// deadline before the moment is over. At the end of a stream this costs one
// moment at most.
bool GatherFirst(const Engine& engine, size_t last_read, int wait_ms) {
  return last_read >= kGatherFrom && last_read < kGatherBelow && wait_ms * 1000 >= kGatherUs &&
         engine.Streaming() && engine.Output().empty();
}

}  // namespace

uint32_t RunSession(Engine& engine, LineStream& line, const Clock& clock, SessionObserver& observer) {
  RoundTrip round_trip(RoundTrip::LeastQuietMs(0));
  return RunSession(engine, line, clock, observer, round_trip);
}

uint32_t RunSession(Engine& engine, LineStream& line, const Clock& clock, SessionObserver& observer,
                    RoundTrip& round_trip) {
  std::vector<uint8_t> buffer(65536);
  uint32_t now = Now(engine, clock);
  engine.Start(now);
  observer.OnStatus(engine, true, false);
  uint32_t next_status = now + kStatusEveryTicks;
  uint64_t heard_ms = NowMs(clock);  // the peer's last bytes
  size_t got = 0;
  while (!engine.Finished()) {
    now = Now(engine, clock);
    if (observer.CancelRequested()) {
      engine.Abort(kStatusCancelRequested, now);
      break;
    }
    engine.Tick(now);
    if (SendAll(engine, line, now)) round_trip.Sent(NowMs(clock));
    DeliverEvents(engine, observer);
    if (engine.Finished()) break;
    observer.OnPass(engine);
    int wait_ms = WaitForDeadline(engine, now);
    const auto quiet_ms = round_trip.QuietMs();
    if (engine.Closing() && quiet_ms && engine.Output().empty() && !line.Holding()) {
      const uint64_t quiet_for = NowMs(clock) - heard_ms;
      if (quiet_for >= *quiet_ms) {
        engine.LineQuiet(now);
        break;
      }
      wait_ms = std::min<int>(wait_ms, static_cast<int>(*quiet_ms - quiet_for));
    }
    if (GatherFirst(engine, got, wait_ms)) {
      line.Gather(kGatherUs);
    } else {
      (void)line.Wait(wait_ms, engine.Output().empty() ? kWaitForInput : kWaitForBoth);
    }
    got = line.Read(buffer).count;
    now = Now(engine, clock);
    if (got > 0) {
      heard_ms = NowMs(clock);
      round_trip.Received(heard_ms);
      engine.Receive(std::span<const uint8_t>(buffer.data(), got), now);
      if (SendAll(engine, line, now)) round_trip.Sent(NowMs(clock));
    }
    // Looked at on every pass: a line that keeps bringing data is no less
    // gone. A cancel asked for meanwhile goes first (the next pass), so that
    // the cancel sequence is sent.
    if (!line.Carrier() && !observer.CancelRequested()) engine.LineLost(now);
    DeliverEvents(engine, observer);
    if (TickReached(now, next_status)) {
      observer.OnStatus(engine, false, false);
      next_status = now + kStatusEveryTicks;
    }
  }
  DrainLastBytes(engine, line, clock);
  DeliverEvents(engine, observer);
  observer.OnStatus(engine, false, true);
  return engine.status();
}

}  // namespace ky::zmodem
