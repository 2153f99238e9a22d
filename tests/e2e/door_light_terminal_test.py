"""A caller on a light-themed terminal: xterm, dark text on white, under
Xvfb (light_xterm.py). The door asks it whether it speaks UTF-8 (it does)
and draws its screens in the PC's colours all the same: the screenshot
(xwd) of the game list shows no cell on the terminal's white, and the
empire numbers white on black."""
import os
import struct
import subprocess
import time
import unittest

from door_session import DEADLINE, KYDOOR, DoorTestCase, door_sys
from kytest import wait_until
from light_xterm import COLUMNS, ROWS, XUnavailable, start_xterm, start_xvfb

# xterm's own background here, and its colours 0 and 15 (bright white: colour 7 in bold).
WHITE, BLACK, BRIGHT_WHITE = (255, 255, 255), (0, 0, 0), (255, 255, 255)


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
    def start_terminal(self):
        """The light-themed xterm under Xvfb; returns the door's line. Skips
        the test when X cannot start."""
        try:
            server, self.display = start_xvfb()
        except XUnavailable as why:
            self.skipTest("X cannot start here: %s" % why)
        self.addCleanup(self.stop, server)
        self.dump, self.keys, link = self.path("dump"), self.path("keys"), self.path("com1")
        self.mark = 0
        xterm, self.window = start_xterm(self.display, link, self.dump, self.keys)
        self.addCleanup(self.stop, xterm)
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
        link = self.start_terminal()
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
