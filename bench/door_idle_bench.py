#!/usr/bin/env python3
"""What an idle door costs: kydoor nodes wait at their menu, each with its
caller's line on a pseudo-terminal, for IDLE (60) seconds, beside bare
poll() loops (poll_loop: 200 ms slices on a pseudo-terminal, the least a
door that polls for its clock-driven work costs) in the same window. RUNS
(5) processes of each kind:

- door, no terminal: the node alone;
- door, local screen: the door in a tmux pane (80 x 25), the sysop's
  terminal, with the status line on it;
- door, monitor: a node without a terminal with kymon attached in a tmux pane;
- door, screen + monitor: the door in a tmux pane with kymon attached too;
- kymon (no terminal) and kymon (screen): the attached monitors themselves.

Before each of two windows every caller presses a key that does nothing,
which starts the door's watch afresh; a window ends before the first
door's bell a minute later, so it holds nothing but waiting at the menu.
Window 1, undisturbed: CPU time (/proc/PID/schedstat), wakeups (context
switches, /proc/PID/status) and read() calls (/proc/PID/io). Window 2
counts the system calls under `strace -c`: waits (poll() calls), reads
that found nothing (EAGAIN) and all calls. Each figure is the median over
the RUNS processes of a kind; the CPU ratio is the kind's / the poll
loop's.
Usage: bench/door_idle_bench.py   (KY_BIN: the programs, default build/bin)
"""
import os
import re
import shlex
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

from door_session import DEADLINE, KYDOOR, MENU_PROMPT, Caller, DoorTestCase, door_sys  # noqa: E402
from kytest import program, wait_for_rows  # noqa: E402

KYMON = program("kymon")
IDLE = float(os.environ.get("IDLE", 60))
RUNS = int(os.environ.get("RUNS", 5))
SETTLE = 0.5
# A window ends this long after the key that started it, before the bell (61 s).
BEFORE_BELL = 60.5
# The probe of the caller's character set is a second of start-up for
# every node; the callers here never answer it.
CHARSET = {"KYDOOR_CHARSET": "cp437"}
# Goals for the doors: wakeups a second, empty reads, CPU against the loop.
GOAL_WAKEUPS, GOAL_EMPTY, GOAL_CPU = 1.0, 0, 0.5
WAITS = ("poll", "ppoll", "select", "pselect6", "epoll_wait", "restart_syscall")
READS = ("read", "readv", "recvfrom", "recvmsg")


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


class Bench(DoorTestCase):
    def setUp(self):
        super().setUp()
        self.tmux_socket = "kyidle-%d-%d" % (os.getpid(), time.monotonic_ns())
        self.tmux_config = self.write("tmux.conf", "set -g status off\nset -g default-terminal screen\n")
        self.addCleanup(subprocess.run, ["tmux", "-L", self.tmux_socket, "kill-server"], stderr=subprocess.DEVNULL)
        self.panes = 0

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.tmux_socket, "-f", self.tmux_config, *args], check=True, timeout=10,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout.decode("utf-8", "replace")

    def in_pane(self, command):
        """Runs the command in a pane of its own (80 x 25) as the pane's
        process; returns the pane's name and the process id."""
        self.panes += 1
        name = "p%d" % self.panes
        self.tmux("new-session", "-d", "-s", name, "-x", "80", "-y", "25", "-c", self.dir, "exec " + command)
        return name, int(self.tmux("display-message", "-p", "-t", name, "#{pane_pid}").strip())

    def pane_rows(self, name):
        return self.tmux("capture-pane", "-p", "-t", name).split("\n")

    def door(self, node, on_screen):
        """A node at its menu, on the sysop's terminal or without one; (caller, pid)."""
        if not on_screen:
            caller = self.start("Ann Example", node=node, environment=CHARSET)
            self.enter_menu(caller)
            return caller, caller.process.pid
        folder = self.path("node%d" % node)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "DOOR.SYS"), "wb") as f:
            f.write(door_sys("Ann Example").encode("cp437"))
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        settings = " ".join("%s=%s" % item for item in CHARSET.items())
        _, pid = self.in_pane("env %s KYDOOR_COM1=%s %s /D%s" % (
            settings, shlex.quote(os.ttyname(slave)), shlex.quote(KYDOOR), shlex.quote(folder)))
        caller = Caller(self, master, None)
        self.enter_menu(caller)
        return caller, pid

    def monitor(self, door_pid):
        """kymon attached to the node of that door, in a pane; its process id."""
        # The first node serves as "1", every later one under its process id.
        node = "p%d" % door_pid
        if not os.path.exists(self.path(".kymon", node + ".sock")):
            node = "1"
        name, pid = self.in_pane("%s -C %s %s" % (shlex.quote(KYMON), shlex.quote(self.dir), node))
        wait_for_rows(self, lambda: self.pane_rows(name), "Command (?/help):", DEADLINE, "kymon " + node)
        return pid

    def poll_loop(self):
        master, slave = os.openpty()
        loop = subprocess.Popen([program("poll_loop"), "200"], stdin=slave, stdout=subprocess.DEVNULL)
        os.close(slave)
        self.addCleanup(lambda: (os.close(master), loop.wait(timeout=10)))
        return loop.pid

    def restart_watches(self, callers):
        """Every caller presses a key that does nothing; returns the time by
        which a window must end, before the first door's bell."""
        first = time.monotonic()
        for caller in callers:
            caller.type(b"P\r")
        for caller in callers:
            caller.expect(MENU_PROMPT)
        time.sleep(SETTLE)
        return first + BEFORE_BELL

    def idle_window(self, end, pids):
        """{pid: (CPU ns, context switches, read() calls)} over the window; its seconds."""
        start = time.monotonic()
        before = {pid: counters(pid) for pid in pids}
        time.sleep(max(0.0, min(IDLE, end - start)))
        after = {pid: counters(pid) for pid in pids}
        seconds = time.monotonic() - start
        for pid in pids:
            self.assertTrue(os.path.exists("/proc/%d" % pid), "a process ended while idle")
        return {pid: [a - b for a, b in zip(after[pid], before[pid])] for pid in pids}, seconds

    def strace_window(self, end, pids):
        """{pid: {syscall: (calls, errors)}} over the window; its seconds."""
        scratch = tempfile.mkdtemp(prefix="kyidle-")
        self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
        tracers = {}
        for pid in pids:
            path = os.path.join(scratch, "%d.strace" % pid)
            tracers[pid] = (path, subprocess.Popen(["strace", "-c", "-f", "-o", path, "-p", str(pid)],
                                                   stderr=subprocess.DEVNULL))
        start = time.monotonic()
        time.sleep(max(0.0, min(IDLE, end - start)))
        for _, tracer in tracers.values():
            tracer.send_signal(signal.SIGINT)
        seconds = time.monotonic() - start
        for _, tracer in tracers.values():
            tracer.wait(timeout=30)
        return {pid: strace_counts(path) for pid, (path, _) in tracers.items()}, seconds

    def test_bench(self):
        kinds = {kind: [] for kind in ("door, no terminal", "door, local screen", "door, monitor",
                                       "door, screen + monitor", "kymon (no terminal)", "kymon (screen)")}
        callers = []
        for kind, on_screen, watched in (("door, no terminal", False, False), ("door, local screen", True, False),
                                         ("door, monitor", False, True), ("door, screen + monitor", True, True)):
            for _ in range(RUNS):
                caller, pid = self.door(len(callers) + 1, on_screen)
                callers.append(caller)
                kinds[kind].append(pid)
                if watched:
                    kinds["kymon (screen)" if on_screen else "kymon (no terminal)"].append(self.monitor(pid))
        kinds["poll loop"] = [self.poll_loop() for _ in range(RUNS)]
        pids = [pid for group in kinds.values() for pid in group]

        # Window 1: nothing but the processes themselves; window 2 under strace.
        delta, seconds = self.idle_window(self.restart_watches(callers), pids)
        counted, traced = self.strace_window(self.restart_watches(callers), pids)
        for caller in callers:
            caller.type(b"Q\r")

        def figures(group):
            def calls(pid, names, errors=False):
                return sum(counted[pid].get(name, (0, 0))[1 if errors else 0] for name in names)

            return {
                "cpu_ms": median([delta[p][0] / 1e6 for p in group]),
                "wakeups": median([delta[p][1] / seconds for p in group]),
                "reads": median([delta[p][2] for p in group]),
                # A wait that strace interrupted at attaching resumes as restart_syscall.
                "waits": median([calls(p, WAITS) for p in group]),
                "empty": median([calls(p, READS, errors=True) for p in group]),
                "calls": median([sum(c for c, _ in counted[p].values()) for p in group]),
            }

        table = {kind: figures(group) for kind, group in kinds.items()}
        loop_cpu = table["poll loop"]["cpu_ms"]
        print("\nidle at the menu, medians of %d processes of each kind in the same windows (%.1f s, %.1f s):" % (
            RUNS, seconds, traced))
        print("%-24s %9s %7s %9s %7s %7s %7s %7s" % (
            "", "CPU ms", "/loop", "wakeup/s", "reads", "waits", "empty", "calls"))
        for kind, row in table.items():
            print("%-24s %9.3f %7.3f %9.3f %7.0f %7.0f %7.0f %7.0f" % (
                kind, row["cpu_ms"], row["cpu_ms"] / loop_cpu if loop_cpu else 0.0, row["wakeups"], row["reads"],
                row["waits"], row["empty"], row["calls"]))
        print("(reads: read() calls in window 1; waits, empty reads and all system calls: window 2 under strace)")
        print("goal for every door and monitor: wakeups/s <= %.0f, empty reads %d, CPU <= %.1f x the poll loop" % (
            GOAL_WAKEUPS, GOAL_EMPTY, GOAL_CPU))
        for kind, row in table.items():
            if kind == "poll loop":
                continue
            held = (row["wakeups"] <= GOAL_WAKEUPS and row["empty"] <= GOAL_EMPTY and loop_cpu and
                    row["cpu_ms"] / loop_cpu <= GOAL_CPU)
            print("  %-24s %s" % (kind, "held" if held else "MISSED"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
