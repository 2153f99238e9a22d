#!/usr/bin/env python3
"""The door's transfers beside the bare engine on the same kind of line: what
the door's line layers and status window cost.

Download: kydoor's D to rz on the caller's side, against `kyzm send` holding
the line. Upload: sz on the caller's side to kydoor's U, against `kyzm recv`.
Each runs on a pseudo-terminal (the door on COM1) and on a socket (the door
handed the socket with /F). Every run checks the file. Per transfer: wall
time from the first Zmodem byte (the peer starts after the door's pause) to
the peer's end, CPU time of the door (or kyzm) per MiB, and, for the door,
the time from the peer's end to the next prompt. The time to the menu is
also measured after downloads of a small file by each npm Zmodem library
(when node and npm are there). System calls per KiB come from one further
run of each under `strace -c -f` (left out when strace is missing or may
not attach).

Both sides are measured alike: each door run has a bare twin right beside
it (which goes first alternates), both store into a file name that does not
exist yet, a first round warms the page cache and is left out, and with
three or more processors allowed the bench, the engine (door or kyzm) and
the peer each get one of their own. Figures are medians of RUNS (9) runs
of SIZE bytes (32 MiB) of random data with every run listed; the speed
ratio is given as the ratio of the medians and as the median of each door
run's ratio against its twin (the goal's figure: a pair shares the
machine's load of its moment). KINDS picks the lines ("pty socket"), PIN=0
leaves the processors to the scheduler, TMPDIR puts the files elsewhere
than the memory file system. MONITOR=1 keeps a sysop's monitor attached
to the door for the whole run, reading all it is served.
Usage: bench/door_transfer_bench.py   (KY_BIN: the programs, default build/bin)
"""
import contextlib
import os
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
os.environ.setdefault("KY_BIN", os.path.join(HERE, "..", "build", "bin"))

from door_session import MENU_PROMPT, Caller, DoorTestCase, door_sys  # noqa: E402
from kytest import HAVE_NPM, NPM_LIBRARIES, npm_receiver, program  # noqa: E402
from monitor_session import ATTACH  # noqa: E402

SIZE = int(os.environ.get("SIZE", 32 << 20))
RUNS = int(os.environ.get("RUNS", 9))
KINDS = os.environ.get("KINDS", "pty socket").split()
MONITOR = os.environ.get("MONITOR") == "1"
os.environ["KYDOOR_MAX_UPLOAD"] = str(SIZE)  # orders are small; the bench uploads SIZE
SMALL = bytes(range(256)) * 64  # the npm libraries' download: the time to the menu only
# Both sides store and read their files through the same code; on a disk the
# write-back and fsync of 32 MiB, shared with whatever else the machine
# writes, vary more than the line does. So the files go to a memory file
# system where there is one, unless TMPDIR names a place.
if "TMPDIR" not in os.environ and os.path.isdir("/dev/shm"):
    tempfile.tempdir = "/dev/shm"
FILES_ON = tempfile.gettempdir()
# The door pauses 100 ms before a transfer: the peer starts after it, so that
# the time counts from the door's first Zmodem byte.
PAUSE = 0.2


def cpu_roles():
    """The processors of (the bench, the engine, the peer) when there are
    three or more to choose from, else Nones."""
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < 3 or os.environ.get("PIN") == "0":
        return None, None, None
    return cpus[0], cpus[1], cpus[2]


BENCH_CPU, ENGINE_CPU, PEER_CPU = cpu_roles()


@contextlib.contextmanager
def on_cpu(cpu):
    """Programs started inside run on `cpu` (they inherit this thread's mask)."""
    if cpu is None:
        yield
        return
    os.sched_setaffinity(0, {cpu})
    try:
        yield
    finally:
        os.sched_setaffinity(0, {BENCH_CPU})


def pin(pid, cpu):
    """Every thread of a running program onto `cpu`."""
    if cpu is not None:
        for tid in os.listdir("/proc/%d/task" % pid):
            os.sched_setaffinity(int(tid), {cpu})


def line_pair(kind):
    """(the caller's end, the end a program holds) of a line of this kind."""
    if kind == "socket":
        a, b = socket.socketpair()
        return a.detach(), b.detach()
    caller, held = os.openpty()
    tty.setraw(held)
    return caller, held


def cpu_seconds(pid):
    """The time a running program's threads have spent on a processor, to the
    nanosecond (its clock-tick count in /proc/PID/stat is 10 ms coarse)."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
            total += int(f.read().split()[0])
    return total / 1e9


class SyscallCount:
    """strace -c -f on a running process, from start() until stop()."""

    def __init__(self, pid, path):
        self.path = path
        self.process = subprocess.Popen(["strace", "-c", "-f", "-q", "-o", path, "-p", str(pid)],
                                        stderr=subprocess.DEVNULL)
        time.sleep(0.5)  # the attach

    def stop(self):
        self.process.send_signal(signal.SIGINT)
        self.process.wait(timeout=30)
        return total_calls(self.path)


def total_calls(path):
    with open(path) as f:
        for line in f:
            if line.rstrip().endswith("total"):
                return int(line.split()[3])  # % time, seconds, usecs/call, calls
    return None


def run_peer(fd, argv, cwd):
    """Runs a Zmodem program on the caller's end of the line; (seconds, status).
    The wait blocks in waitpid: a wait with a timeout polls, every 50 ms at
    most, which would round transfers of a few tenths of a second to 50 ms.
    A timer kills a program that hangs instead."""
    start = time.monotonic()
    with on_cpu(PEER_CPU):
        process = subprocess.Popen(argv, cwd=cwd, stdin=fd, stdout=fd, stderr=subprocess.DEVNULL)
    watchdog = threading.Timer(300, process.kill)
    watchdog.start()
    try:
        status = process.wait()
    finally:
        watchdog.cancel()
    return time.monotonic() - start, status


def bare_engine(kind, argv, cwd, peer_argv, peer_cwd, strace_to=None):
    """kyzm holding one end of a fresh line, the peer on the other:
    (seconds, peer status, kyzm status, kyzm CPU seconds, system calls).
    As with the door, the peer starts once kyzm's first Zmodem bytes are on
    the line, so that kyzm's own start-up is not counted, in time or CPU."""
    caller, held = line_pair(kind)
    if strace_to:
        argv = ["strace", "-c", "-f", "-q", "-o", strace_to] + argv
    with on_cpu(ENGINE_CPU):
        process = subprocess.Popen(argv, cwd=cwd, stdin=held, stdout=held, stderr=subprocess.DEVNULL)
    os.close(held)
    select.select([caller], [], [], 30)
    start_cpu = 0 if strace_to else cpu_seconds(process.pid)
    seconds, status = run_peer(caller, peer_argv, peer_cwd)
    _, wait_status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(wait_status)
    os.close(caller)
    calls = total_calls(strace_to) if strace_to else None
    return seconds, status, process.returncode, usage.ru_utime + usage.ru_stime - start_cpu, calls


class Bench(DoorTestCase):
    @staticmethod
    def read_file(directory, name):
        with open(os.path.join(directory, name), "rb") as f:
            return f.read()

    def start_on(self, kind):
        if kind == "pty":
            return self.start("Ann Example")
        with open(os.path.join(self.dir, "DOOR.SYS"), "wb") as f:
            f.write(door_sys("Ann Example").encode("cp437"))
        caller, held = line_pair("socket")
        env = dict(os.environ, KYDOOR_LINE="fd:%d" % held)
        process = subprocess.Popen([program("kydoor"), "/D", "/F"], cwd=self.dir, env=env, pass_fds=(held,),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        os.close(held)
        self.addCleanup(self.stop, process)
        line = Caller(self, caller, process)
        self.addCleanup(line.hang_up)
        return line

    def attach_monitor(self):
        """A monitor on the door's node for the rest of the test, taking all it is sent."""
        monitor = socket.socket(socket.AF_UNIX)
        monitor.connect(self.path(".kymon", "1.sock"))
        monitor.sendall(ATTACH)
        reader = threading.Thread(target=lambda: all(iter(lambda: monitor.recv(65536), b"")), daemon=True)
        reader.start()
        self.addCleanup(monitor.close)

    @staticmethod
    def run_transfer(caller, command, game, ready, peer_argv, home):
        """Asks the door for a transfer (`command`, for `game`), waits for its
        `ready` line and the pause, then runs the caller's Zmodem program:
        (seconds, status, the moment it ended)."""
        caller.type(command)
        caller.answer(b"  - ", game)
        caller.expect(ready)
        time.sleep(PAUSE)
        seconds, status = run_peer(caller.fd, peer_argv, home)
        return seconds, status, time.monotonic()

    def door_download(self, caller, home, data):
        seconds, status, ended = self.run_transfer(caller, b"D\r", b"2\r", b"via Z-Modem.\r\n", ["rz", "-q", "-y"], home)
        caller.expect(MENU_PROMPT)
        to_menu = time.monotonic() - ended
        self.assertEqual((status, self.read_file(home, "PLAYER5.RST")), (0, data))
        os.unlink(os.path.join(home, "PLAYER5.RST"))
        return seconds, to_menu

    def door_upload(self, caller, home, data):
        seconds, status, ended = self.run_transfer(caller, b"U\r", b"2\r", b"menu. \r\n", ["sz", "-q", "up.trn"], home)
        caller.answer(b" Press RETURN to Continue....", b"\r")
        to_menu = time.monotonic() - ended
        caller.expect(MENU_PROMPT)
        self.assertEqual((status, self.read("GAME2/PLAYER5.TRN")), (0, data))
        os.unlink(self.path("GAME2/PLAYER5.TRN"))  # kyzm's upload, too, lands where no file is
        return seconds, to_menu

    def npm_download(self, caller, home, library):
        """A download of the small file by an npm library: the time from its end to the menu."""
        _, status, ended = self.run_transfer(caller, b"D\r", b"3\r", b"via Z-Modem.\r\n", npm_receiver(library), home)
        caller.expect(MENU_PROMPT)
        to_menu = time.monotonic() - ended
        self.assertEqual((status, self.read_file(home, "PLAYER5.RST")), (0, SMALL))
        os.unlink(os.path.join(home, "PLAYER5.RST"))
        return to_menu

    def test_bench(self):
        self.set_names(2, {5: "Ann Example"})
        self.set_names(3, {5: "Ann Example"})
        self.write("GAME3/PLAYER5.RST", SMALL)
        home = self.path("caller")
        os.mkdir(home)
        peer_dir = self.path("peer")
        os.mkdir(peer_dir)
        data = os.urandom(SIZE)
        self.write("GAME2/PLAYER5.RST", data)
        with open(os.path.join(home, "up.trn"), "wb") as f:
            f.write(data)
        if BENCH_CPU is not None:
            os.sched_setaffinity(0, {BENCH_CPU})
        use_strace = shutil.which("strace") is not None
        mib, kib = SIZE / (1 << 20), SIZE / 1024
        print("\n%d bytes, medians of %d runs%s; system calls from one run under strace; files in %s; %s" % (
            SIZE, RUNS, ", a monitor attached" if MONITOR else "", FILES_ON, "bench, engine and peer on processors %d, %d, %d" % (BENCH_CPU, ENGINE_CPU, PEER_CPU)
            if BENCH_CPU is not None else "processors not assigned"))
        for kind in KINDS:
            figures = {}  # name: {"s": [], "cpu": [], "menu": [], "calls": n}

            def add(name, **values):
                entry = figures.setdefault(name, {})
                for key, value in values.items():
                    entry.setdefault(key, []).append(value)

            caller = self.start_on(kind)
            self.enter_menu(caller)
            if MONITOR:
                self.attach_monitor()
            pid = caller.process.pid
            pin(pid, ENGINE_CPU)
            npm_menu = {}
            for library in NPM_LIBRARIES if HAVE_NPM else ():
                npm_menu[library] = [self.npm_download(caller, home, library) for _ in range(RUNS)]
            def bare_download(trace):
                result = bare_engine(kind, [program("kyzm"), "send", self.path("GAME2/PLAYER5.RST")], self.dir,
                                     ["rz", "-q", "-y"], home, trace)
                self.assertEqual(result[1:3] + (self.read_file(home, "PLAYER5.RST"),), (0, 0, data))
                os.unlink(os.path.join(home, "PLAYER5.RST"))
                return result

            def bare_upload(trace):
                result = bare_engine(kind, [program("kyzm"), "recv", "up.trn"], peer_dir, ["sz", "-q", "up.trn"],
                                     home, trace)
                self.assertEqual(result[1:3] + (self.read_file(peer_dir, "up.trn"),), (0, 0, data))
                os.unlink(os.path.join(peer_dir, "up.trn"))
                return result

            def door_step(name, transfer, traced, record):
                count = SyscallCount(pid, os.path.join(self.dir, "strace.txt")) if traced else None
                cpu = cpu_seconds(pid)
                seconds, to_menu = transfer(caller, home, data)
                cpu = cpu_seconds(pid) - cpu
                if traced:
                    add(name, calls=count.stop())
                elif record:
                    add(name, s=seconds, cpu=cpu, menu=to_menu)

            def bare_step(name, bare, traced, record):
                seconds, _, _, cpu, calls = bare(os.path.join(self.dir, "strace.txt") if traced else None)
                if traced:
                    add(name, calls=calls)
                elif record:
                    add(name, s=seconds, cpu=cpu)

            # Each door transfer runs right beside its bare twin, so that both
            # see the same load on the machine; which of the two goes first
            # alternates, so that neither always follows the other's file.
            # A first round is left out: it warms both programs' files in
            # the page cache.
            pairs = (("door D -> rz", self.door_download, "kyzm -> rz", bare_download),
                     ("sz -> door U", self.door_upload, "sz -> kyzm", bare_upload))
            for run in range(-1, RUNS + use_strace):
                traced, record = run == RUNS, run >= 0
                for name, transfer, peer, bare in pairs:
                    steps = [lambda: door_step(name, transfer, traced, record),
                             lambda: bare_step(peer, bare, traced, record)]
                    for step in steps if run % 2 == 0 else reversed(steps):
                        step()
            self.quit(caller)

            med = {name: {k: statistics.median(v) for k, v in entry.items() if v and v[0] is not None}
                   for name, entry in figures.items()}
            print("%s line:" % kind)
            for name, peer in (("door D -> rz", "kyzm -> rz"), ("sz -> door U", "sz -> kyzm")):
                door, bare = med[name], med[peer]
                print("  %-13s %6.3f s (%.3f-%.3f) %6.1f MB/s  CPU %5.3f s/MiB  to menu %4.0f ms (%.0f-%.0f)" % (
                    name, door["s"], min(figures[name]["s"]), max(figures[name]["s"]), SIZE / 1e6 / door["s"],
                    door["cpu"] / mib, door["menu"] * 1000, min(figures[name]["menu"]) * 1000,
                    max(figures[name]["menu"]) * 1000))
                print("  %-13s %6.3f s (%.3f-%.3f) %6.1f MB/s  CPU %5.3f s/MiB" % (
                    peer, bare["s"], min(figures[peer]["s"]), max(figures[peer]["s"]), SIZE / 1e6 / bare["s"],
                    bare["cpu"] / mib))
                paired = [b / d for b, d in zip(figures[peer]["s"], figures[name]["s"])]
                line = ("    speed ratio %.2f (median of the pairs' ratios, %.2f-%.2f; goal >= 0.95; ratio of the"
                        " medians %.2f)   CPU ratio %.2f (goal <= 1.3)") % (
                    statistics.median(paired), min(paired), max(paired), bare["s"] / door["s"],
                    door["cpu"] / bare["cpu"] if bare["cpu"] else float("nan"))
                if "calls" in door and "calls" in bare:
                    line += "   system calls/KiB %.2f vs %.2f, ratio %.2f (goal <= 1.5)" % (
                        door["calls"] / kib, bare["calls"] / kib, door["calls"] / bare["calls"])
                print(line)
                print("      runs, s: door %s; kyzm %s" % (
                    " ".join("%.3f" % x for x in figures[name]["s"]), " ".join("%.3f" % x for x in figures[peer]["s"])))
            for library, times in npm_menu.items():
                print("  %-13s to menu %4.0f ms (%.0f-%.0f; goal <= 50)" % (
                    library + " D", statistics.median(times) * 1000, min(times) * 1000, max(times) * 1000))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
