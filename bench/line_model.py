"""The model of a serial line that line_sim.py puts between two programs: one
direction at a time, pure logic, with the time passed in by the caller.

A direction carries bytes at a rate (bytes a second; 0: as fast as the
reader takes them), flips bits with a chance per bit and drops bursts of
bytes with a chance per byte. Where the errors fall is drawn from a seeded
generator of the direction's own and counted along the direction's own
byte stream, so a seed gives the same positions however the bytes were cut
into reads and whatever the other direction did meanwhile.
"""
import collections
import math
import random

SLICE_S = 0.005              # a paced line takes bytes in slices of this much line time
UNPACED_READ = 256 * 1024    # and an unpaced one in reads of this size


def parse_size(text):
    """'16K', '1M', '1.5m', '4096' -> bytes (K and M are powers of 1024)."""
    text = text.strip().lower()
    scale = {"k": 1 << 10, "m": 1 << 20, "g": 1 << 30}.get(text[-1:], 1)
    return int(float(text[:-1] if scale > 1 else text) * scale)


class EventPositions:
    """Positions along an endless stream where events of a given chance per
    position fall: the gaps between them are drawn from the geometric
    distribution, so the cost is one draw per event, not per position."""

    def __init__(self, chance, rng):
        self.chance, self.rng = chance, rng
        self.next = self._gap() if chance > 0 else None

    def _gap(self):
        if self.chance >= 1:
            return 0
        return int(math.log(1.0 - self.rng.random()) / math.log1p(-self.chance))

    def before(self, end):
        """Whether the next event falls before position `end`."""
        return self.next is not None and self.next < end

    def resume_at(self, position):
        """Draws the next event at `position` or after it."""
        self.next = position + self._gap()


class Noise:
    """Bit errors and dropped bursts on one direction. Drops are placed along
    the bytes put on the line, bit errors along the bits of the bytes that
    get through, so every counted flip is in the delivered bytes."""

    def __init__(self, ber=0.0, drop=0.0, burst=1, seed=None, name=""):
        def generator(kind):
            return random.Random(None if seed is None else "%s/%s/%s" % (seed, name, kind))

        self.flip_at = EventPositions(ber, generator("bits"))
        self.drop_at = EventPositions(drop, generator("drops"))
        self.burst = burst
        self.offered = 0      # bytes put on the line so far
        self.passed = 0       # of them, bytes that got through
        self.burst_left = 0   # bytes of the current burst still to drop
        self.flips = 0
        self.drops = 0        # bursts begun
        self.dropped = 0      # bytes lost in them

    def apply(self, data):
        """What arrives of `data`, the next bytes put on the line."""
        kept = self._drop(data)
        return self._flip(kept)

    def _drop(self, data):
        start = self.offered
        self.offered += len(data)
        if not self.burst_left and not self.drop_at.before(self.offered):
            return data
        kept = bytearray()
        i = 0
        while i < len(data):
            if self.burst_left:
                n = min(self.burst_left, len(data) - i)
                self.burst_left -= n
                self.dropped += n
                i += n
            elif self.drop_at.before(self.offered):
                at = self.drop_at.next - start
                kept += data[i:at]
                i = at
                self.drops += 1
                self.burst_left = self.burst
                self.drop_at.resume_at(self.drop_at.next + self.burst)
            else:
                kept += data[i:]
                break
        return bytes(kept)

    def _flip(self, data):
        first_bit = self.passed * 8
        self.passed += len(data)
        if not self.flip_at.before(self.passed * 8):
            return data
        flipped = bytearray(data)
        while self.flip_at.before(self.passed * 8):
            bit = self.flip_at.next - first_bit
            flipped[bit // 8] ^= 1 << (bit % 8)
            self.flips += 1
            self.flip_at.resume_at(self.flip_at.next + 1)
        return bytes(flipped)


class Line:
    """One direction of the line. The reader of the producer asks `room(now)`
    and puts what it read on the line with `offer`; bytes cross one after
    the other at the rate, and `arrived(now)` hands on every slice whose last
    byte has crossed. The line takes a new slice while less than one slice
    of line time is still ahead of it, so a late wake-up of the reader does
    not leave a busy line idle, and the producer's backlog stays in its own
    buffer rather than here."""

    def __init__(self, rate=0.0, noise=None):
        self.rate = rate
        self.noise = noise or Noise()
        self.slice = max(1, int(rate * SLICE_S)) if rate else UNPACED_READ
        self.busy_until = 0.0
        self.crossing = collections.deque()   # (time the slice has crossed, its bytes after noise)
        self.carried = 0                      # bytes put on the line
        self.delivered = 0                    # bytes handed on

    def room(self, now):
        """How many bytes the line takes at `now` (0: none yet)."""
        return self.slice if now >= self._room_opens() else 0

    def _room_opens(self):
        return self.busy_until - SLICE_S if self.rate else -math.inf

    def offer(self, data, now):
        self.carried += len(data)
        crossed = now
        if self.rate:
            self.busy_until = max(now, self.busy_until) + len(data) / self.rate
            crossed = self.busy_until
        data = self.noise.apply(data)
        if data:
            self.crossing.append((crossed, data))

    def arrived(self, now):
        """The bytes that have crossed by `now`, in order."""
        due = []
        while self.crossing and self.crossing[0][0] <= now:
            due.append(self.crossing.popleft()[1])
        out = due[0] if len(due) == 1 else b"".join(due)
        self.delivered += len(out)
        return out

    def empty(self):
        return not self.crossing

    def next_change(self, now):
        """Seconds from `now` until a slice arrives or room opens, or None."""
        moments = []
        if self.crossing:
            moments.append(self.crossing[0][0])
        if self._room_opens() > now:
            moments.append(self._room_opens())
        return max(0.0, min(moments) - now) if moments else None

    def report(self):
        noise = self.noise
        return {"carried": self.carried, "delivered": self.delivered, "flips": noise.flips,
                "drops": noise.drops, "dropped": noise.dropped,
                "line_s": round(self.carried / self.rate, 4) if self.rate else None}
