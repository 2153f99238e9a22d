#!/usr/bin/env python3
"""What the door's telnet question costs at start-up: the time from kydoor's
start to its first screen (the clear that starts the opening screen, as the
caller's side receives it), with KYDOOR_TELNET unset (the door asks beside
the character-set probe) and with the setting that skips the question, on
two lines handed over with /F:

- raw: a pseudo-terminal on the door's standard streams, held by the bench as
  a terminal that answers each cursor-position request at once and knows no
  telnet (peer: KYDOOR_TELNET=off);
- raw, cp437: the same with KYDOOR_CHARSET=cp437, where the character-set
  probe goes out only to carry the question (it costs its round trip);
- telnet: a socket (KYDOOR_LINE=fd:N) to a telnet client of the bench's own
  that negotiates nothing until asked, answers IAC DO TERMINAL-TYPE with
  WILL at once, and the requests as the terminal does (peer: KYDOOR_TELNET=on).

RUNS (9) of each, the two ways alternating; medians, and the median of the
runs' paired differences. Goal: the question adds no wait of its own, so the
paired difference stays within GOAL_MS (noise of the start-up).
Usage: bench/door_telnet_question_bench.py   (KY_BIN: the programs, default build/bin)
"""
import os
import shutil
import socket
import statistics
import subprocess
import time

from door_probe_bench import CLEAR, DEADLINE, KYDOOR, REQUEST, RUNS, Arrivals, scratch_board

GOAL_MS = 5.0
QUESTION, WILL_TTYPE = b"\xff\xfd\x18", b"\xff\xfb\x18"


class Answerer:
    """Answers what reaches the caller's side as a terminal does, and the
    telnet question too when `telnet`."""

    def __init__(self, fd, telnet):
        self.fd, self.telnet, self.requests = fd, telnet, 0

    def __call__(self, data):
        if self.telnet and QUESTION in data:
            os.write(self.fd, WILL_TTYPE)
        for _ in range(data.count(REQUEST)):
            self.requests += 1
            os.write(self.fd, b"\x1b[5;%dR" % (2 - self.requests % 2))


def first_screen(board, arrivals, door_streams, env):
    """Seconds from the door's start to its first screen at the caller."""
    arrivals.begin()
    started = time.monotonic()
    door = subprocess.Popen([KYDOOR, "/F", "/D"], cwd=board, env=env, stderr=subprocess.DEVNULL, **door_streams)
    try:
        while arrivals.arrival(CLEAR) is None:
            if time.monotonic() - started > DEADLINE:
                raise RuntimeError("no first screen from the door")
            time.sleep(0.002)
    finally:
        door.terminate()
        door.wait()
    return arrivals.arrival(CLEAR) - started


class RawLine:
    """One pseudo-terminal for every run, the bench's terminal on its master."""

    def __init__(self, charset):
        self.master, self.slave = os.openpty()
        self.arrivals = Arrivals(self.master, Answerer(self.master, False))
        self.charset = charset

    def run(self, board, setting):
        env = dict(os.environ, KYDOOR_CHARSET=self.charset, **setting)
        return first_screen(board, self.arrivals, {"stdin": self.slave, "stdout": self.slave}, env)

    def close(self):
        os.close(self.slave)  # the reader ends on the master's EIO
        self.arrivals.thread.join(DEADLINE)
        os.close(self.master)


def telnet_run(board, setting):
    caller_end, door_end = socket.socketpair()
    arrivals = Arrivals(caller_end.fileno(), Answerer(caller_end.fileno(), True))
    try:
        env = dict(os.environ, KYDOOR_CHARSET="auto", KYDOOR_LINE="fd:%d" % door_end.fileno(), **setting)
        streams = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "pass_fds": (door_end.fileno(),)}
        return first_screen(board, arrivals, streams, env)
    finally:
        door_end.close()
        arrivals.thread.join(DEADLINE)  # the reader ends at the door's end of the line
        caller_end.close()


def measure(name, run, peer_setting):
    asked, skipped = [], []
    for _ in range(RUNS):
        asked.append(run({}))
        skipped.append(run(peer_setting))
    ms = lambda values: statistics.median(values) * 1000
    paired = ms([a - s for a, s in zip(asked, skipped)])
    print("%-10s %8.2f %8.2f %8.2f   %-20s %s" % (name, ms(asked), ms(skipped), paired, peer_setting["KYDOOR_TELNET"],
                                               "yes" if paired <= GOAL_MS else "NO"))


def main():
    folder, board = scratch_board("kytelnetq-")
    for name in ("KYDOOR_TELNET", "KYDOOR_LINE"):
        os.environ.pop(name, None)
    print("Medians of %d runs each way (ms): the first screen after the door's start, asking the telnet question"
          % RUNS)
    print("and with the setting that skips it, and the difference run by run.")
    print("%-10s %8s %8s %8s   %-20s %s" % ("line", "asking", "setting", "paired", "KYDOOR_TELNET",
                                          "goal (paired <= %.1f ms)" % GOAL_MS))
    try:
        for name, charset in (("raw", "auto"), ("raw, cp437", "cp437")):
            raw = RawLine(charset)
            try:
                measure(name, lambda setting: raw.run(board, setting), {"KYDOOR_TELNET": "off"})
            finally:
                raw.close()
        measure("telnet", lambda setting: telnet_run(board, setting), {"KYDOOR_TELNET": "on"})
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
