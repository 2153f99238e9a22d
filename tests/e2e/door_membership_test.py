"""kydoor's membership commands over a real line: J with every refusal up to a
join, N with aliases on and off, A on and off; the registry bytes afterwards."""
import os
import unittest

from door_session import MENU_PROMPT, DoorTestCase
from kytest import FREE, text_field

JOIN_PROMPT = b"min. left) Join Command : "
TAKEN = b" \r\nI'm sorry, but someone is already playing that empire.\r\n \r\n"


class DoorMembershipTest(DoorTestCase):
    def command(self, caller, keys, prompt):
        caller.type(keys)
        return caller.expect(prompt)

    def test_join_through_its_refusals(self):
        self.set_names(1, {2: "Joe Joiner"})
        self.set_names(3, {m: "Player %d" % m for m in range(1, 12)})
        game2 = {m: "Player %d" % m for m in range(1, 10)}
        game2.update({4: "COMPUTER OPERATED", 5: "NOT IN USE"})
        self.set_names(2, game2)
        caller = self.start("Joe Joiner")
        self.enter_menu(caller)

        caller.type(b"J\r")
        caller.answer(b"Which game do you wish to join?\r\n  - ", b"1\r")
        self.assertIn(b" Sorry but you are already a player in that game.", caller.expect(MENU_PROMPT))

        # Keys 0 and 6 to 9 are ignored at the game prompt.
        caller.type(b"j\r")
        caller.answer(b"  - ", b"0793\r")
        self.assertEqual(caller.expect(b"\r\n"), b"3")
        caller.answer(b"Please Press any key to Continue... ", b" ")
        caller.answer(b"Please Press any key to Continue... ", b" ")
        self.assertIn(b" Sorry but that game is full.  You are going to have to pick another.",
                      caller.expect(MENU_PROMPT))

        caller.type(b"J\r")
        caller.answer(b"  - ", b"2\r")
        caller.answer(b"Please Press any key to Continue... ", b" ")
        caller.answer(b"Please Press any key to Continue... ", b" ")
        table = caller.expect(JOIN_PROMPT)
        self.assertIn(b"Game 2 ", table)
        self.assertIn(b"COMPUTER OPERATED", table)
        for answer, reply in ((b"42", b"You have entered in a bad #\r\n"), (b"12", b"You have entered in a bad #\r\n"),
                              (b"0", b" Input entered is not a valid command \r\n"),
                              (b"x", b" Input entered is not a valid command \r\n"),
                              (b"", b" Input entered is not a valid command \r\n"),
                              (b"4", TAKEN), (b"5", TAKEN), (b"3", TAKEN)):
            caller.type(answer + b"\r")
            self.assertTrue(caller.expect(JOIN_PROMPT).startswith(answer + b" \r\n" + reply), answer)

        # Another node takes empire 10 while this caller looks at the table.
        self.set_names(2, {**game2, 10: "Other Node"})
        caller.type(b"10\r")
        again = caller.expect(JOIN_PROMPT)
        self.assertTrue(again.startswith(b"10 \r\n" + TAKEN), again[:200])
        self.assertIn(b"Other Node", again)  # the table shows the record as it is now

        caller.type(b"11\r")
        self.assertIn(b"\r\n \r\n Ok you are now Paskor Tidewardens\r\n", caller.expect(MENU_PROMPT))
        expected = b"".join(text_field({**game2, 10: "Other Node", 11: "Joe Joiner"}.get(m, FREE))
                            for m in range(1, 12))
        self.assertEqual(self.read("PUSER2.DAT"), expected)

        # The join counts at once: game 2 is now one of the caller's games.
        caller.type(b"J\r")
        caller.answer(b"  - ", b"2\r")
        self.assertIn(b" Sorry but you are already a player in that game.", caller.expect(MENU_PROMPT))
        caller.type(b"J\r")
        caller.answer(b"  - ", b"5\r")
        caller.answer(b"Please Press any key to Continue... ", b" ")
        caller.answer(b"Please Press any key to Continue... ", b" ")
        caller.answer(JOIN_PROMPT, b"q\r")
        caller.expect(MENU_PROMPT)
        self.assertEqual(self.names(5), [FREE] * 11)
        self.quit(caller)

    def test_hanging_up_at_the_join_prompt_changes_nothing(self):
        caller = self.start("Hal Hangup")
        self.enter_menu(caller)
        before = self.read("PUSER1.DAT")
        caller.type(b"J\r")
        caller.answer(b"  - ", b"1\r")
        caller.answer(b"Please Press any key to Continue... ", b" ")
        caller.answer(b"Please Press any key to Continue... ", b" ")
        caller.answer(JOIN_PROMPT, b"3")  # typed, never entered
        caller.expect(b"3")
        caller.hang_up()
        self.assertEqual(caller.process.wait(timeout=5), 0)
        self.assertEqual(self.read("PUSER1.DAT"), before)
        # Without a terminal the sysop's lines, the reason of the end too, go to the standard output.
        self.assertIn(b"Program exiting... Carrier lost.\nReturning control to BBS.\n", caller.door_output())

    def test_alias_with_aliases_on(self):
        self.set_names(1, {3: "Ann Example"})
        self.set_aliases(1, {})
        caller = self.start("Ann Example")
        self.enter_menu(caller)
        caller.type(b"N\r")
        caller.answer(b" (1 to 5) - ", b"2\r")
        self.assertIn(b" You are not a player in that game.", caller.expect(MENU_PROMPT))
        caller.type(b"n\r")
        caller.answer(b" (1 to 5) - ", b"1\r")
        caller.expect(b"(max 20 characters). \r\n")
        caller.expect(b" - ")
        # While the caller types, the night's run counts a missed turn and
        # another player sets an alias: neither change is undone.
        data = bytearray(self.read("BUSER1.DAT"))
        data[34 * 2 + 1] = 2
        data[34 * 5 + 3:34 * 6] = text_field("Neighbour")
        self.write("BUSER1.DAT", bytes(data))
        caller.type(b"The Star Queen of Kyran!\r")  # 24 typed, 20 kept
        self.assertIn(b" Your name has been changed. ", caller.expect(MENU_PROMPT))
        options = self.options(1)
        self.assertEqual(options[2], (0, 2, 0, "The Star Queen of Ky"))
        self.assertEqual(options[5][3], "Neighbour")
        self.assertEqual(options[0][3], "NO ALIAS YET")
        caller.type(b"L\r")
        self.assertIn(b"\x1b[35m     The Star Queen of Ky\x1b[31m", caller.expect(b"List Command (?/help): "))
        caller.type(b"q\r")
        caller.expect(MENU_PROMPT)
        self.quit(caller)

    def test_alias_with_aliases_off(self):
        self.set_names(1, {3: "Ann Example"})
        self.set_aliases(1, {3: "Star Queen"})
        before = self.read("BUSER1.DAT")
        caller = self.start("Ann Example", "/A")
        self.enter_menu(caller)
        caller.type(b"N\r")
        self.assertIn(b"\r\n \r\n  Your Sysop has turned ALIAS SUPPORT off. \r\n \r\n", caller.expect(MENU_PROMPT))
        caller.type(b"L\r")
        listing = caller.expect(b"List Command (?/help): ")
        self.assertIn(b"\x1b[35m     Ann Example\x1b[31m", listing)
        self.assertNotIn(b"Star Queen", listing)
        caller.type(b"q\r")
        caller.expect(MENU_PROMPT)
        self.quit(caller)
        self.assertEqual(self.read("BUSER1.DAT"), before)

    def test_computer_play_on_and_off(self):
        self.set_names(4, {7: "Cy Caller"})
        data = bytearray(b"".join(bytes([0, 0, 0]) + text_field("NO ALIAS YET") for _ in range(11)))
        data[34 * 6 + 1] = 3  # three missed turns stay as they are
        data[34 * 6 + 2] = 9  # and so does the reserved byte
        self.write("BUSER4.DAT", bytes(data))
        caller = self.start("Cy Caller")
        self.enter_menu(caller)
        for answer, state, byte in ((b"Yes", b"on", 1), (b"no", b"off", 0), (b"y", b"on", 1), (b"", b"off", 0)):
            caller.type(b"A\r")
            caller.answer(b"(1 to 5) - ", b"4\r")
            question = caller.answer(b"Do you wish to have A.I. missed turn taking On (Y/N)? :", answer + b"\r")
            self.assertIn(b"You control Korvath Reach in Game 4.\r\n", question)
            self.assertIn(b" Artificial Intelligent missed turn taking is %s for this game." % state,
                          caller.expect(MENU_PROMPT))
            data[34 * 6] = byte
            self.assertEqual(self.read("BUSER4.DAT"), bytes(data), answer)
        caller.type(b"a\r")
        caller.answer(b"(1 to 5) - ", b"1\r")
        self.assertIn(b"\r\n \r\n You are not a player in that game.\r\n \r\n", caller.expect(MENU_PROMPT))
        self.quit(caller)


if __name__ == "__main__":
    unittest.main()
