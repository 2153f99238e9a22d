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

RUNS (9) of each, the two ways alternating; medians, and the median of the
runs' paired differences (start-up varies by more than the probe costs).
At the terminal, in the runs that ask: from the request's arrival to the
first screen's (what the probe costs the caller), and to the erase the door
sends once both answers are in (the round trip, the answers' way and the
erase's). Goal: the probe costs no more than one round trip, with at most
GOAL_OWN_WORK_MS of the door's own work beside it.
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
# The door's own work on the answers and the first screen, beside the round trip.
GOAL_OWN_WORK_MS = 1.0
DEADLINE = 10.0
REQUEST, ERASE, CLEAR = b"\x1b[6n", b"\r\x1b[K", b"\x1b[2J"


class Arrivals:
    """What reaches a terminal, read from `fd` as it comes, and when the
    marks first arrived since begin(); `answer` is called with each read."""

    def __init__(self, fd, answer=lambda data: None):
        self.fd, self.answer = fd, answer
        self.received, self.arrivals = b"", {}
        self.lock = threading.Lock()
        # Reads until the other end is closed: join it before closing `fd`.
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            select.select([self.fd], [], [])
            try:
                data = os.read(self.fd, 65536)
            except OSError:  # closed at the end
                return
            if not data:
                return
            now = time.monotonic()
            with self.lock:
                self.received += data
                for mark in (REQUEST, ERASE, CLEAR):
                    if mark not in self.arrivals and mark in self.received:
                        self.arrivals[mark] = now
            self.answer(data)

    def begin(self):
        with self.lock:
            self.received, self.arrivals = b"", {}

    def arrival(self, mark):
        with self.lock:
            return self.arrivals.get(mark)


def scripted_terminal(folder):
    """A terminal of the bench's own on a pseudo-terminal: answers each
    request at once, its cursor moving one column for the probe's character."""
    master, slave = os.openpty()  # the slave held open: each door opens the line by its name
    requests = [0]

    def answer(data):
        for _ in range(data.count(REQUEST)):
            requests[0] += 1
            os.write(master, b"\x1b[5;%dR" % (2 - requests[0] % 2))

    def close():
        os.close(slave)
        os.close(master)
    return Arrivals(master, answer), os.ttyname(slave), close


def relayed_dump(folder, name):
    """The paths for a terminal running terminal_relay.py, its dump a FIFO
    read here: (what reaches the terminal, dump, keys, line)."""
    dump, keys, link = (os.path.join(folder, name + suffix) for suffix in (".dump", ".keys", ".line"))
    os.mkfifo(dump)
    return Arrivals(os.open(dump, os.O_RDONLY | os.O_NONBLOCK)), dump, keys, link


def tmux_terminal(folder):
    socket = "kyprobe-%d" % os.getpid()
    arrivals, dump, keys, link = relayed_dump(folder, "tmux")
    os.mkfifo(keys)
    command = "exec %s %s %s %s %s" % (sys.executable, RELAY, link, dump, keys)
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    subprocess.run(["tmux", "-L", socket, "-u", "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                    command], check=True, env=env)
    end = time.monotonic() + DEADLINE
    while not os.path.exists(link) and time.monotonic() < end:
        time.sleep(0.01)
    return arrivals, link, lambda: subprocess.run(["tmux", "-L", socket, "kill-server"])


def xterm_terminal(folder):
    server, display = start_xvfb()
    arrivals, dump, keys, link = relayed_dump(folder, "xterm")
    xterm, _ = start_xterm(display, link, dump, keys)

    def close():
        for process in (xterm, server):
            process.terminate()
            process.wait()
    return arrivals, link, close


def one_run(board, terminal, line, charset):
    """When the door's request, erase and first screen reached the terminal,
    in seconds after the door's start (None for what never came)."""
    terminal.begin()
    env = dict(os.environ, KYDOOR_COM1=line, KYDOOR_CHARSET=charset)
    started = time.monotonic()
    door = subprocess.Popen([KYDOOR, "/D"], cwd=board, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while terminal.arrival(CLEAR) is None:
            if time.monotonic() - started > DEADLINE:
                raise RuntimeError("no first screen from the door (%s)" % charset)
            time.sleep(0.01)
    finally:
        door.terminate()
        door.wait()
    return {mark: (terminal.arrival(mark) - started if terminal.arrival(mark) is not None else None)
            for mark in (REQUEST, ERASE, CLEAR)}


def measure(name, board, terminal, line):
    asked, fixed = [], []
    for _ in range(RUNS):
        asked.append(one_run(board, terminal, line, "auto"))
        fixed.append(one_run(board, terminal, line, "cp437"))
    ms = lambda values: statistics.median(values) * 1000
    first_asked, first_fixed = ms([run[CLEAR] for run in asked]), ms([run[CLEAR] for run in fixed])
    paired = ms([a[CLEAR] - f[CLEAR] for a, f in zip(asked, fixed)])
    probe = ms([run[CLEAR] - run[REQUEST] for run in asked])
    trip = ms([run[ERASE] - run[REQUEST] for run in asked])
    print("%-9s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f   %s" % (
        name, first_asked, first_fixed, paired, probe, trip, probe - trip,
        "yes" if probe <= trip + GOAL_OWN_WORK_MS else "NO"))


def scratch_board(prefix):
    """A scratch folder with a board in it (GAME1 to GAME5, a DOOR.SYS):
    (folder, board)."""
    folder = tempfile.mkdtemp(prefix=prefix)
    board = os.path.join(folder, "board")
    for n in range(1, 6):
        os.makedirs(os.path.join(board, "GAME%d" % n))
    with open(os.path.join(board, "DOOR.SYS"), "w") as f:
        f.write(door_sys("Ann Example"))
    return folder, board


def main():
    folder, board = scratch_board("kyprobe-")
    print("Medians of %d runs each way (ms): the first screen after the door's start asking the terminal and with"
          % RUNS)
    print("cp437, the difference run by run; at the terminal, asking: request to first screen (the probe), request")
    print("to erase (the round trip), and what the door adds to the round trip.")
    print("%-9s %8s %8s %8s %8s %8s %8s   %s" % ("terminal", "asking", "cp437", "paired", "probe", "trip", "door",
                                                "goal (probe <= trip + %.1f ms)" % GOAL_OWN_WORK_MS))
    try:
        for name, open_terminal in (("scripted", scripted_terminal), ("tmux", tmux_terminal),
                                    ("xterm", xterm_terminal)):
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
