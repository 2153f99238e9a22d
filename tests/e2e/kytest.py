"""Shared helpers for the end-to-end tests: where the programs are, scratch boards."""
import os
import select
import shutil
import subprocess
import tempfile
import time
import unittest

BIN = os.environ.get("KY_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
SOURCE = os.environ.get("KY_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))


def program(name):
    """Absolute path of one of the built programs."""
    return os.path.abspath(os.path.join(BIN, name))


HAVE_NPM = bool(shutil.which("npm") and shutil.which("node"))
NPM_LIBRARIES = ("zmodem.js", "zmodem2")


def npm_receiver(library):
    """The command that receives with one of the npm Zmodem libraries of
    browser terminals (NPM_LIBRARIES) into its working directory; the
    project's script installs them on first use."""
    folder = os.path.abspath(os.environ.get("KY_NPM_PEERS", os.path.join(SOURCE, ".npm-peers")))
    subprocess.run([os.path.join(SOURCE, "scripts", "install-npm-peers.sh")], check=True, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, KY_NPM_PEERS=folder))
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "npm_zmodem_receiver.js")
    return ["node", script, os.path.join(folder, "node_modules"), library]


def wait_for_rows(test, screen, wanted, deadline, who, what=None):
    """The rows of screen() once one of them holds the text `wanted` (or,
    when wanted is a function, once wanted(rows) holds: `what` says what it
    waits for); fails the test with the last screen when deadline seconds
    pass without it."""
    found = wanted if callable(wanted) else lambda rows: any(wanted in row for row in rows)
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        rows = screen()
        if found(rows):
            return rows
        time.sleep(0.05)
    test.fail("%s never showed %s:\n%s" % (who, what or repr(wanted), "\n".join(screen())))


def read_until(fd, wanted, deadline, got=b""):
    """`got` and what is read from fd after it, until `wanted` is among
    them, the line ends or deadline seconds pass."""
    end = time.monotonic() + deadline
    while wanted not in got:
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        got += chunk
    return got


def wait_until(test, condition, deadline, what):
    """Returns once condition() holds; fails the test with `what` when
    deadline seconds pass first."""
    end = time.monotonic() + deadline
    while not condition():
        if time.monotonic() >= end:
            test.fail(what)
        time.sleep(0.02)


class ScratchTestCase(unittest.TestCase):
    """A test case with a fresh working directory in self.dir."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kye2e-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, name, data, mode=0o644):
        full = self.path(name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("cp437"))
        os.chmod(full, mode)
        return full

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


# The registry files: 11 names of 31 bytes (PUSERn.DAT), 11 options of 34
# bytes (BUSERn.DAT), each text a length byte and 30 bytes of code page 437.
NAMES_SIZE, OPTIONS_SIZE = 341, 374
FREE = "NO PLAYER YET"


def text_field(value, capacity=30):
    data = value.encode("cp437")[:capacity]
    return bytes([len(data)]) + data + b"\0" * (capacity - len(data))


def parse_text(field):
    return field[1:1 + min(field[0], len(field) - 1)].decode("cp437")


class BoardTestCase(ScratchTestCase):
    """A working directory with GAME1 to GAME5, its registry files written
    and read field by field."""

    def setUp(self):
        super().setUp()
        for n in range(1, 6):
            os.mkdir(self.path("GAME%d" % n))

    def set_names(self, game, names):
        """names: 11 texts, or a dict {empire: name} over free empires."""
        if isinstance(names, dict):
            names = [names.get(m, FREE) for m in range(1, 12)]
        self.write("PUSER%d.DAT" % game, b"".join(text_field(n) for n in names))

    def names(self, game):
        data = self.read("PUSER%d.DAT" % game)
        self.assertEqual(len(data), NAMES_SIZE)
        return [parse_text(data[31 * m:31 * m + 31]) for m in range(11)]
