#!/usr/bin/env python3
"""The door's transfers on a pseudo-terminal line, beside the bare engine on the
same kind of line: what the door's line layers and status window cost.

Download: kydoor's D to rz on the caller's side, against `kyzm send` holding
the line. Upload: sz on the caller's side to kydoor's U, against `kyzm recv`.
Each figure is the best of RUNS (3)
runs of SIZE bytes (4 MiB) of random data; every run checks the file.
Usage: bench/door_transfer_bench.py   (KY_BIN: the programs, default build/bin)
"""
import os
import subprocess
import sys
import time
import tty
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
os.environ.setdefault("KY_BIN", os.path.join(HERE, "..", "build", "bin"))

from door_session import MENU_PROMPT, DoorTestCase  # noqa: E402
from kytest import program  # noqa: E402

SIZE = int(os.environ.get("SIZE", 4 << 20))
RUNS = int(os.environ.get("RUNS", 3))


def run_peer(line, argv, cwd):
    """Runs a Zmodem program on the caller's end of the line until it ends."""
    return subprocess.run(argv, cwd=cwd, stdin=line.fd, stdout=line.fd, stderr=subprocess.DEVNULL,
                          timeout=120).returncode


class Line:
    """A caller's end of a pseudo-terminal whose other end a program holds."""

    def __init__(self, argv, cwd):
        self.fd, slave = os.openpty()
        tty.setraw(slave)
        self.process = subprocess.Popen(argv, cwd=cwd, stdin=slave, stdout=slave, stderr=subprocess.DEVNULL)
        os.close(slave)


def timed(action):
    start = time.monotonic()
    status = action()
    return time.monotonic() - start, status


class Bench(DoorTestCase):
    @staticmethod
    def read_file(directory, name):
        with open(os.path.join(directory, name), "rb") as f:
            return f.read()

    def test_bench(self):
        self.set_names(2, {5: "Ann Example"})
        home = self.path("caller")
        os.mkdir(home)
        data = os.urandom(SIZE)
        self.write("GAME2/PLAYER5.RST", data)
        with open(os.path.join(home, "up.trn"), "wb") as f:
            f.write(data)
        figures = {}

        caller = self.start("Ann Example")
        self.enter_menu(caller)
        for _ in range(RUNS):
            caller.type(b"D\r")
            caller.answer(b"  - ", b"2\r")
            caller.expect(b"via Z-Modem.\r\n")
            seconds, status = timed(lambda: run_peer(caller, ["rz", "-q", "-y"], home))
            caller.expect(MENU_PROMPT)
            self.assertEqual((status, self.read_file(home, "PLAYER5.RST")), (0, data))
            figures["door D -> rz"] = min(figures.get("door D -> rz", 1e9), seconds)

            caller.type(b"U\r")
            caller.answer(b"  - ", b"2\r")
            caller.expect(b"menu. \r\n")
            seconds, status = timed(lambda: run_peer(caller, ["sz", "-q", "up.trn"], home))
            caller.answer(b" Press RETURN to Continue....", b"\r")
            caller.expect(MENU_PROMPT)
            self.assertEqual((status, self.read("GAME2/PLAYER5.TRN")), (0, data))
            figures["sz -> door U"] = min(figures.get("sz -> door U", 1e9), seconds)
        self.quit(caller)

        for _ in range(RUNS):
            line = Line([program("kyzm"), "send", self.path("GAME2/PLAYER5.RST")], self.dir)
            seconds, status = timed(lambda: run_peer(line, ["rz", "-q", "-y"], home))
            self.assertEqual((status, line.process.wait(), self.read_file(home, "PLAYER5.RST")),
                             (0, 0, data))
            os.close(line.fd)
            figures["kyzm -> rz"] = min(figures.get("kyzm -> rz", 1e9), seconds)

            os.makedirs(self.path("peer"), exist_ok=True)
            line = Line([program("kyzm"), "recv", "up.trn"], self.path("peer"))
            seconds, status = timed(lambda: run_peer(line, ["sz", "-q", "up.trn"], home))
            self.assertEqual((status, line.process.wait(), self.read_file(self.path("peer"), "up.trn")),
                             (0, 0, data))
            os.close(line.fd)
            figures["sz -> kyzm"] = min(figures.get("sz -> kyzm", 1e9), seconds)

        mb = SIZE / 1e6
        print("\n%d bytes, best of %d, pseudo-terminal line:" % (SIZE, RUNS))
        for name, peer in (("door D -> rz", "kyzm -> rz"), ("sz -> door U", "sz -> kyzm")):
            print("  %-14s %6.2f s %6.1f MB/s   %-22s %6.2f s %6.1f MB/s   ratio %.2f" % (
                name, figures[name], mb / figures[name], peer, figures[peer], mb / figures[peer],
                figures[peer] / figures[name]))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
