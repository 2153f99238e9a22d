"""Shared helpers for the end-to-end tests: where the programs are, scratch boards."""
import os
import shutil
import tempfile
import unittest

BIN = os.environ.get("KY_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
SOURCE = os.environ.get("KY_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))


def program(name):
    """Absolute path of one of the built programs."""
    return os.path.abspath(os.path.join(BIN, name))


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
