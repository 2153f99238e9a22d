"""The sysop's side of the turn-file commands, with the door inside tmux (the
sysop's console): the transfer status window over the menu while an upload
runs, gone again afterwards with the status line untouched; and local mode,
where there is no line to move a file on."""
import os
import shlex
import shutil
import unittest

import door_console_test as console
from door_session import MENU_PROMPT, Caller, DoorTestCase


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class SysopTransferTest(DoorTestCase):
    """The sysop's side of a transfer, with the door inside tmux."""
    start_in_tmux = console.DoorConsoleTest.start_in_tmux
    tmux = console.DoorConsoleTest.tmux
    screen = console.DoorConsoleTest.screen
    wait_screen = console.DoorConsoleTest.wait_screen
    sysop_types = console.DoorConsoleTest.sysop_types
    exit_code = console.DoorConsoleTest.exit_code

    def test_status_window_over_the_menu_and_gone_after(self):
        self.set_names(2, {5: "Ann Example"})
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        self.start_in_tmux("Ann Example", "COM1:", "KYDOOR_COM1=%s" % shlex.quote(os.ttyname(slave)))
        caller = Caller(self, master, None)
        self.enter_menu(caller)
        caller.type(b"U\r")
        caller.answer(b"upload your TRN file to? \r\n  - ", b"2\r")
        caller.expect(b"**\x18B01")
        rows = self.wait_screen("Protocol handshake in progress", row=16)
        self.assertEqual(rows[2][9:69], "\u2552" + "\u2550" * 19 + " User Upload       " + "\u2550" * 20 + "\u2555")
        self.assertEqual(rows[3][9:69].split(), ["\u2502", "Protocol:", "Zmodem", "Bytes", "received:", "0", "\u2502"])
        self.assertEqual(rows[16][9:69], "\u251c" + "\u2500" * 58 + "\u2524")
        # A pseudo-terminal has no line speed: nothing measured yet, no efficiency.
        self.assertEqual(rows[11][9:69].split()[-2:], ["Efficiency:", "\u2502"])
        self.assertEqual(rows[17][9:69].split()[:3], ["\u2502", "Baud:", "StopBits:"])
        self.assertIn("Start sending PLAYER5.TRN file now via Z-Modem.", "\n".join(rows[:2] + rows[21:23]))
        caller.type(b"\x18" * 8 + b"\b" * 10)
        rows = self.wait_screen("Zmodem transfer failed   9902")
        self.assertNotIn("User Upload", "\n".join(rows))
        self.assertIn("Ann Example", rows[23])  # the status line below is untouched
        caller.answer(b" Press RETURN to Continue....", b"\r")
        caller.expect(MENU_PROMPT)
        caller.type(b"Q\r")
        self.assertEqual(self.exit_code(), 0)

    def test_local_mode_moves_nothing(self):
        self.set_names(2, {5: "Sysop Local"})
        self.write("GAME2/PLAYER5.RST", b"result")
        self.start_in_tmux("Sysop Local", "COM0:")
        self.wait_screen("(Press a key to continue)")
        self.sysop_types(" ")
        self.wait_screen("Press any key to continue.")
        self.sysop_types(" ")
        self.wait_screen("Command (?/help):")
        self.sysop_types("D\r")
        self.wait_screen("download a RST file from?")
        self.sysop_types("2\r")
        self.wait_screen("No modem line in local mode: nothing was transferred.")
        self.sysop_types("Q\r")
        self.assertEqual(self.exit_code(), 0)



if __name__ == "__main__":
    unittest.main()
