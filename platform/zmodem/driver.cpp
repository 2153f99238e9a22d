#include "platform/zmodem/driver.h"

#include <algorithm>
#include <vector>

namespace ky::zmodem {
namespace {

constexpr int kLongestWaitMs = 100;
constexpr uint32_t kDrainTicks = 37;  // time left to send the last bytes (about 2 s)

int TicksToMs(uint32_t ticks) { return static_cast<int>(std::min<uint64_t>(uint64_t{ticks} * 10000 / 182, kLongestWaitMs)); }

// Sends what the engine has, letting it produce more until the line takes
// no more or the engine has nothing left to say.
void SendAll(Engine& engine, Link& link, uint32_t now) {
  for (;;) {
    const auto out = engine.Output();
    if (out.empty()) return;
    const size_t taken = link.Write(out);
    engine.Consumed(taken);
    if (taken < out.size()) return;
    engine.Tick(now);
  }
}

// The tick count, with the engine told the microseconds of the same moment.
uint32_t Now(Engine& engine, const Clock& clock) {
  engine.SetMicroseconds(clock.Microseconds());
  return clock.Ticks();
}

void DeliverEvents(Engine& engine, SessionObserver& observer) {
  for (const Event& event : engine.TakeEvents()) observer.OnEvent(event);
}

}  // namespace

uint32_t RunSession(Engine& engine, Link& link, const Clock& clock, SessionObserver& observer) {
  std::vector<uint8_t> buffer(65536);
  uint32_t now = Now(engine, clock);
  engine.Start(now);
  observer.OnStatus(engine, true, false);
  uint32_t next_status = now + kStatusEveryTicks;
  while (!engine.Finished()) {
    now = Now(engine, clock);
    if (observer.CancelRequested()) {
      engine.Abort(kStatusCancelRequested, now);
      break;
    }
    engine.Tick(now);
    SendAll(engine, link, now);
    DeliverEvents(engine, observer);
    if (engine.Finished()) break;
    int wait_ms = kLongestWaitMs;
    if (const auto deadline = engine.Deadline()) {
      const int32_t left = static_cast<int32_t>(*deadline - now);
      wait_ms = left <= 0 ? 0 : TicksToMs(static_cast<uint32_t>(left));
    }
    link.Wait(wait_ms, !engine.Output().empty());
    const size_t got = link.Read(buffer);
    now = Now(engine, clock);
    if (got > 0) {
      engine.Receive(std::span<const uint8_t>(buffer.data(), got), now);
      SendAll(engine, link, now);
    }
    // Looked at on every pass: a line that keeps bringing data is no less
    // gone. A cancel asked for meanwhile goes first (the next pass), so that
    // the cancel sequence is sent.
    if (!link.Up() && !observer.CancelRequested()) engine.LineLost(now);
    DeliverEvents(engine, observer);
    if (TickReached(now, next_status)) {
      observer.OnStatus(engine, false, false);
      next_status = now + kStatusEveryTicks;
    }
  }
  // The last bytes ("OO", ZFIN, the cancel sequence) still go out. They are
  // handed to the line at least once even when it reads as gone: a hang-up
  // signal leaves the device standing, and the caller's program should hear
  // that the session is over.
  const uint32_t drain_until = clock.Ticks() + kDrainTicks;
  for (bool first = true; (!engine.Output().empty() || link.Holding()) && (first || link.Up()) &&
                          !TickReached(clock.Ticks(), drain_until);
       first = false) {
    engine.Consumed(link.Write(engine.Output()));
    if (!engine.Output().empty() || link.Holding()) link.Wait(20, true);
  }
  DeliverEvents(engine, observer);
  observer.OnStatus(engine, false, true);
  return engine.status();
}

}  // namespace ky::zmodem
