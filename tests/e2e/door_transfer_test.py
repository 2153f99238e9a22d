"""The turn-file commands end to end: a caller on a pseudo-terminal
downloads a result file with rz and uploads a turn file with sz through the
menu, and NITEJOB then finds the uploaded orders."""
import os
import subprocess
import unittest

from door_session import MENU_PROMPT, DoorTestCase
from kytest import HAVE_NPM, NPM_LIBRARIES, npm_receiver, program

CAN = b"\x18" * 8
GAME_PROMPT = b"  - "


class DoorTransferTest(DoorTestCase):
    def setUp(self):
        super().setUp()
        # Ann plays empire 5 of game 2, with eight others: enough for the host to run.
        self.players = {m: "Player %d" % m for m in range(1, 10)}
        self.players[5] = "Ann Example"
        self.set_names(2, self.players)
        self.set_aliases(2, {})
        os.makedirs(self.path("caller"))

    def caller_program(self, caller, *command):
        """Runs rz or sz on the caller's end of the line until it ends."""
        run = subprocess.run(list(command), cwd=self.path("caller"), stdin=caller.fd, stdout=caller.fd,
                             stderr=subprocess.PIPE, timeout=30)
        return run.returncode, run.stderr

    def download(self, caller, opening):
        """D for game 2 with rz on the caller's end once the door's transfer
        opens with `opening`; then back at the menu."""
        caller.type(b"D\r")
        caller.answer(GAME_PROMPT, b"2\r")
        caller.expect(opening)
        self.assertEqual(self.caller_program(caller, "rz", "-q", "-y")[0], 0)
        caller.expect(MENU_PROMPT)

    def upload(self, caller, name, zrinit):
        """U for game 2 with sz sending the caller's file `name` once the
        door's ZRINIT begins with `zrinit`; then back at the menu."""
        caller.type(b"U\r")
        caller.answer(GAME_PROMPT, b"2\r")
        caller.expect(zrinit)
        self.assertEqual(self.caller_program(caller, "sz", "-q", name)[0], 0)
        caller.expect(b" Press RETURN to Continue....\r\n" + b" " * 27 + b"\x1b[8m          \x1b[10D")
        caller.type(b"\r")
        caller.expect(MENU_PROMPT)

    def test_download_upload_and_the_night_after(self):
        result = os.urandom(20000)
        self.write("GAME2/PLAYER5.RST", result)
        self.write("GAME2/PLAYER5.TRN", b"yesterday's orders")
        caller = self.start("Ann Example")
        self.enter_menu(caller)

        # What was still queued for the caller when the transfer began is
        # flushed with the line; the transfer opens with "rz" and CR.
        self.download(caller, b"rz\r")
        self.assertEqual(self.read("caller/PLAYER5.RST"), result)

        orders = os.urandom(3000)
        self.write("caller/my orders.trn", orders)
        self.upload(caller, "my orders.trn", b"**\x18B01")
        self.quit(caller)
        self.assertEqual(self.read("GAME2/PLAYER5.TRN"), orders)
        self.assertEqual(sorted(os.listdir(self.path("GAME2"))), ["PLAYER5.RST", "PLAYER5.TRN"])

        # That night the orders count: Ann missed no turn, the others one each.
        for name in ("cplayer.exe", "host.exe"):
            self.write(name, "#!/bin/sh\nexit 0\n", 0o755)
        subprocess.run([program("nitejob")], cwd=self.dir, capture_output=True, timeout=20, check=True)
        missed = [self.read("BUSER2.DAT")[34 * i + 1] for i in range(11)]
        self.assertEqual(missed[4], 0)
        self.assertEqual(missed[0], 1)

    def test_everything_escaped_for_relays_that_change_bytes(self):
        """KYDOOR_ZMODEM_ESCAPE=on: hex headers end CR and 0x8A, no LF; the
        door's ZRINIT asks for escaped control characters (ESCCTL)."""
        result = bytes(range(256)) * 40 + os.urandom(20000)
        self.write("GAME2/PLAYER5.RST", result)
        caller = self.start("Ann Example", environment={"KYDOOR_ZMODEM_ESCAPE": "on"})
        self.enter_menu(caller)
        self.download(caller, b"rz\r**\x18B00000000000000\r\x8a")
        self.assertEqual(self.read("caller/PLAYER5.RST"), result)
        orders = bytes(range(256)) * 10
        self.write("caller/orders.trn", orders)
        self.upload(caller, "orders.trn", b"**\x18B0100000063")  # CANFDX, CANOVIO, CANFC32 and ESCCTL
        self.quit(caller)
        self.assertEqual(self.read("GAME2/PLAYER5.TRN"), orders)

    @unittest.skipUnless(HAVE_NPM, "npm is not installed")
    def test_empty_result_file_reaches_browser_terminals(self):
        self.write("GAME2/PLAYER5.RST", b"")
        caller = self.start("Ann Example")
        self.enter_menu(caller)
        for library in NPM_LIBRARIES:
            with self.subTest(library=library):
                caller.type(b"D\r")
                caller.answer(GAME_PROMPT, b"2\r")
                caller.expect(b"rz\r")
                status, errors = self.caller_program(caller, *npm_receiver(library))
                self.assertEqual(status, 0, errors)
                self.assertEqual(self.read("caller/PLAYER5.RST"), b"")
                os.remove(self.path("caller/PLAYER5.RST"))
                caller.expect(MENU_PROMPT)
        self.quit(caller)

    def test_upload_larger_than_the_limit_is_refused(self):
        self.write("GAME2/PLAYER5.TRN", b"yesterday's orders")
        self.write("caller/big.trn", os.urandom(6000))
        caller = self.start("Ann Example", environment={"KYDOOR_MAX_UPLOAD": "4K"})
        self.enter_menu(caller)
        caller.type(b"U\r")
        caller.answer(GAME_PROMPT, b"2\r")
        caller.expect(b"**\x18B01")  # the door's ZRINIT
        _, errors = self.caller_program(caller, "sz", "big.trn")
        self.assertIn(b"skipped", errors)
        caller.expect(b" Not stored: the file is larger than the 4096 bytes this board takes for it.\r\n")
        caller.expect(b" Press RETURN to Continue....")
        caller.type(b"\r")
        caller.expect(MENU_PROMPT)
        self.quit(caller)
        self.assertEqual(self.read("GAME2/PLAYER5.TRN"), b"yesterday's orders")
        self.assertEqual(sorted(os.listdir(self.path("GAME2"))), ["PLAYER5.TRN"])
        self.assertIn(b"Zmodem transfer failed   9936", caller.door_output())
        # The log names the upload's outcome, not the 18 bytes of the file that stayed.
        self.assertIn(b"upload GAME2/PLAYER5.TRN, refused before any data: failed 9936\n", self.read("kydoor.log"))

    def test_not_a_player_and_no_result_yet(self):
        caller = self.start("Ann Example")
        self.enter_menu(caller)
        caller.type(b"D\r")
        caller.answer(GAME_PROMPT, b"1\r")
        self.assertIn(b" You are not currently active in that game.", caller.expect(MENU_PROMPT))
        caller.type(b"D\r")
        caller.answer(GAME_PROMPT, b"2\r")
        shown = caller.expect(MENU_PROMPT)
        self.assertIn(b"  Your .RST file does not exist.  Your game needs more players still.\r\n", shown)
        self.assertIn(b"just reached today, so the game would then start tommorow.\r\n", shown)
        self.assertNotIn(b"rz\r", shown)
        self.quit(caller)

    def test_cancelled_archive_download_returns_to_the_menu(self):
        self.write("KS300.ZIP", os.urandom(100000))
        caller = self.start("Ann Example")
        self.enter_menu(caller)
        caller.type(b"V\r")
        caller.expect(b"rz\r")
        caller.type(CAN)
        caller.expect(MENU_PROMPT)
        self.quit(caller)

    def test_cancelled_upload_keeps_the_previous_orders(self):
        self.write("GAME2/PLAYER5.TRN", b"yesterday's orders")
        caller = self.start("Ann Example")
        self.enter_menu(caller)
        caller.type(b"U\r")
        caller.answer(GAME_PROMPT, b"2\r")
        caller.expect(b"**\x18B01")  # the door's ZRINIT
        caller.type(CAN + b"\b" * 10)  # the caller's program gives up at once
        caller.answer(b" Press RETURN to Continue....", b"\r")
        caller.expect(MENU_PROMPT)
        self.quit(caller)
        self.assertEqual(self.read("GAME2/PLAYER5.TRN"), b"yesterday's orders")
        self.assertEqual(os.listdir(self.path("GAME2")), ["PLAYER5.TRN"])


if __name__ == "__main__":
    unittest.main()
