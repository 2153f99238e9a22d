"""The line simulator gives the rate, bit errors and drops it was asked for:
the line model under a simulated clock, then line_sim.py between two real
programs, checked against its own report."""
import json
import math
import os
import random
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from line_model import SLICE_S, Line, Noise  # noqa: E402

LINE_SIM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "line_sim.py")


def flipped_bits(a, b):
    return (int.from_bytes(a, "big") ^ int.from_bytes(b, "big")).bit_count()


def within_sigmas(test, got, expected, sigmas=5):
    """A count of independent rare events lies within a few of its standard
    deviations of the expected count (the seeds make it the same every run)."""
    test.assertLessEqual(abs(got - expected), sigmas * math.sqrt(expected) + 1, (got, expected))


class RateTest(unittest.TestCase):
    def feed(self, line, seconds, lateness=0.0):
        """A producer that always has bytes, whose reader wakes `lateness`
        after each change the line announces; the arrivals by moment."""
        now, arrivals = 0.0, []
        for _ in range(100_000):
            if line.room(now):
                line.offer(bytes(line.room(now)), now)
                continue
            got = line.arrived(now)
            if got:
                arrivals.append((now, len(got)))
            if now >= seconds:
                return arrivals
            now += line.next_change(now) + lateness
        self.fail("the line never stopped taking bytes")
        return arrivals

    def test_bytes_per_interval_match_the_rate(self):
        for bps, lateness in ((115200, 0.0), (115200, 0.003), (9600, 0.0), (9600, 0.004), (10_000_000, 0.001)):
            with self.subTest(bps=bps, lateness=lateness):
                rate = bps / 10
                line = Line(rate)
                arrivals = self.feed(line, 2.0, lateness)
                interval = 0.1
                for k in range(1, 19):   # whole intervals, away from the start and the end
                    carried = sum(n for t, n in arrivals if k * interval <= t < (k + 1) * interval)
                    self.assertLessEqual(abs(carried - rate * interval), 2 * line.slice + 1, (k, carried))

    def test_an_idle_line_keeps_no_credit(self):
        line = Line(1000)
        line.offer(bytes(10), 0.0)
        line.offer(bytes(100), 5.0)
        self.assertEqual(len(line.arrived(5.0 + 0.099)), 10)   # the first ten crossed long ago
        self.assertEqual(line.arrived(5.0 + 0.0999), b"")
        self.assertEqual(len(line.arrived(5.1)), 100)

    def test_room_only_while_less_than_a_slice_is_ahead(self):
        line = Line(11520)
        line.offer(bytes(4 * line.slice), 0.0)
        self.assertEqual(line.room(0.0), 0)
        opens = line.next_change(0.0)
        self.assertAlmostEqual(opens, 4 * line.slice / 11520 - SLICE_S)
        self.assertEqual(line.room(opens), line.slice)

    def test_an_unpaced_line_hands_on_at_once(self):
        line = Line(0)
        line.offer(b"abc", 7.0)
        self.assertEqual(line.arrived(7.0), b"abc")
        self.assertIsNone(line.next_change(7.0))


class NoiseTest(unittest.TestCase):
    data = random.Random(0).randbytes(1 << 20)

    @staticmethod
    def through(noise, data, cut):
        return b"".join(noise.apply(data[i:i + cut]) for i in range(0, len(data), cut))

    def test_bit_errors_at_the_rate_asked_and_as_reported(self):
        for ber in (1e-6, 1e-5, 1e-4, 1e-3):
            for seed in (1, 2):
                with self.subTest(ber=ber, seed=seed):
                    noise = Noise(ber=ber, seed=seed)
                    out = self.through(noise, self.data, 4096)
                    self.assertEqual(len(out), len(self.data))
                    self.assertEqual(flipped_bits(self.data, out), noise.flips)
                    within_sigmas(self, noise.flips, ber * 8 * len(self.data))

    def test_drops_at_the_rate_asked_and_as_reported(self):
        for drop, burst in ((1e-4, 1), (1e-4, 16), (1e-3, 4)):
            with self.subTest(drop=drop, burst=burst):
                noise = Noise(drop=drop, burst=burst, seed=5)
                out = self.through(noise, self.data, 1000)
                self.assertEqual(len(out), len(self.data) - noise.dropped)
                self.assertTrue(burst * (noise.drops - 1) < noise.dropped <= burst * noise.drops)  # the last may be cut
                # a burst's bytes cannot begin another
                within_sigmas(self, noise.drops, len(self.data) * drop / (1 + drop * burst))

    def test_a_burst_goes_on_across_reads(self):
        noise = Noise(drop=1.0, burst=5)
        self.assertEqual(noise.apply(b"abc"), b"")
        self.assertEqual(noise.apply(b"defgh"), b"")   # 'fgh' starts the second burst
        self.assertEqual((noise.drops, noise.dropped), (2, 8))

    def test_a_seed_gives_the_same_errors_however_the_bytes_are_read(self):
        def run(seed, cut):
            return self.through(Noise(ber=1e-3, drop=1e-3, burst=3, seed=seed), self.data[:65536], cut)
        self.assertEqual(run(7, 1), run(7, 65536))
        self.assertEqual(run(7, 333), run(7, 4096))
        self.assertNotEqual(run(7, 4096), run(8, 4096))

    def test_the_two_directions_draw_apart(self):
        fwd = self.through(Noise(ber=1e-4, seed=1, name="fwd"), self.data, 4096)
        back = self.through(Noise(ber=1e-4, seed=1, name="back"), self.data, 4096)
        self.assertNotEqual(fwd, back)


class SimulatorTest(unittest.TestCase):
    """line_sim.py between `cat` and `cat > file`: what arrived is what the
    report says the line did to it."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.sent = os.path.join(self.folder.name, "sent.bin")
        with open(self.sent, "wb") as f:
            f.write(random.Random(1).randbytes(48 * 1024))

    def transfer(self, *options):
        """The report of one transfer and the bytes the receiver kept."""
        keep = os.path.join(self.folder.name, "kept")
        log = os.path.join(self.folder.name, "report.json")
        subprocess.run([sys.executable, LINE_SIM, "--send", "cat {file}", "--recv", "cat > %s" % keep,
                        "--file", self.sent, "--workdir", os.path.join(self.folder.name, "work"),
                        "--json", log, "--quiet", "--timeout", "60", *options], check=False)
        with open(log) as f:
            result = json.loads(f.readlines()[-1])
        with open(keep, "rb") as f:
            return result, f.read()

    def test_a_clean_line_delivers_everything(self):
        for options in ((), ("--bps", "4000000"), ("--direct",)):
            with self.subTest(options=options):
                result, got = self.transfer(*options)
                with open(self.sent, "rb") as f:
                    self.assertEqual(got, f.read())
                self.assertEqual((result["send_rc"], result["recv_rc"], result["timed_out"]), (0, 0, False))
                if "fwd" in result:
                    self.assertEqual((result["fwd"]["carried"], result["fwd"]["delivered"]), (len(got), len(got)))

    def test_bit_errors_arrive_as_reported_and_again_with_the_seed(self):
        result, got = self.transfer("--bps", "4000000", "--ber", "1e-4", "--seed", "3")
        with open(self.sent, "rb") as f:
            sent = f.read()
        self.assertEqual(flipped_bits(sent, got), result["fwd"]["flips"])
        within_sigmas(self, result["fwd"]["flips"], 1e-4 * 8 * len(sent))
        self.assertEqual(self.transfer("--bps", "4000000", "--ber", "1e-4", "--seed", "3")[1], got)

    def test_drops_arrive_as_reported(self):
        result, got = self.transfer("--bps", "4000000", "--drop", "1e-3", "--burst", "4", "--seed", "3")
        fwd = result["fwd"]
        self.assertGreater(fwd["drops"], 0)
        self.assertTrue(4 * (fwd["drops"] - 1) < fwd["dropped"] <= 4 * fwd["drops"])  # the last may be cut
        self.assertEqual((fwd["delivered"], len(got)), (fwd["carried"] - fwd["dropped"],) * 2)


if __name__ == "__main__":
    unittest.main()
