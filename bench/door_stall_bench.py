#!/usr/bin/env python3
"""Doors whose callers stop reading or read slowly, all at once: STALLED (16)
callers of each line kind (telnet socket, raw socket, pseudo-terminal) who
type keys ahead and then read nothing, and SLOW (16) callers who read 1000
bytes a second or one byte every 10 seconds (half each, over the three
kinds), for WINDOW (20) seconds and then stop reading too. Every caller
starts a long score listing (S, game 1) with keys typed ahead for its pauses.
Beside them, bare 200 ms poll() loops (poll_loop) in the same window.

Per door: its CPU share while it waits (CPU time over the window, read from
/proc/PID/schedstat; goal under 1 % of a core), its peak memory (VmHWM) and the time from
the moment its caller stopped reading to the end of the visit (the two
minutes of a line that takes nothing, plus what the end takes). Medians and
the largest of each kind, and the CPU share against the poll loops'.
Usage: bench/door_stall_bench.py   (KY_BIN: the programs, default build/bin)
"""
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
os.environ.setdefault("KY_BIN", os.path.join(HERE, "..", "build", "bin"))

from door_session import MENU_PROMPT, Caller, door_sys  # noqa: E402
from kytest import program  # noqa: E402
from line_stall_test import SCORE_LOG, TYPED_AHEAD, peak_kib  # noqa: E402

STALLED = int(os.environ.get("STALLED", 16))
SLOW = int(os.environ.get("SLOW", 16))
WINDOW = float(os.environ.get("WINDOW", 20))
LOOPS = 4
END_LIMIT = 180.0  # the most the bench waits for a visit to end
KINDS = ("telnet", "socket", "pty")


class Failure(Exception):
    pass


class Quiet:
    """What Caller needs of a test: a way to fail."""

    def fail(self, message):
        raise Failure(message)


def cpu_seconds(pid):
    """The process's CPU time so far, from the scheduler's nanosecond count."""
    try:
        with open("/proc/%d/schedstat" % pid) as f:
            return int(f.read().split()[0]) / 1e9
    except OSError:
        return None


class Node:
    """One door and its caller, who reads at `pace` (bytes a second, 0:
    nothing) until the window ends."""

    def __init__(self, board, number, kind, pace, label):
        self.kind, self.pace, self.label = kind, pace, label
        node_dir = os.path.join(board, "node%d" % number)
        os.makedirs(node_dir)
        with open(os.path.join(node_dir, "DOOR.SYS"), "w") as f:
            f.write(door_sys("Caller %d" % number))
        env = dict(os.environ, KYDOOR_CHARSET="cp437")
        env.pop("KYDOOR_LINE", None)
        if kind == "pty":
            caller_fd, door_fd = os.openpty()
            env["KYDOOR_COM1"] = os.ttyname(door_fd)
            command, fds = [program("kydoor"), "/D" + node_dir], ()
        else:
            door_end, caller_end = socket.socketpair()
            caller_fd, door_fd = caller_end.detach(), door_end.detach()
            env.update(KYDOOR_LINE="fd:%d" % door_fd, KYDOOR_TELNET="on" if kind == "telnet" else "off")
            command, fds = [program("kydoor"), "/F", "/D" + node_dir], (door_fd,)
        self.process = subprocess.Popen(command, cwd=board, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=fds)
        os.close(door_fd)
        self.caller = Caller(Quiet(), caller_fd, self.process)
        self.stopped_reading = None
        self.ended = None

    def start_listing(self):
        self.caller.answer(b"(Press a key to continue)", b" ")
        self.caller.answer(b"Press any key to continue.", b" ")
        self.caller.expect(MENU_PROMPT)
        self.caller.type(TYPED_AHEAD)

    def read_until(self, until):
        """Reads at the caller's pace until the time `until`, then stops reading."""
        if self.pace >= 1:
            while time.monotonic() < until:
                os.read(self.caller.fd, int(self.pace) // 10 or 1)
                time.sleep(0.1)
        elif self.pace > 0:
            while time.monotonic() < until:
                os.read(self.caller.fd, 1)
                time.sleep(min(1 / self.pace, max(0.0, until - time.monotonic())))
        self.stopped_reading = time.monotonic() if self.pace > 0 else self.stopped_reading


def median_and_most(values):
    values = [v for v in values if v is not None]
    return (statistics.median(values), max(values)) if values else (float("nan"), float("nan"))


def main():
    board = tempfile.mkdtemp(prefix="stall-bench-")
    for n in range(1, 6):
        os.mkdir(os.path.join(board, "GAME%d" % n))
    with open(os.path.join(board, "GAME1", "SCORE.LOG"), "w") as f:
        f.write(SCORE_LOG)
    nodes = []
    for i in range(STALLED * len(KINDS)):
        kind = KINDS[i % len(KINDS)]
        nodes.append(Node(board, len(nodes) + 1, kind, 0, "stalled, " + kind))
    for i in range(SLOW):
        kind, pace = KINDS[i % len(KINDS)], (1000 if i % 2 == 0 else 0.1)
        nodes.append(Node(board, len(nodes) + 1, kind, pace,
                          ("1000 bytes/s, " if pace == 1000 else "1 byte/10 s, ") + kind))
    loops = []
    for _ in range(LOOPS):
        loop_in, loop_out = os.pipe()
        loops.append((subprocess.Popen([program("poll_loop"), "200"], stdin=loop_in, stdout=subprocess.DEVNULL), loop_out))
        os.close(loop_in)
    for node in nodes:
        node.start_listing()
        if node.pace == 0:
            node.stopped_reading = time.monotonic()
    time.sleep(1.0)  # the listings fill the lines
    window_start = time.monotonic()
    cpu_start = {node: cpu_seconds(node.process.pid) for node in nodes}
    loop_cpu_start = [cpu_seconds(loop.pid) for loop, _ in loops]
    readers = [threading.Thread(target=node.read_until, args=(window_start + WINDOW,)) for node in nodes]
    for reader in readers:
        reader.start()
    for reader in readers:
        reader.join()
    window = time.monotonic() - window_start
    share = {}
    for node in nodes:
        now = cpu_seconds(node.process.pid)
        share[node] = None if now is None else (now - cpu_start[node]) / window
    loop_share = [(cpu_seconds(loop.pid) - start) / window for (loop, _), start in zip(loops, loop_cpu_start)]
    peak = {}
    end_by = time.monotonic() + END_LIMIT
    while time.monotonic() < end_by and any(node.ended is None for node in nodes):
        for node in nodes:
            if node.ended is None:
                peak[node] = peak_kib(node.process.pid) or peak.get(node)
                if node.process.poll() is not None:
                    node.ended = time.monotonic()
        time.sleep(0.25)
    for node in nodes:
        if node.process.poll() is None:
            node.process.kill()
        node.process.wait()
        node.caller.hang_up()
    for loop, loop_out in loops:
        os.close(loop_out)
        loop.wait()
    report(nodes, share, peak, statistics.median(loop_share), window)
    subprocess.run(["rm", "-rf", board])


def report(nodes, share, peak, loop_share, window):
    print("%d doors, window %.1f s; CPU share of a core while waiting (goal < 1 %%), against %d bare 200 ms poll() "
          "loops (median %.4f %%)" % (len(nodes), window, LOOPS, 100 * loop_share))
    print("%-28s %5s %16s %8s %16s %22s %8s" % ("callers", "doors", "CPU % med/max", "x loop", "peak MiB med/max",
                                                   "stall to end s med/max", "goal"))
    for label in dict.fromkeys(node.label for node in nodes):
        group = [node for node in nodes if node.label == label]
        cpu_med, cpu_max = median_and_most([share[n] for n in group])
        mem_med, mem_max = median_and_most([peak.get(n) for n in group])
        end_med, end_max = median_and_most(
            [n.ended - n.stopped_reading if n.ended and n.stopped_reading else None for n in group])
        held = "held" if cpu_max < 0.01 else "MISSED"
        print("%-28s %5d %7.4f/%7.4f %8.2f %7.1f/%7.1f %10.1f/%10.1f %8s" % (
            label, len(group), 100 * cpu_med, 100 * cpu_max, cpu_med / loop_share if loop_share else float("nan"),
            mem_med / 1024, mem_max / 1024, end_med, end_max, held))


if __name__ == "__main__":
    main()
