"""kydoor's main flow over a real line: the opening screen, the welcome and
registry scan, the menu box, expert mode, invalid commands and quitting."""
import os
import unittest

from door_session import MENU_PROMPT, DoorTestCase

STARTUP_LINES = [
    "Starting up...", "Declaring variables.", "Reinitializing CRT", " Processed BBS Drop file. ",
    "Initialed Communication Handler.", "Initialed Variables.", "Opened main window.", "Entering main game loop.",
    "Finished Game loop.  Entering End com procedure",
    "Successfully ended communications handler, reloading BBS up",
]
MENU_TITLE = b"\x1b[2C\x1b[0mKYRAN STARS Door Interface v1.40\x1b[15C"
INVALID = b" Input entered is not a valid command \r\n"


class DoorMenuTest(DoorTestCase):
    def test_welcome_of_a_player_in_games_2_and_4(self):
        self.set_names(2, {5: "Bo Caller"})
        self.set_names(4, {1: "Someone Else", 3: "Bo Caller", 9: "Bo Caller"})
        caller = self.start("Bo Caller")
        caller.answer(b"(Press a key to continue)", b" ")
        welcome = caller.answer(b"Press any key to continue.", b" ")
        lines = welcome.split(b"\r\n")
        controls = [line for line in lines if b"You control" in line]
        self.assertEqual(len(controls), 2, welcome)
        self.assertIn(b" in Game 2.", controls[0])
        self.assertIn(b" in Game 4.", controls[1])
        # Game 5's file is created after game 4's line; the prompt follows a blank line.
        self.assertTrue(welcome.endswith(b"User file being created............\r\n\r\n \r\n  "), welcome[-60:])
        caller.expect(b"\x1b[0m\x1b[8m   \x1b[2D")
        self.assertIn(b"Welcome to Kyran Stars Door Interface.", welcome)
        # The three missing games' files were created and announced.
        self.assertEqual(welcome.count(b"User file being created"), 3)
        for n in range(1, 6):
            self.assertEqual(os.path.getsize(self.path("PUSER%d.DAT" % n)), 341)
            self.assertEqual(os.path.getsize(self.path("BUSER%d.DAT" % n)), 374)
        caller.expect(MENU_PROMPT)
        self.quit(caller)

    def test_a_long_name_is_found_as_it_was_stored(self):
        name = "Maximilian Quentin Longfellow-Caller"  # 36 characters, stored cut to 30
        self.set_names(3, {8: name[:30]})
        self.set_names(1, {2: "Bad\x1b[2J\x07Name"})
        caller = self.start(name)
        self.assertIn(b"You control Sellune Concord in Game 3.", self.enter_menu(caller))
        caller.type(b"L\r")
        listing = caller.expect(b"List Command (?/help): ")
        self.assertIn(b"\x1b[35m     Bad?[2J?Name\x1b[31m", listing)  # control bytes are never sent
        caller.type(b"q\r")
        caller.expect(MENU_PROMPT)
        self.quit(caller)

    def test_a_damaged_registry_file_ends_the_door_with_its_error(self):
        self.write("PUSER2.DAT", b"\0" * 340)
        caller = self.start("Ann Example")
        caller.answer(b"(Press a key to continue)", b" ")
        self.assertEqual(caller.process.wait(timeout=10), 100)
        self.assertRegex(caller.door_output(), rb"Runtime error 100 at [^\r\n]*PUSER2\.DAT")
        self.assertEqual(len(self.read("PUSER2.DAT")), 340)  # never replaced
        # What the door had written before the error still reached the caller.
        caller.expect(b"Welcome to Kyran Stars Door Interface.")
        caller.expect(b"Searching for player index file")

    def test_transfers_return_to_the_menu(self):
        caller = self.start("Ann Example")
        self.enter_menu(caller)
        for command in (b"D", b"u"):
            caller.type(command + b"\r")
            caller.answer(b"  - ", b"1\r")
            self.assertIn(b" You are not currently active in that game.", caller.expect(MENU_PROMPT))
        caller.type(b"V\r")  # no archive on this board: the transfer fails at once
        self.assertNotIn(b"rz\r", caller.expect(MENU_PROMPT))
        self.quit(caller)
        # The outcome is the sysop's: without a terminal, on the standard output.
        self.assertRegex(caller.door_output(), rb"\nZmodem transfer failed   \d+  \n")

    def test_welcome_of_a_caller_who_plays_nowhere(self):
        caller = self.start("New Caller")
        caller.answer(b"(Press a key to continue)", b"x")
        welcome = caller.expect(b"   Press any key to continue. \x1b[0m \x1b[8m \x1b[1D")
        self.assertNotIn(b"You control", welcome)
        self.assertTrue(welcome.endswith(b"You are a not currently active in any games.\r\n\r\n"), welcome[-80:])
        caller.type(b" ")
        caller.expect(MENU_PROMPT)
        self.quit(caller)

    def test_menu_expert_mode_invalid_commands_and_quit(self):
        caller = self.start("Ann Example")
        intro = caller.expect(b"(Press a key to continue)")
        self.assertIn(b"\x1b[24C\xde\x1b[44m\xb3   \x1b[33mDoor Interface v1.40    \x1b[34m\xb3\x1b[40m\xdd", intro)
        caller.expect(b"\x1b[0m\x1b[255D \x1b[8m \x1b[1D")
        caller.type(b"\r")
        caller.answer(b"Press any key to continue.", b"k")
        menu = caller.expect(MENU_PROMPT)
        self.assertIn(MENU_TITLE, menu)
        self.assertIn(b"\xdd\xb3  [\x1b[37mJ\x1b[34m] \x1b[33mJoin an existing game          \x1b[34m\xb3", menu)
        self.assertEqual(menu.count(b"\xb3\xde\x1b[40m\r\n"), 8)

        # Expert mode: only a blank line before each prompt, until X again.
        caller.type(b"xpert\r")
        before = caller.expect(MENU_PROMPT)
        self.assertNotIn(MENU_TITLE, before)
        self.assertRegex(before, rb"^xpert \r\n \r\n\x1b\[44m\x1b\[33;40m\(\x1b\[31m\d+ \x1b\[33m$")
        for command in (b"zap", b"", b"7", b"  "):
            caller.type(command + b"\r")
            self.assertIn(INVALID, caller.expect(MENU_PROMPT))
        for command in (b"P", b"r"):
            caller.type(command + b"\r")
            caller.expect(MENU_PROMPT)
        caller.type(b"X\r")
        self.assertIn(MENU_TITLE, caller.expect(MENU_PROMPT))

        caller.type(b"quit\r")
        self.assertEqual(caller.process.wait(timeout=10), 0)
        log = caller.door_output().decode("utf-8")
        at = [log.find(line + "\n") for line in STARTUP_LINES]
        self.assertNotIn(-1, at, log)
        self.assertEqual(at, sorted(at), log)
        self.assertIn("\u25a0 Opening: COM1", log)  # the line's opening line, its mark as UTF-8
        self.assertNotIn("\x1b", log)  # no control sequences in the board's log

    def test_help_and_credits(self):
        caller = self.start("Ann Example")
        self.enter_menu(caller)
        for command in (b"?", b"h", b"Help"):
            caller.type(command + b"\r")
            page1 = caller.answer(b"Please Press any key to Continue... ", b" ")
            self.assertIn(b"\x1b[2J", page1)
            self.assertIn(b"turn file", page1)
            page2 = caller.answer(b"Please Press any key to Continue... ", b"x")
            self.assertIn(b"KS300.ZIP", page2)
            caller.expect(MENU_PROMPT)
        caller.type(b"credits\r")
        credits = caller.expect(b"\x1b[8m          \x1b[10D")
        self.assertIn(b"the Kyran Stars door team", credits)
        caller.type(b"anything\r")
        caller.expect(MENU_PROMPT)
        self.quit(caller)

    def test_over_the_standard_streams(self):
        self.set_names(5, {2: "Sam Streams"})
        caller = self.start("Sam Streams", streams=True)
        welcome = self.enter_menu(caller)
        self.assertIn(b"You control Thassic Veil in Game 5.", welcome)
        caller.type(b"L\r")
        caller.answer(b"List Command (?/help): ", b"5\r")
        self.assertIn(b"Sam Streams", caller.expect(b"List Command (?/help): "))
        caller.type(b"q\r")
        caller.expect(MENU_PROMPT)
        self.quit(caller)


if __name__ == "__main__":
    unittest.main()
