#!/usr/bin/env python3
"""What the character-set probe costs a caller whose terminal answers it:
the time from kydoor's start to its first screen (the clear that starts the
opening screen, as the terminal receives it), asking the terminal and with
KYDOOR_CHARSET=cp437 (no question), on three terminals:

- scripted: a pseudo-terminal held by the bench that answers each request at
  once, as a UTF-8 terminal would;
- tmux: a tmux pane (80 x 25, UTF-8) running terminal_relay.py, which joins
  it to the door's line;
- xterm: a light-themed xterm under Xvfb, the same way (left out with the
  reason when X cannot start).

RUNS (9) of each, the two ways alternating; medians. Beside them the round
trip, as the terminal sees it: from the request's arrival to the arrival of
the erase the door sends once both answers are in. Goal: asking costs no
more than one round trip over cp437 (the ratio at most 1.0, give or take the
measuring: the terminal's side is read every half millisecond).
Usage: bench/door_probe_bench.py   (KY_BIN: the programs, default build/bin)
"""
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
os.environ.setdefault("KY_BIN", os.path.join(HERE, "..", "build", "bin"))

from door_session import KYDOOR, door_sys  # noqa: E402
from light_xterm import RELAY, XUnavailable, start_xterm, start_xvfb  # noqa: E402

RUNS = int(os.environ.get("RUNS", 9))
DEADLINE = 10.0
POLL = 0.0005
REQUEST, ERASE, CLEAR = b"\x1b[6n", b"\r\x1b[K", b"\x1b[2J"


class Scripted:
    """A terminal of the bench's own on a pseudo-terminal: answers at once,
    its cursor moving one column for the probe's character."""

    def __init__(self):
        self.master, slave = os.openpty()
        self.line = os.ttyname(slave)
        self.slave = slave  # held open: each door opens the line by its name
        self.received = b""
        self.arrivals = {}
        self.lock = threading.Lock()
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        requests = 0
        while True:
            select.select([self.master], [], [])
            try:
                data = os.read(self.master, 65536)
            except OSError:  # closed at the end
                return
            with self.lock:
                self.received += data
                now = time.monotonic()
                for mark in (REQUEST, ERASE, CLEAR):
                    if mark not in self.arrivals and mark in self.received:
                        self.arrivals[mark] = now
            for _ in range(data.count(REQUEST)):
                requests += 1
                os.write(self.master, b"\x1b[5;%dR" % (2 - requests % 2))

    def begin(self):
        with self.lock:
            self.received, self.arrivals = b"", {}

    def arrival(self, mark):
        with self.lock:
            return self.arrivals.get(mark)

    def close(self):
        os.close(self.slave)


class Relayed:
    """A terminal running terminal_relay.py: what reached it is read from its dump."""

    def __init__(self, dump):
        self.dump = dump
        self.start = 0
        self.arrivals = {}

    def begin(self):
        self.start = os.path.getsize(self.dump) if os.path.exists(self.dump) else 0
        self.arrivals = {}

    def arrival(self, mark):
        if mark not in self.arrivals:
            with open(self.dump, "rb") as f:
                f.seek(self.start)
                if mark in f.read():
                    self.arrivals[mark] = time.monotonic()
        return self.arrivals.get(mark)


def tmux_terminal(folder):
    socket = "kyprobe-%d" % os.getpid()
    dump, keys, link = (os.path.join(folder, name) for name in ("tmux.dump", "tmux.keys", "tmux.line"))
    os.mkfifo(keys)
    command = "exec %s %s %s %s %s" % (sys.executable, RELAY, link, dump, keys)
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    subprocess.run(["tmux", "-L", socket, "-u", "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                    command], check=True, env=env)
    end = time.monotonic() + DEADLINE
    while not os.path.exists(link) and time.monotonic() < end:
        time.sleep(0.01)
    return Relayed(dump), link, lambda: subprocess.run(["tmux", "-L", socket, "kill-server"])


def xterm_terminal(folder):
    server, display = start_xvfb()
    dump, keys, link = (os.path.join(folder, name) for name in ("xterm.dump", "xterm.keys", "xterm.line"))
    xterm, _ = start_xterm(display, link, dump, keys)

    def close():
        for process in (xterm, server):
            process.terminate()
            process.wait()
    return Relayed(dump), link, close


def one_run(board, terminal, line, charset):
    """(seconds to the first screen, round trip or None) of one door."""
    terminal.begin()
    env = dict(os.environ, KYDOOR_COM1=line, KYDOOR_CHARSET=charset)
    started = time.monotonic()
    door = subprocess.Popen([KYDOOR, "/D"], cwd=board, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while terminal.arrival(CLEAR) is None:
            if time.monotonic() - started > DEADLINE:
                raise RuntimeError("no first screen from the door (%s)" % charset)
            terminal.arrival(REQUEST)
            terminal.arrival(ERASE)
            time.sleep(POLL)
    finally:
        door.terminate()
        door.wait()
    request, erase = terminal.arrival(REQUEST), terminal.arrival(ERASE)
    round_trip = erase - request if request is not None and erase is not None else None
    return terminal.arrival(CLEAR) - started, round_trip


def measure(name, board, terminal, line):
    asked, fixed, trips = [], [], []
    for _ in range(RUNS):
        first, trip = one_run(board, terminal, line, "auto")
        asked.append(first)
        trips.append(trip)
        fixed.append(one_run(board, terminal, line, "cp437")[0])
    ms = lambda seconds: seconds * 1000
    cost, trip = statistics.median(asked) - statistics.median(fixed), statistics.median(trips)
    print("%-9s %9.1f %9.1f %9.1f %11.2f %9.2f   %s" % (
        name, ms(statistics.median(asked)), ms(statistics.median(fixed)), ms(cost), ms(trip),
        cost / trip if trip > 0 else float("nan"), "yes" if cost <= trip + POLL else "NO"))


def main():
    folder = tempfile.mkdtemp(prefix="kyprobe-")
    board = os.path.join(folder, "board")
    for n in range(1, 6):
        os.makedirs(os.path.join(board, "GAME%d" % n))
    with open(os.path.join(board, "DOOR.SYS"), "w") as f:
        f.write(door_sys("Ann Example"))
    print("first screen after start, medians of %d runs (ms); cost = asking - cp437; round trip as the terminal sees it"
          % RUNS)
    print("%-9s %9s %9s %9s %11s %9s   %s" % ("terminal", "asking", "cp437", "cost", "round trip", "cost/trip",
                                             "goal (cost <= one round trip)"))
    try:
        scripted = Scripted()
        measure("scripted", board, scripted, scripted.line)
        scripted.close()
        for name, open_terminal in (("tmux", tmux_terminal), ("xterm", xterm_terminal)):
            try:
                terminal, line, close = open_terminal(folder)
            except XUnavailable as why:
                print("%-9s left out: X cannot start here: %s" % (name, why))
                continue
            try:
                measure(name, board, terminal, line)
            finally:
                close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
