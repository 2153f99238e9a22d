#!/usr/bin/env python3
"""What the sysop's monitor costs a door node, with the node's own figures as
the peer measured in the same run:

- CPU time and wakeups of a door waiting at its menu for IDLE (10) seconds,
  without a monitor and with one attached (door_idle_bench.py measures a
  minute of it, with kymon, against a poll loop);
- bytes per second a monitor receives while the caller scrolls the game list
  page after page, against the bytes the caller receives;
- a SIZE (4 MiB) download with rz, best of RUNS (3), without a monitor and
  with one attached that never reads.
Usage: bench/monitor_bench.py   (KY_BIN: the programs, default build/bin)
"""
import os
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
os.environ.setdefault("KY_BIN", os.path.join(HERE, "..", "build", "bin"))

from door_idle_bench import counters  # noqa: E402
from door_session import MENU_PROMPT, DoorTestCase  # noqa: E402

IDLE = float(os.environ.get("IDLE", 10))
SIZE = int(os.environ.get("SIZE", 4 << 20))
RUNS = int(os.environ.get("RUNS", 3))
PAGES = int(os.environ.get("PAGES", 200))
ATTACH = b"H" + struct.pack(">H", 2) + b"\x01A"


class Monitor:
    """An attached monitor; a reading one counts what it receives in a thread."""

    def __init__(self, path, reading):
        self.sock = socket.socket(socket.AF_UNIX)
        self.sock.connect(path)
        self.sock.sendall(ATTACH)
        self.received = 0
        if reading:
            threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        while True:
            try:
                data = self.sock.recv(65536)
            except OSError:
                return
            if not data:
                return
            self.received += len(data)

    def close(self):
        self.sock.close()


class Bench(DoorTestCase):
    def caller_bytes(self, caller):
        return len(caller.received)

    def idle_cpu(self, caller, node):
        """CPU milliseconds and wakeups per second of the door waiting at the
        menu, without and with a monitor."""
        idle = {}
        for name in ("no monitor", "one monitor"):
            monitor = Monitor(node, True) if name == "one monitor" else None
            time.sleep(0.5)
            before = counters(caller.process.pid)
            time.sleep(IDLE)
            after = counters(caller.process.pid)
            idle[name] = ((after[0] - before[0]) / 1e6 / IDLE, (after[1] - before[1]) / IDLE)
            if monitor:
                monitor.close()
        return idle

    def scrolling(self, caller, node):
        """The game list, page after page, with a reading monitor: the
        seconds taken, the bytes to the caller and to the monitor."""
        monitor = Monitor(node, True)
        start_caller = self.caller_bytes(caller)
        start = time.monotonic()
        for _ in range(PAGES):
            caller.type(b"L\r")
            caller.answer(b"List Command (?/help): ", b"Q\r")
            caller.expect(MENU_PROMPT)
        seconds = time.monotonic() - start
        to_caller = self.caller_bytes(caller) - start_caller
        to_monitor = monitor.received
        monitor.close()
        return seconds, to_caller, to_monitor

    def downloads(self, caller, node, home, data):
        """The best time of a download without a monitor and with one that never reads."""
        best = {}
        for name in ("no monitor", "stalled monitor"):
            monitor = Monitor(node, False) if name == "stalled monitor" else None
            for _ in range(RUNS):
                caller.type(b"D\r")
                caller.answer(b"  - ", b"2\r")
                caller.expect(b"via Z-Modem.\r\n")
                begin = time.monotonic()
                status = subprocess.run(["rz", "-q", "-y"], cwd=home, stdin=caller.fd, stdout=caller.fd,
                                        stderr=subprocess.DEVNULL, timeout=120).returncode
                took = time.monotonic() - begin
                caller.expect(MENU_PROMPT)
                with open(os.path.join(home, "PLAYER5.RST"), "rb") as f:
                    self.assertEqual((status, f.read()), (0, data))
                best[name] = min(best.get(name, 1e9), took)
            if monitor:
                monitor.close()
        return best

    def test_bench(self):
        self.set_names(2, {5: "Ann Example"})
        home = self.path("caller")
        os.mkdir(home)
        data = os.urandom(SIZE)
        self.write("GAME2/PLAYER5.RST", data)
        caller = self.start("Ann Example")
        self.enter_menu(caller)
        node = self.path(".kymon", "1.sock")
        idle = self.idle_cpu(caller, node)
        seconds, to_caller, to_monitor = self.scrolling(caller, node)
        downloads = self.downloads(caller, node, home, data)
        self.quit(caller)

        print("\nidle door at the menu, %.0f s:" % IDLE)
        for name in ("no monitor", "one monitor"):
            cpu, wakeups = idle[name]
            print("  %-12s %8.4f ms CPU per second, %.3f wakeups per second" % (name, cpu, wakeups))
        print("  CPU ratio     %s" % ("%.2f" % (idle["one monitor"][0] / idle["no monitor"][0])
                                      if idle["no monitor"][0] else "- (no CPU time at all without a monitor)"))
        print("scrolling the game list %d times, %.2f s:" % (PAGES, seconds))
        print("  to the caller  %9d bytes %9.0f bytes/s" % (to_caller, to_caller / seconds))
        print("  to the monitor %9d bytes %9.0f bytes/s   ratio %.2f" % (
            to_monitor, to_monitor / seconds, to_monitor / max(to_caller, 1)))
        print("%d-byte download, best of %d:" % (SIZE, RUNS))
        print("  no monitor      %6.2f s" % downloads["no monitor"])
        print("  stalled monitor %6.2f s   ratio %.3f" % (
            downloads["stalled monitor"], downloads["stalled monitor"] / downloads["no monitor"]))

if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
