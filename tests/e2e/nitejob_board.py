"""A scratch board for NITEJOB's end-to-end tests: the GAME directories and
the registry files written and read field by field."""
import os

from kytest import ScratchTestCase

NAMES_SIZE, OPTIONS_SIZE = 341, 374


def text(value, capacity=30):
    data = value.encode("cp437")[:capacity]
    return bytes([len(data)]) + data + b"\0" * (capacity - len(data))


def parse_text(field):
    return field[1:1 + min(field[0], len(field) - 1)].decode("cp437")


class NitejobBoard(ScratchTestCase):
    """A working directory with GAME1 to GAME5 and no registry files yet."""

    def setUp(self):
        super().setUp()
        for n in range(1, 6):
            os.mkdir(self.path("GAME%d" % n))

    # --- the board -------------------------------------------------------
    def set_names(self, game, names):
        """names: 11 texts, or a dict {empire: name} over the default."""
        if isinstance(names, dict):
            names = [names.get(m, "NO PLAYER YET") for m in range(1, 12)]
        self.write("PUSER%d.DAT" % game, b"".join(text(n) for n in names))

    def set_options(self, game, entries):
        """entries: {empire: (computer_play, missed_turns)}."""
        data = b""
        for m in range(1, 12):
            play, missed = entries.get(m, (0, 0))
            data += bytes([play, missed, 0]) + text("NO ALIAS YET")
        self.write("BUSER%d.DAT" % game, data)

    def players(self, game, empires, **options):
        self.set_names(game, {m: "Player %d" % m for m in empires})
        self.set_options(game, options.get("entries", {}))

    def turn(self, game, *empires):
        for m in empires:
            self.write("GAME%d/PLAYER%d.TRN" % (game, m), "orders")

    def names(self, game):
        data = self.read("PUSER%d.DAT" % game)
        self.assertEqual(len(data), NAMES_SIZE)
        return [parse_text(data[31 * i:31 * i + 31]) for i in range(11)]

    def missed(self, game):
        data = self.read("BUSER%d.DAT" % game)
        self.assertEqual(len(data), OPTIONS_SIZE)
        return [data[34 * i + 1] for i in range(11)]
