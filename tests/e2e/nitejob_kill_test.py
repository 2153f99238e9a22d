"""NITEJOB ended or killed while the game's host runs, and NITEJOB's time
limit: a stand-in host.exe that never ends by itself and leaves a grandchild
running too. Every host.exe (and grandchild) notes its pid; a host.exe that
finds an earlier one still running notes the overlap."""
import os
import signal
import subprocess
import time
import unittest

from kytest import program, wait_until
from nitejob_board import NitejobBoard

# "quick": the next night's host.exe ends at once. "stubborn": the host and
# its grandchild ignore SIGTERM.
HOST = r"""#!/bin/sh
for p in $(cat hosts.pids grandchildren.pids 2>/dev/null); do
  state=$(cut -d' ' -f3 /proc/$p/stat 2>/dev/null) && [ "$state" != Z ] && echo "$$ started while $p ran" >> overlaps.log
done
echo $$ >> hosts.pids
[ -e quick ] && exit 0
[ -e stubborn ] && trap '' TERM
sh -c 'echo $$ >> grandchildren.pids; while :; do sleep 0.05; done' &
touch host.running
while :; do sleep 0.05; done
"""
GRACE = 5  # seconds between SIGTERM and SIGKILL for a group being ended


def running(pid):
    """True while the process exists and is not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class NitejobKillTest(NitejobBoard):
    def setUp(self):
        super().setUp()
        self.write("cplayer.exe", "#!/bin/sh\nexit 0\n", 0o755)
        self.write("host.exe", HOST, 0o755)
        self.players(1, range(1, 12))
        self.players(2, range(1, 12))

    def pids(self, name):
        if not os.path.exists(self.path(name)):
            return []
        with open(self.path(name)) as f:
            return [int(p) for p in f.read().split()]

    def old_processes(self):
        return [p for p in self.pids("hosts.pids") + self.pids("grandchildren.pids") if running(p)]

    def start_night(self, **env):
        night = subprocess.Popen([program("nitejob")], cwd=self.dir, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, env=dict(os.environ, **env))
        self.addCleanup(lambda: night.poll() is None and night.kill())
        self.addCleanup(lambda: [os.kill(p, signal.SIGKILL) for p in self.old_processes()])
        wait_until(self, lambda: os.path.exists(self.path("host.running")) or night.poll() is not None, 10,
                   "host.exe never started")
        wait_until(self, lambda: len(self.pids("grandchildren.pids")) == 1, 10, "the grandchild never started")
        return night

    def next_nights_until_one_runs(self, deadline):
        """Starts the next night again and again (each either refuses at once
        or runs) until one runs; returns the refusals and seconds taken."""
        self.write("quick", "")
        started, refused = time.monotonic(), 0
        while True:
            run = subprocess.run([program("nitejob")], cwd=self.dir, capture_output=True, timeout=30)
            if run.returncode == 0:
                return refused, time.monotonic() - started
            self.assertEqual(run.stdout, b"NITEJOB is already running in this directory: this run stops and "
                                         b"changes nothing.\n")
            refused += 1
            self.assertLess(time.monotonic() - started, deadline, "the next night never ran")
            time.sleep(0.05)

    def test_ended_or_killed_nitejob_takes_its_programs_along(self):
        cases = [  # signal, the host ignores SIGTERM
            (signal.SIGKILL, False), (signal.SIGKILL, True),
            (signal.SIGTERM, False), (signal.SIGTERM, True), (signal.SIGHUP, False),
        ]
        for sig, stubborn in cases:
            with self.subTest(signal=sig.name, stubborn=stubborn):
                for name in ("hosts.pids", "grandchildren.pids", "host.running", "quick", "stubborn"):
                    if os.path.exists(self.path(name)):
                        os.remove(self.path(name))
                if stubborn:
                    self.write("stubborn", "")
                self.players(1, range(1, 12))
                self.players(2, range(1, 12))
                night = self.start_night()
                first_pids = self.old_processes()
                self.assertEqual(len(first_pids), 2)
                killed_at = time.monotonic()
                night.send_signal(sig)
                refused, seconds = self.next_nights_until_one_runs(GRACE + 10)
                self.assertFalse(os.path.exists(self.path("overlaps.log")), self.read("overlaps.log")
                                 if os.path.exists(self.path("overlaps.log")) else "")
                self.assertEqual([p for p in first_pids if running(p)], [])
                out = night.communicate(timeout=10)[0]
                self.assertEqual(night.returncode, -sig)
                print("%s%s: the first night's host gone and the next night running after %.2f s (%d refusals)"
                      % (sig.name, " (host ignores SIGTERM)" if stubborn else "", time.monotonic() - killed_at,
                         refused))
                # The next night counted both games once; an ended first night wrote game 1 back.
                self.assertEqual(self.missed(2)[0], 1)
                if sig == signal.SIGKILL:
                    self.assertEqual(out.count(b"GAME1 has more than"), 1)
                    self.assertEqual(self.missed(1)[0], 1)
                    continue
                self.assertIn(b"GAME1: host.exe was stopped because NITEJOB is ending.\n", out)
                self.assertTrue(out.endswith(b"NITEJOB was ended by signal %d (%s): GAME2 to GAME5 wait for the "
                                             b"next night.\n" % (sig, signal.strsignal(sig).encode())), out)
                self.assertEqual(self.missed(1)[0], 2)

    def test_a_program_past_the_time_limit_is_stopped_and_the_night_goes_on(self):
        for limit, said in (("1", b"1 second"), ("2", b"2 seconds")):
            with self.subTest(limit=limit):
                for name in ("hosts.pids", "grandchildren.pids"):
                    if os.path.exists(self.path(name)):
                        os.remove(self.path(name))
                started = time.monotonic()
                run = subprocess.run([program("nitejob")], cwd=self.dir, capture_output=True, timeout=60,
                                     env=dict(os.environ, NITEJOB_TIME_LIMIT=limit))
                seconds = time.monotonic() - started
                self.assertEqual(run.returncode, 0, run.stdout)
                for game in (1, 2):
                    self.assertIn(b"GAME%d: host.exe took longer than %s and was stopped; the night goes on.\n"
                                  % (game, said), run.stdout)
                self.assertEqual(len(self.pids("hosts.pids")), 2)
                self.assertEqual(self.old_processes(), [])  # the grandchildren went with their hosts
                self.assertGreaterEqual(seconds, 2 * int(limit))
                self.assertEqual(self.missed(2), [self.missed(1)[0]] * 11)

    def test_a_time_limit_that_is_not_one_is_named_and_the_default_holds(self):
        self.write("host.exe", "#!/bin/sh\nexit 0\n", 0o755)
        run = subprocess.run([program("nitejob")], cwd=self.dir, capture_output=True, timeout=20,
                             env=dict(os.environ, NITEJOB_TIME_LIMIT="1h"))
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stdout.split(b"\n")[0], b'NITEJOB_TIME_LIMIT="1h" is neither seconds (90) nor minutes '
                                                     b'(5m): each program may run for 60 minutes.')


if __name__ == "__main__":
    unittest.main()
