"""A caller on a light-themed terminal: xterm, dark text on white, under
Xvfb, joined to the door's line by terminal_relay.py. The door asks it
whether it speaks UTF-8 (it does) and draws its screens in the PC's colours
all the same: the screenshot (xwd) of the game list shows no cell on the
terminal's white, and the empire numbers white on black."""
import os
import shutil
import struct
import subprocess
import sys
import time
import unittest

from door_session import DEADLINE, KYDOOR, DoorTestCase, door_sys
from kytest import read_until, wait_until

ROWS, COLUMNS = 25, 80
# xterm's own background here, and its colours 0 and 15 (bright white: colour 7 in bold).
WHITE, BLACK, BRIGHT_WHITE = (255, 255, 255), (0, 0, 0), (255, 255, 255)
RELAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "terminal_relay.py")


class Screenshot:
    """An xwd image of the terminal's window, read as cells of ROWS x COLUMNS."""

    def __init__(self, data):
        header = struct.unpack(">25I", data[:100])
        header_size, self.width, self.height = header[0], header[4], header[5]
        self.lsb_first, bits, self.stride, colours = header[7] == 0, header[11], header[12], header[19]
        if bits != 32:
            raise ValueError("xwd gave %d bits a pixel" % bits)
        window_width, window_height, border = header[20], header[21], header[24]
        self.pixels = data[header_size + 12 * colours:]
        self.left = self.top = border
        self.cell_width, self.cell_height = window_width // COLUMNS, window_height // ROWS

    def pixel(self, x, y):
        at = y * self.stride + 4 * x
        blue, green, red = self.pixels[at:at + 3] if self.lsb_first else reversed(self.pixels[at + 1:at + 4])
        return red, green, blue

    def cell(self, row, column):
        """(background, foreground) of a cell: its commonest colour, and the
        colour farthest from it (None where the cell is blank)."""
        counts = {}
        for y in range(self.top + (row - 1) * self.cell_height, self.top + row * self.cell_height):
            for x in range(self.left + (column - 1) * self.cell_width, self.left + column * self.cell_width):
                colour = self.pixel(x, y)
                counts[colour] = counts.get(colour, 0) + 1
        background = max(counts, key=counts.get)
        distance = lambda colour: sum(abs(a - b) for a, b in zip(colour, background))
        foreground = max(counts, key=distance)
        return background, (foreground if distance(foreground) > 0 else None)


class DoorLightTerminalTest(DoorTestCase):
    def start_x(self):
        """Xvfb on a free display; skips the test when X cannot start."""
        if not shutil.which("Xvfb") or not shutil.which("xterm") or not shutil.which("xwd"):
            self.skipTest("X cannot start here: Xvfb, xterm or xwd is missing (scripts/install-deps.sh installs them)")
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                  pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(write)
        self.addCleanup(self.stop, server)
        number = read_until(read, b"\n", DEADLINE)
        os.close(read)
        if not number.strip().isdigit():
            said = server.stderr.read1(4096) if server.poll() is not None else b"nothing"
            self.skipTest("X cannot start here: Xvfb named no display (it said %r)" % said)
        return ":" + number.decode().strip()

    def start_terminal(self, display):
        """A light-themed xterm running the relay; returns the door's line."""
        self.dump, self.keys, link = self.path("dump"), self.path("keys"), self.path("com1")
        self.mark = 0
        os.mkfifo(self.keys)
        window = self.path("window")
        relay = "echo $WINDOWID > %s; exec %s %s %s %s %s" % (window, sys.executable, RELAY, link, self.dump, self.keys)
        env = dict(os.environ, DISPLAY=display, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        xterm = subprocess.Popen(["xterm", "-fa", "DejaVu Sans Mono", "-fs", "10", "-u8", "-bg", "white", "-fg", "black",
                                  "-b", "0", "-geometry", "%dx%d+0+0" % (COLUMNS, ROWS), "-e", "sh", "-c", relay],
                                 env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, xterm)
        wait_until(self, lambda: os.path.exists(link), DEADLINE, "the terminal offered no line")
        self.display, self.window = display, open(window).read().strip()
        return link

    def screenshot(self):
        shot = subprocess.run(["xwd", "-silent", "-id", self.window], env=dict(os.environ, DISPLAY=self.display),
                              stdout=subprocess.PIPE, check=True, timeout=DEADLINE)
        return Screenshot(shot.stdout)

    def steady_screenshot(self):
        """A screenshot once the terminal has drawn everything: two alike in a row."""
        last = self.screenshot()
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end:
            time.sleep(0.3)
            shot = self.screenshot()
            if shot.pixels == last.pixels:
                return shot
            last = shot
        self.fail("the terminal never stopped changing")

    def wait_sent(self, text):
        """Waits until the door has sent `text` after what earlier calls found."""
        found = lambda: open(self.dump, "rb").read().find(text, self.mark)
        wait_until(self, lambda: found() >= 0, DEADLINE, "the door never sent %r" % text)
        self.mark = found() + len(text)

    def type(self, keys):
        with open(self.keys, "wb") as fifo:
            fifo.write(keys)

    def test_game_list_in_the_pcs_colours_on_a_light_terminal(self):
        link = self.start_terminal(self.start_x())
        blank = self.steady_screenshot()
        self.assertEqual(blank.cell(12, 40), (WHITE, None), "the terminal's theme is not light")

        self.set_names(1, {3: "Zoe Example"})
        self.set_aliases(1, {})
        self.write("DOOR.SYS", door_sys("Zoe Example"))
        env = dict(os.environ, KYDOOR_COM1=link)
        env.pop("KYDOOR_CHARSET", None)
        door = subprocess.Popen([KYDOOR, "/D"], cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, door)
        self.wait_sent(b"(Press a key to continue)")
        self.type(b" ")
        self.wait_sent(b"Press any key to continue.")
        self.type(b" ")
        self.wait_sent(b"Command (?/help):")
        self.type(b"L\r")
        self.wait_sent(b"List Command (?/help):")
        shot = self.steady_screenshot()

        cells = {(row, column): shot.cell(row, column) for row in range(1, ROWS + 1) for column in range(1, COLUMNS + 1)}
        on_white = [place for place, (background, _) in cells.items() if background == WHITE]
        self.assertEqual(on_white, [], "cells on the terminal's own white")
        # The empire numbers, "   1" to "  11" before the factions: white on
        # black (light grey in the bold the table's frame left on), as on a PC.
        numbers = [row for row in range(1, ROWS + 1)
                   if cells[(row, 4)][1] is not None and all(cells[(row, c)][1] is None for c in (1, 2, 5, 6, 7))]
        self.assertEqual(len(numbers), 11, "rows with an empire number: %s" % numbers)
        for row in numbers:
            self.assertEqual(cells[(row, 4)], (BLACK, BRIGHT_WHITE), "empire number in row %d" % row)

        self.type(b"Q\r")
        self.wait_sent(b"Command (?/help):")
        self.type(b"Q\r")
        self.assertEqual(door.wait(timeout=DEADLINE), 0)
        self.assertIn(b"Caller's character set: UTF-8 (the terminal's answer).\n", door.stdout.read())


if __name__ == "__main__":
    unittest.main()
