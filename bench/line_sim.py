#!/usr/bin/env python3
"""Runs a file transfer between two programs over a simulated serial line
and reports what the line carried and how the transfer went.

The sender's standard output goes to the receiver's standard input ("fwd")
and the receiver's output back to the sender's input ("back"), each through
one direction of the line (line_model.py): a rate of --bps bits a second
(ten bits a byte, as 8N1 framing), bit errors (--ber, a chance per bit) and
dropped bursts (--drop, a chance per byte that a burst of --burst bytes
begins there), the errors placed from --seed the same way every run. On a
paced line each program's end of its pipes holds 4 KiB, as a serial port's
transmit buffer would. --direct joins the two programs by plain pipes with
nothing between them instead.

The commands run under bash: the sender in the file's folder, the receiver in
a fresh WORKDIR/recv; {file} stands for the file's path, {name} for its base
name. The file is an existing PATH, or SIZE (16K, 1M) random bytes, the same
bytes for the same seed. The received file is the one of that name in the
receiver's folder, or the only file there.

The report (one JSON line appended to --json, a readable line on the
standard output unless --quiet): wall time to the later end, exit codes,
throughput, efficiency against the line rate, the CPU time of both programs
and of the relay, whether the file arrived intact, and per direction the
bytes carried and delivered, the bits flipped, the bursts dropped and their
bytes. The exit status is 0 when the file arrived intact.

Usage: line_sim.py --send CMD --recv CMD --file SIZE|PATH [--bps BITS]
       [--ber P] [--drop P] [--burst N] [--seed S] [--direct]
       [--timeout S] [--workdir DIR] [--json FILE] [--label TEXT] [--quiet]
"""
import argparse
import collections
import errno
import fcntl
import hashlib
import json
import math
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from line_model import UNPACED_READ, Line, Noise, parse_size

F_SETPIPE_SZ = 1031
PACED_PIPE = 4096            # bytes a program's end of a paced line holds
UNPACED_HIGH = 1 << 20       # an unpaced direction stops reading while this much waits


class Direction:
    """One direction's descriptors around its line: reads the producer while
    the line has room, writes what arrived to the consumer. What waits for
    the consumer stays in the pieces it arrived in, so that a partial write
    moves no bytes."""

    def __init__(self, src, dst, line):
        self.src, self.dst, self.line = src, dst, line
        self.waiting = collections.deque()   # pieces that arrived, the first one written up to `written`
        self.written = 0
        self.waiting_bytes = 0
        self.high = line.slice if line.rate else UNPACED_HIGH
        self.closed = []          # descriptors closed since the last watch

    def wants_read(self, now):
        if self.src is None:
            return False
        if self.dst is None:
            return True           # the consumer has gone: drain the producer
        return self.waiting_bytes < self.high and self.line.room(now) > 0

    def read(self, now):
        try:
            data = os.read(self.src, UNPACED_READ if self.dst is None else self.line.room(now))
        except BlockingIOError:
            return
        except OSError as error:
            if error.errno not in (errno.EIO, errno.EBADF):
                raise
            data = b""
        if not data:
            self._close(self.src)
            self.src = None
        elif self.dst is not None:
            self.line.offer(data, now)

    def settle(self, now):
        """Takes what has crossed; closes the consumer's input once the
        producer has ended and everything it sent has been written."""
        arrived = self.line.arrived(now)
        if self.dst is None:
            return
        if arrived:
            self.waiting.append(arrived)
            self.waiting_bytes += len(arrived)
        if self.src is None and self.line.empty() and not self.waiting:
            self._close_dst()

    def write(self):
        piece = self.waiting[0]
        try:
            n = os.write(self.dst, memoryview(piece)[self.written:])
        except BlockingIOError:
            return
        except OSError as error:
            if error.errno != errno.EPIPE:
                raise
            self._close_dst()     # the consumer has gone; what it did not read is lost
            return
        self.waiting_bytes -= n
        self.written += n
        if self.written == len(piece):
            self.waiting.popleft()
            self.written = 0

    def _close_dst(self):
        self._close(self.dst)
        self.dst = None
        self.waiting.clear()
        self.waiting_bytes = self.written = 0

    def _close(self, fd):
        os.close(fd)
        self.closed.append(fd)

    def watch(self, poller, now):
        """Registers the descriptors this direction waits on; the seconds
        until its line changes by itself."""
        for fd in self.closed + [fd for fd in (self.src, self.dst) if fd is not None]:
            try:
                poller.unregister(fd)
            except KeyError:
                pass              # was not registered
        self.closed = []
        if self.wants_read(now):
            poller.register(self.src, select.POLLIN)
        if self.waiting:
            poller.register(self.dst, select.POLLOUT)
        change = self.line.next_change(now)
        return math.inf if change is None else change

    def close(self):
        for fd in (self.src, self.dst):
            if fd is not None:
                os.close(fd)


def make_pipe(size):
    read_end, write_end = os.pipe()
    if size:
        fcntl.fcntl(write_end, F_SETPIPE_SZ, size)
    return read_end, write_end


class Programs:
    """The sender and the receiver: started in their folders, each in a
    session of its own (so a timeout ends all they started), reaped with
    their CPU time as they end."""

    def __init__(self, commands, folders, stdins, stdouts, workdir):
        self.procs, self.ended, self.pidfds = {}, {}, {}
        self.start = time.monotonic()
        for role in ("send", "recv"):
            with open(os.path.join(workdir, role + ".err"), "wb") as err:
                self.procs[role] = subprocess.Popen(
                    ["bash", "-c", "exec " + commands[role]], cwd=folders[role], stdin=stdins[role],
                    stdout=stdouts[role], stderr=err, start_new_session=True)
            self.pidfds[os.pidfd_open(self.procs[role].pid)] = role

    def reap(self, role, now, block=False):
        if role in self.ended:
            return
        pid, status, usage = os.wait4(self.procs[role].pid, 0 if block else os.WNOHANG)
        if pid:
            self.ended[role] = (now, os.waitstatus_to_exitcode(status), usage.ru_utime + usage.ru_stime)

    def stop(self):
        """Ends what still runs after a timeout."""
        for role, proc in self.procs.items():
            if role not in self.ended:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.reap(role, time.monotonic(), block=True)

    def close(self):
        for fd in self.pidfds:
            os.close(fd)


def relay(programs, directions, deadline):
    """Moves the bytes until both programs have ended; True on a timeout."""
    poller = select.poll()
    for fd in programs.pidfds:
        poller.register(fd, select.POLLIN)
    handlers = {}
    for d in directions:
        handlers[d.src] = d.read
        handlers[d.dst] = lambda now, d=d: d.write()
    while len(programs.ended) < 2:
        now = time.monotonic()
        if now >= deadline:
            return True
        wait = deadline - now
        for d in directions:
            d.settle(now)
            wait = min(wait, d.watch(poller, now))
        ready = poller.poll(math.ceil(wait * 1000))
        now = time.monotonic()
        for fd, _ in ready:
            if fd in programs.pidfds:
                programs.reap(programs.pidfds[fd], now)
                poller.unregister(fd)
            else:
                handlers[fd](now)
    return False


def run_transfer(args, path, recvdir):
    """One transfer; returns the programs, the directions and the timeout flag."""
    subst = {"file": path, "name": os.path.basename(path)}
    commands = {"send": args.send.format(**subst), "recv": args.recv.format(**subst)}
    folders = {"send": os.path.dirname(path), "recv": recvdir}
    pipe_size = PACED_PIPE if args.bps and not args.direct else 0
    to_send, to_recv = make_pipe(pipe_size), make_pipe(pipe_size)
    from_send, from_recv = (to_recv, to_send) if args.direct else (make_pipe(pipe_size), make_pipe(pipe_size))
    programs = Programs(commands, folders, {"send": to_send[0], "recv": to_recv[0]},
                        {"send": from_send[1], "recv": from_recv[1]}, args.workdir)
    kept = [] if args.direct else [from_send[0], to_recv[1], from_recv[0], to_send[1]]
    for fd in {*to_send, *from_send, *to_recv, *from_recv} - set(kept):
        os.close(fd)
    directions = []
    if not args.direct:
        for fd in kept:
            os.set_blocking(fd, False)
        rate = args.bps / 10.0
        for name, src, dst in (("fwd", from_send[0], to_recv[1]), ("back", from_recv[0], to_send[1])):
            noise = Noise(args.ber, args.drop, args.burst, args.seed, name)
            directions.append(Direction(src, dst, Line(rate, noise)))
    timed_out = relay(programs, directions, programs.start + args.timeout)
    if timed_out:
        programs.stop()
    for d in directions:
        d.close()
    programs.close()
    return programs, directions, timed_out


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def received_file(recvdir, name):
    files = [f for f in os.listdir(recvdir) if os.path.isfile(os.path.join(recvdir, f))]
    if name in files:
        return os.path.join(recvdir, name)
    return os.path.join(recvdir, files[0]) if len(files) == 1 else None


def report(args, path, recvdir, programs, directions, timed_out):
    size = os.path.getsize(path)
    got = received_file(recvdir, os.path.basename(path))
    wall = max(t for t, _, _ in programs.ended.values()) - programs.start
    throughput = size / wall if wall > 0 else 0.0
    rate = args.bps / 10.0 if args.bps and not args.direct else None
    result = {
        "label": args.label, "wall_s": round(wall, 4), "size": size,
        "recv_size": os.path.getsize(got) if got else None,
        "sha256_ok": bool(got) and os.path.getsize(got) == size and sha256_of(got) == sha256_of(path),
        "send_rc": programs.ended["send"][1], "recv_rc": programs.ended["recv"][1], "timed_out": timed_out,
        "throughput_Bps": round(throughput, 1), "line_Bps": rate,
        "efficiency": round(throughput / rate, 4) if rate else None,
        "cpu_send_s": round(programs.ended["send"][2], 3), "cpu_recv_s": round(programs.ended["recv"][2], 3),
    }
    for name, d in zip(("fwd", "back"), directions):
        result[name] = d.line.report()
    return result


def readable(result):
    line = "%s  wall %.3f s  %.1f kB/s  rc %s/%s  cpu %.3f/%.3f s" % (
        "intact" if result["sha256_ok"] else "NOT INTACT", result["wall_s"], result["throughput_Bps"] / 1e3,
        result["send_rc"], result["recv_rc"], result["cpu_send_s"], result["cpu_recv_s"])
    if result["efficiency"] is not None:
        line += "  efficiency %.1f%%" % (100 * result["efficiency"])
    for name in ("fwd", "back"):
        if name in result:
            d = result[name]
            line += "  %s %d carried, %d flips, %d drops (%d bytes)" % (
                name, d["carried"], d["flips"], d["drops"], d["dropped"])
    return line + ("  TIMED OUT" if result["timed_out"] else "")


def file_to_send(file_or_size, workdir, seed):
    if os.path.isfile(file_or_size):
        return os.path.abspath(file_or_size)
    size = parse_size(file_or_size)
    folder = os.path.join(workdir, "send")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "line_%d.bin" % size)
    with open(path, "wb") as f:
        f.write(os.urandom(size) if seed is None else random.Random(seed).randbytes(size))
    return path


def arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--send", required=True, help="the sender's command")
    parser.add_argument("--recv", required=True, help="the receiver's command")
    parser.add_argument("--file", required=True, help="the file to send, or the size of a random one")
    parser.add_argument("--bps", type=float, default=0, help="line rate each way in bits a second (0: unpaced)")
    parser.add_argument("--ber", type=float, default=0, help="chance that a bit on the line flips")
    parser.add_argument("--drop", type=float, default=0, help="chance that a burst of lost bytes begins at a byte")
    parser.add_argument("--burst", type=int, default=1, help="bytes a drop loses")
    parser.add_argument("--seed", type=int, default=None, help="where the errors fall, and the random file's bytes")
    parser.add_argument("--direct", action="store_true", help="plain pipes between the programs, no line")
    parser.add_argument("--timeout", type=float, default=600, help="seconds before both programs are killed")
    parser.add_argument("--workdir", default=None, help="folder for the random file and the receiver's folder")
    parser.add_argument("--json", default=None, help="append the report to this file as one JSON line")
    parser.add_argument("--label", default="", help="label written into the report")
    parser.add_argument("--quiet", action="store_true", help="no readable report")
    args = parser.parse_args(argv)
    if args.direct and (args.bps or args.ber or args.drop):
        parser.error("--direct joins the programs without a line: no --bps, --ber or --drop")
    return args


def main(argv=None):
    args = arguments(argv)
    scratch = args.workdir is None
    args.workdir = os.path.abspath(args.workdir or tempfile.mkdtemp(prefix="line_sim-"))
    recvdir = os.path.join(args.workdir, "recv")
    shutil.rmtree(recvdir, ignore_errors=True)
    os.makedirs(recvdir)
    path = file_to_send(args.file, args.workdir, args.seed)
    relay_cpu = time.process_time()
    programs, directions, timed_out = run_transfer(args, path, recvdir)
    relay_cpu = time.process_time() - relay_cpu
    result = report(args, path, recvdir, programs, directions, timed_out)
    result["cpu_relay_s"] = round(relay_cpu, 3)
    if args.json:
        with open(args.json, "a") as f:
            f.write(json.dumps(result) + "\n")
    if not args.quiet:
        print(readable(result))
    shutil.rmtree(args.workdir if scratch else recvdir, ignore_errors=True)
    return 0 if result["sha256_ok"] else 1


if __name__ == "__main__":
    sys.exit(main())
