"""Turn files through the door over a real line: a caller downloads the result
of the last turn with rz, uploads orders with sz, and that night NITEJOB finds
them. The caller's Zmodem program talks to the door through a relay on the
pseudo-terminal's master side; everything the door sent is also kept for the
caller's expectations."""
import os
import random
import select
import shlex
import shutil
import subprocess
import time
import unittest

import door_console_test as console
from door_session import MENU_PROMPT, Caller, DoorTestCase
from kytest import program

PEER_DEADLINE = 30.0
STAND_IN = '#!/bin/sh\n{ printf "%s" "$0"; for a in "$@"; do printf "|%s" "$a"; done; echo; } >> calls.log\n'


def run_peer(caller, argv, cwd):
    """Runs a Zmodem program with its standard streams joined to the caller's
    line until it ends; returns its exit status."""
    proc = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    into, out = proc.stdin.fileno(), proc.stdout.fileno()
    os.set_blocking(into, False)
    os.set_blocking(caller.fd, False)
    to_peer = bytearray(caller.received[caller.mark:])
    to_door = bytearray()
    seen = bytearray()
    try:
        deadline = time.monotonic() + PEER_DEADLINE
        while out is not None or to_door:
            if time.monotonic() > deadline:
                proc.kill()
                raise AssertionError("%s did not finish" % argv[0])
            readers = [caller.fd] + ([out] if out is not None else [])
            writers = ([into] if to_peer and into is not None else []) + ([caller.fd] if to_door else [])
            readable, writable, _ = select.select(readers, writers, [], 0.1)
            if caller.fd in readable:
                try:
                    data = os.read(caller.fd, 65536)
                except (BlockingIOError, OSError):
                    data = b""
                seen += data
                to_peer += data
            if out is not None and out in readable:
                data = os.read(out, 65536)
                if data:
                    to_door += data
                else:
                    out = None
            if into is not None and into in writable:
                try:
                    del to_peer[:os.write(into, to_peer)]
                except BlockingIOError:
                    pass
                except BrokenPipeError:
                    into = None
                    to_peer.clear()
            if caller.fd in writable:
                try:
                    del to_door[:os.write(caller.fd, to_door)]
                except BlockingIOError:
                    pass
    finally:
        os.set_blocking(caller.fd, True)
        caller.received += bytes(seen)
    proc.stdin.close()
    proc.stdout.close()
    # The door's text after the transfer may have come in with the protocol:
    # the caller's expectations go on from where the transfer began.
    return proc.wait(timeout=PEER_DEADLINE)


@unittest.skipUnless(shutil.which("sz") and shutil.which("rz"), "lrzsz is not installed")
class DoorTransferTest(DoorTestCase):
    def setUp(self):
        super().setUp()
        self.set_names(2, {5: "Ann Example", 7: "Bo Caller"})
        self.set_aliases(2, {})
        self.home = self.path("caller")
        os.mkdir(self.home)
        rng = random.Random(5)
        self.result = bytes(rng.getrandbits(8) for _ in range(40000))
        self.write("GAME2/PLAYER5.RST", self.result)
        self.orders = bytes(rng.getrandbits(8) for _ in range(3000))
        with open(os.path.join(self.home, "my orders.trn"), "wb") as f:
            f.write(self.orders)

    def test_download_result_upload_orders_and_nitejob_finds_them(self):
        caller = self.start("Ann Example")
        self.enter_menu(caller)

        caller.type(b"D\r")
        caller.answer(b"download a RST file from? \r\n  - ", b"2\r")
        caller.expect(b"Get ready to receive your PLAYER5.RST file via Z-Modem.\r\n")
        self.assertEqual(run_peer(caller, ["rz", "-q"], self.home), 0)
        with open(os.path.join(self.home, "PLAYER5.RST"), "rb") as f:
            self.assertEqual(f.read(), self.result)
        caller.expect(MENU_PROMPT)

        caller.type(b"U\r")
        caller.answer(b"upload your TRN file to? \r\n  - ", b"2\r")
        caller.expect(b"to get back to the menu. \r\n")
        self.assertEqual(run_peer(caller, ["sz", "-q", "my orders.trn"], self.home), 0)
        caller.answer(b" Press RETURN to Continue....", b"\r")
        caller.expect(MENU_PROMPT)
        self.assertEqual(self.read("GAME2/PLAYER5.TRN"), self.orders)
        self.assertEqual(sorted(os.listdir(self.path("GAME2"))), ["PLAYER5.RST", "PLAYER5.TRN"])
        self.quit(caller)

        # That night empire 5 has sent its turn; empire 7 has not.
        self.write("cplayer.exe", STAND_IN, 0o755)
        self.write("host.exe", STAND_IN, 0o755)
        subprocess.run([program("nitejob"), "2", "5"], cwd=self.dir, capture_output=True, timeout=20, check=True)
        missed = [self.options(2)[m - 1][1] for m in (5, 7)]
        self.assertEqual(missed, [0, 1])
        with open(self.path("calls.log")) as f:
            calls = f.read().splitlines()
        self.assertIn("./cplayer.exe|GAME2|/1234689ab", calls)

    def test_cancelled_upload_keeps_the_previous_orders(self):
        self.write("GAME2/PLAYER5.TRN", b"yesterday's orders")
        caller = self.start("Ann Example")
        self.enter_menu(caller)
        caller.type(b"U\r")
        caller.answer(b"upload your TRN file to? \r\n  - ", b"2\r")
        caller.expect(b"to get back to the menu. \r\n")
        caller.expect(b"**\x18B01")  # the door's receiver is ready (ZRINIT)
        caller.type(b"\x18" * 8 + b"\b" * 10)  # the caller's program gives up at once
        caller.answer(b" Press RETURN to Continue....", b"\r")
        caller.expect(MENU_PROMPT)
        self.assertEqual(self.read("GAME2/PLAYER5.TRN"), b"yesterday's orders")
        self.assertEqual(sorted(os.listdir(self.path("GAME2"))), ["PLAYER5.RST", "PLAYER5.TRN"])
        self.quit(caller)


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
