"""kydoor's listing and viewing commands over a real line: L with its
navigation and the dates of turn and result files, S and E for a player and
a non-player."""
import os
import re
import time
import unittest

from door_session import MENU_PROMPT, DoorTestCase

LIST_PROMPT = b"min. left) List Command (?/help): "
PAUSE = b"Please Press any key to Continue... "


def local_stamp(year, month, day, hour, minute, second):
    return time.mktime((year, month, day, hour, minute, second, 0, 0, -1))


class DoorListingTest(DoorTestCase):
    def setUp(self):
        super().setUp()
        self.set_names(2, {4: "Lee Lister", 5: "Other Player"})
        self.set_aliases(2, {5: "The Other One"})
        self.set_names(4, {10: "Lee Lister"})
        self.write("GAME2/PLAYER4.TRN", "orders")
        stamp = local_stamp(2026, 3, 7, 21, 5, 9)
        os.utime(self.path("GAME2/PLAYER4.TRN"), (stamp, stamp))
        for name in ("GAME4/PLAYER10.RST", "GAME4/PLAYER10.TRN"):
            self.write(name, "x")
            stamp = local_stamp(2027, 1, 5, 8, 3, 0)
            os.utime(self.path(name), (stamp, stamp))
        self.write("GAME2/PLAYER5.RST", "not the caller's")

    def game_shown(self, listing):
        found = re.findall(rb"Game (\d) ", listing)
        self.assertEqual(len(found), 1, listing)
        return int(found[0])

    def test_list_with_navigation_and_file_dates(self):
        caller = self.start("Lee Lister")
        self.enter_menu(caller)
        caller.type(b"L\r")
        listing = caller.expect(LIST_PROMPT)
        self.assertNotIn(b"\x1b[2J", listing)  # the screen is not cleared
        self.assertEqual(self.game_shown(listing), 1)
        self.assertIn(b" \r\nYou have no .RST file to download.\r\nYou are not a player in this game.\r\n \r\n", listing)

        steps = [(b"-", 1), (b"+", 2), (b"7", 2), (b"", 2), (b"?", 2), (b"4", 4), (b"+", 5), (b"+", 5),
                 (b"-", 4), (b"2", 2)]
        shown = {}
        for answer, game in steps:
            caller.type(answer + b"\r")
            listing = caller.expect(LIST_PROMPT)
            self.assertEqual(self.game_shown(listing), game, answer)
            shown[game] = listing
        self.assertIn(b"This game has not started yet... There are no .RST files in dir.\r\n"
                      b"Date/Time of TRN file - 2026/03/07   21:05:09\r\n", shown[2])
        self.assertIn(b"\x1b[35m     The Other One\x1b[31m", shown[2])
        self.assertIn(b"Date/Time of your PLAYER10.RST file - 2027/01/05   08:03:00\r\n"
                      b"Date/Time of TRN file - 2027/01/05   08:03:00\r\n", shown[4])
        self.assertIn(b"You have no .RST file to download.\r\nYou are not a player in this game.", shown[5])
        caller.type(b"Q\r")
        caller.expect(MENU_PROMPT)

        # L starts at game 1 again; the caller's empire 10 in game 4 had no turn file removed.
        os.remove(self.path("GAME4/PLAYER10.TRN"))
        caller.type(b"l\r")
        self.assertEqual(self.game_shown(caller.expect(LIST_PROMPT)), 1)
        caller.type(b"4\r")
        self.assertIn(b"Your .TRN file has not been uploaded yet.", caller.expect(LIST_PROMPT))
        caller.type(b"q\r")
        caller.expect(MENU_PROMPT)
        self.quit(caller)

    def test_score_and_error_logs_for_a_player_and_a_non_player(self):
        self.write("GAME2/SCORE.LOG", "Scores of game two\r\nHalvast 120\r\n")
        self.write("GAME3/score.log", "Scores of game three\n")
        self.write("GAME3/ERROROLD.LOG", "Errors of game three\r\n")
        caller = self.start("Lee Lister")
        self.enter_menu(caller)

        caller.type(b"S\r")
        caller.answer(b"Which game do you wish to view the score file of ? \r\n  - ", b"2\r")
        page = caller.answer(PAUSE, b" ")
        self.assertIn(b"You are in \x1b[40mGame 2. \r\n", page)
        self.assertIn(b"You control Halvast Syndics   ", page)
        self.assertIn(b"Scores of game two\r\nHalvast 120\r\n", page)
        caller.expect(MENU_PROMPT)

        caller.type(b"s\r")
        caller.answer(b"  - ", b"3\r")
        page = caller.answer(PAUSE, b" ")
        self.assertIn(b"This is game number 3.\r\n", page)
        self.assertIn(b"You are not active in this game.\r\n", page)
        self.assertIn(b"Scores of game three", page)
        caller.expect(MENU_PROMPT)

        caller.type(b"E\r")
        caller.answer(b"Which game do you wish to view the error log of ? \r\n  - ", b"3\r")
        self.assertIn(b"Errors of game three", caller.answer(PAUSE, b" "))
        caller.expect(MENU_PROMPT)

        caller.type(b"e\r")
        caller.answer(b"  - ", b"2\r")
        page = caller.answer(PAUSE, b" ")
        self.assertIn(b"File not found:", page)
        self.assertIn(b"You control Halvast Syndics", page)
        caller.expect(MENU_PROMPT)
        self.quit(caller)


if __name__ == "__main__":
    unittest.main()
