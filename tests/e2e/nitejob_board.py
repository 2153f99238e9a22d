"""A scratch board for NITEJOB's end-to-end tests: options, turn files and
missed turns on top of the registry board of kytest."""
from kytest import OPTIONS_SIZE, BoardTestCase, text_field


class NitejobBoard(BoardTestCase):
    """A board with no registry files yet, as NITEJOB's tests set it up."""

    # --- the board -------------------------------------------------------
    def set_options(self, game, entries):
        """entries: {empire: (computer_play, missed_turns)}."""
        data = b""
        for m in range(1, 12):
            play, missed = entries.get(m, (0, 0))
            data += bytes([play, missed, 0]) + text_field("NO ALIAS YET")
        self.write("BUSER%d.DAT" % game, data)

    def players(self, game, empires, **options):
        self.set_names(game, {m: "Player %d" % m for m in empires})
        self.set_options(game, options.get("entries", {}))

    def turn(self, game, *empires):
        for m in empires:
            self.write("GAME%d/PLAYER%d.TRN" % (game, m), "orders")

    def missed(self, game):
        data = self.read("BUSER%d.DAT" % game)
        self.assertEqual(len(data), OPTIONS_SIZE)
        return [data[34 * i + 1] for i in range(11)]
