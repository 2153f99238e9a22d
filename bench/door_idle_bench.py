#!/usr/bin/env python3
"""What an idle door costs: RUNS (5) kydoor nodes without a terminal wait at
their menu, each with its caller's line on a pseudo-terminal, for IDLE (60,
at most 60: the bell rings a second later) seconds, beside as many bare
poll() loops (poll_loop: 200 ms slices on a pseudo-terminal, the least a
door that polls for its clock-driven work costs) in the same window.

Window 1, undisturbed: CPU time (/proc/PID/schedstat), wakeups (context
switches, /proc/PID/status) and read() calls (/proc/PID/io). Then every
caller presses a key that does nothing, which starts the door's watch
afresh, and window 2 counts the system calls under `strace -c`: poll()
calls, read() calls that found nothing (EAGAIN) and all calls. Each
figure is the median over the RUNS processes; the ratios are door / poll
loop.
Usage: bench/door_idle_bench.py   (KY_BIN: the programs, default build/bin)
"""
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
os.environ.setdefault("KY_BIN", os.path.join(HERE, "..", "build", "bin"))

from door_session import MENU_PROMPT, DoorTestCase  # noqa: E402
from kytest import program  # noqa: E402

IDLE = min(float(os.environ.get("IDLE", 60)), 60.0)
RUNS = int(os.environ.get("RUNS", 5))
SETTLE = 0.5


def counters(pid):
    """CPU nanoseconds, context switches and read() calls of a process so far."""
    with open("/proc/%d/schedstat" % pid) as f:
        cpu_ns = int(f.read().split()[0])
    switches = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                switches += int(line.split()[1])
    with open("/proc/%d/io" % pid) as f:
        reads = int(re.search(r"^syscr:\s*(\d+)", f.read(), re.M).group(1))
    return cpu_ns, switches, reads


def strace_counts(path):
    """{syscall: (calls, errors)} from a `strace -c` table."""
    counts = {}
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 5 and re.match(r"^[\d.]+$", fields[0]) and fields[-1] != "total":
                calls = int(fields[3])
                errors = int(fields[4]) if len(fields) == 6 else 0
                counts[fields[-1]] = (calls, errors)
    return counts


def median(values):
    return statistics.median(values) if values else 0.0


def ratio(door, peer):
    return "%.3f" % (door / peer) if peer else "-"


class Bench(DoorTestCase):
    def start_peer(self):
        master, slave = os.openpty()
        peer = subprocess.Popen([program("poll_loop"), "200"], stdin=slave, stdout=subprocess.DEVNULL)
        os.close(slave)
        self.addCleanup(self.end_peer, peer, master)
        return peer

    def end_peer(self, peer, master):
        os.close(master)
        peer.wait(timeout=10)

    def test_bench(self):
        callers = []
        for node in range(1, RUNS + 1):
            caller = self.start("Ann Example", node=node)
            self.enter_menu(caller)
            callers.append(caller)
        peers = [self.start_peer() for _ in range(RUNS)]
        doors = [c.process.pid for c in callers]
        loops = [p.pid for p in peers]

        # Window 1: nothing but the processes themselves.
        time.sleep(SETTLE)
        before = {pid: counters(pid) for pid in doors + loops}
        time.sleep(IDLE)
        after = {pid: counters(pid) for pid in doors + loops}
        delta = {pid: [a - b for a, b in zip(after[pid], before[pid])] for pid in before}
        for caller in callers:
            self.assertIsNone(caller.process.poll(), "a door ended while idle")

        # Window 2: system calls, after a key that restarts each door's watch.
        for caller in callers:
            caller.type(b"P\r")
            caller.expect(MENU_PROMPT)
        time.sleep(SETTLE)
        traces = {}
        tracers = []
        scratch = tempfile.mkdtemp(prefix="kyidle-")
        self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
        for pid in doors + loops:
            traces[pid] = os.path.join(scratch, "%d.strace" % pid)
            tracers.append(subprocess.Popen(["strace", "-c", "-f", "-o", traces[pid], "-p", str(pid)],
                                            stderr=subprocess.DEVNULL))
        time.sleep(IDLE)
        for tracer in tracers:
            tracer.send_signal(signal.SIGINT)
            tracer.wait(timeout=30)
        counted = {pid: strace_counts(traces[pid]) for pid in traces}
        for caller in callers:
            self.quit(caller)

        def figures(pids):
            # A wait that strace interrupted at attaching resumes as restart_syscall.
            polls = [sum(counted[p].get(name, (0, 0))[0] for name in ("poll", "ppoll", "restart_syscall"))
                     for p in pids]
            calls = [sum(c for c, _ in counted[p].values()) for p in pids]
            empty = [counted[p].get("read", (0, 0))[1] for p in pids]
            return {
                "cpu_ms": median([delta[p][0] / 1e6 for p in pids]),
                "wakeups": median([delta[p][1] / IDLE for p in pids]),
                "reads": median([delta[p][2] for p in pids]),
                "polls": median(polls),
                "empty": median(empty),
                "calls": median(calls),
            }

        door, peer = figures(doors), figures(loops)
        print("\nidle at the menu, %.0f s, median of %d doors and %d poll loops in the same window:" % (
            IDLE, RUNS, RUNS))
        print("                                     kydoor   poll loop   ratio")
        rows = [
            ("CPU, ms", "cpu_ms", "%10.3f"),
            ("wakeups per second", "wakeups", "%10.3f"),
            ("read() calls (window 1)", "reads", "%10.0f"),
            ("poll() calls (window 2)", "polls", "%10.0f"),
            ("empty read()s (window 2)", "empty", "%10.0f"),
            ("all system calls (window 2)", "calls", "%10.0f"),
        ]
        for label, key, form in rows:
            print("  %-29s%s  %s   %s" % (label, form % door[key], form % peer[key], ratio(door[key], peer[key])))
        print("  CPU share of one core: kydoor %.4f%%, poll loop %.4f%%" % (
            door["cpu_ms"] / IDLE / 10, peer["cpu_ms"] / IDLE / 10))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
