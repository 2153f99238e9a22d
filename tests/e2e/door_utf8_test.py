"""Callers on UTF-8 terminals. tmux with a UTF-8 locale stands for the
caller's terminal program: socat in its pane joins it to the door's line (a
pseudo-terminal the door opens as COM1), and tmux answers the door's
cursor-position requests as any terminal does; capture-pane shows what the
caller sees. Transfers, the bytes of a code page 437 caller and a caller who
floods the line while the door asks go over a caller of the tests' own that
answers the requests like a terminal (or not at all)."""
import os
import re
import select
import shlex
import subprocess
import threading
import time
import unittest

from door_session import DEADLINE, KYDOOR, MENU_PROMPT, Caller, DoorTestCase, door_sys
from kytest import wait_for_rows, wait_until

GAME_PROMPT = b"  - "
PROBE = b"\r\x1b[6n\xc3\xa7\x1b[6n"
ERASE = b"\r\x1b[K"
EVERY_BYTE = bytes(range(256)) * 40
FLOOD = 64 * 1024 * 1024  # bytes at most a flooding caller sends
PC_COLOURS = b"\x1b[0;37;40m"
SGR = re.compile(rb"\x1b\[[0-9;]*m")


@unittest.skipUnless(os.path.exists("/usr/bin/socat") or os.path.exists("/bin/socat"), "socat is not installed")
class DoorUtf8Test(DoorTestCase):
    def door_env(self, charset):
        env = dict(os.environ)
        env.pop("KYDOOR_LINE", None)
        env.pop("KYDOOR_CHARSET", None)
        if charset is not None:
            env["KYDOOR_CHARSET"] = charset
        return env

    def start_door(self, name, device, charset=None):
        self.write("DOOR.SYS", door_sys(name))
        env = self.door_env(charset)
        env["KYDOOR_COM1"] = device
        process = subprocess.Popen([KYDOOR, "/D"], cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, process)
        return process

    # --- the caller's terminal in tmux -----------------------------------------
    def start_terminal(self):
        """The caller's terminal, 80 x 25, its cursor on row 21; returns the
        device of the line socat offers the door."""
        self.socket = "kyutf8-%d-%d" % (os.getpid(), time.monotonic_ns())
        config = self.write("tmux.conf", "set -g status off\nset -g default-terminal screen\n")
        link = self.path("com1")
        command = "printf '%s'; exec socat -,raw,echo=0 PTY,link=%s,raw,echo=0" % (
            "\\n" * 20, shlex.quote(link))
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        subprocess.run(["tmux", "-L", self.socket, "-u", "-f", config, "new-session", "-d", "-s", "caller",
                        "-x", "80", "-y", "25", command], check=True, timeout=10, env=env)
        self.addCleanup(subprocess.run, ["tmux", "-L", self.socket, "kill-server"], stderr=subprocess.DEVNULL)
        wait_until(self, lambda: os.path.exists(link), DEADLINE, "socat offered no line")
        return link

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], check=True, timeout=10,
                              stdout=subprocess.PIPE).stdout.decode("utf-8")

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "caller").split("\n")[:25]

    def wait_screen(self, text):
        return wait_for_rows(self, self.screen, text, DEADLINE, "the caller's screen")

    def row_of(self, rows, text):
        return next(n for n, row in enumerate(rows) if text in row)

    def caller_types(self, keys):
        self.tmux("send-keys", "-t", "caller", "-l", keys)

    def test_caller_in_a_utf8_terminal_sees_frames_and_types_an_accented_alias(self):
        self.set_names(1, {3: "Zoe Example"})
        self.set_aliases(1, {})
        door = self.start_door("Zoe Example", self.start_terminal())

        # The opening screen is seven lines down from the top, its logo framed:
        # the clear homed the cursor from row 21.
        rows = self.wait_screen("(Press a key to continue)")
        self.assertEqual(self.row_of(rows, "▐┌───"), 7, "\n".join(rows))
        self.assertEqual(rows[12].strip(), "▐└───────────────────────────┘▌")
        self.assertNotIn("ç", "\n".join(rows))  # the probe's mark is gone

        self.caller_types(" ")
        self.wait_screen("Press any key to continue.")
        self.caller_types(" ")
        rows = self.wait_screen("Command (?/help):")
        menu = "\n".join(rows)
        # The menu box: its frame between half blocks.
        self.assertRegex(menu, r"▌┌─{37}┬─{37}┐▐")
        self.assertIn("▌│  [J] Join an existing game          │  [V] KS300.ZIP", menu)
        self.assertRegex(menu, r"▌└─{37}┴─{37}┘▐")

        # An alias typed in UTF-8 is stored in code page 437; Ø, which it
        # lacks, as "?".
        self.caller_types("N\r")
        self.wait_screen("(1 to 5) -")
        self.caller_types("1\r")
        self.wait_screen("(max 20 characters).")
        self.caller_types("Zoé Ørsted\r")
        self.wait_screen("Your name has been changed.")
        self.assertEqual(self.read("BUSER1.DAT")[34 * 2 + 3:34 * 2 + 14], b"\x0aZo\x82 ?rsted")

        # L: the empire table of game 1 with its frame and the alias as typed.
        self.caller_types("L\r")
        table = "\n".join(self.wait_screen("List Command (?/help):"))
        self.assertRegex(table, r"┌ ## ┬ Empire ─{17}┬ Player ─{32}┐")
        self.assertRegex(table, r"└─{4}┴─{25}┴─{40}┘")
        self.assertRegex(table, r"3   \w[\w ]+\w +Zoé \?rsted")
        self.caller_types("Q\r")
        self.wait_screen("Command (?/help):")
        self.caller_types("Q\r")
        self.assertEqual(door.wait(timeout=DEADLINE), 0)
        self.assertIn(b"Caller's character set: UTF-8 (the terminal's answer).\n", door.stdout.read())

    # --- a caller of the tests' own ---------------------------------------------
    def start_caller(self, name, charset=None):
        master, slave = os.openpty()
        process = self.start_door(name, os.ttyname(slave), charset)
        os.close(slave)
        caller = Caller(self, master, process)
        self.addCleanup(caller.hang_up)
        return caller

    def answer_probe(self, caller, columns):
        """Answers the two requests as a terminal whose cursor moved `columns`."""
        self.assertEqual(caller.expect(b"\x1b[6n"), b"\r")
        caller.type(b"\x1b[7;1R")
        caller.expect(b"\x1b[6n")
        caller.type(b"\x1b[7;%dR" % (1 + columns))
        self.assertEqual(caller.expect(ERASE), b"")

    def opening_screen(self, caller):
        return caller.expect(b"(Press a key to continue)")

    def test_code_page_437_caller_gets_exactly_the_bytes_the_utf8_caller_gets_translated(self):
        cp437 = self.start_caller("Ann Example", "cp437")
        cp437_screen = self.opening_screen(cp437)
        self.assertTrue(cp437_screen.startswith(b"\x1b[2J\x1b[H"), cp437_screen[:40])  # no probe before it
        self.assertTrue(any(b >= 0x80 for b in cp437_screen))

        # A UTF-8 caller gets the same text and moves translated; its colours
        # begin with the PC's and are made explicit after every reset
        # (door_light_terminal_test.py shows them).
        for charset in ("utf8", None):
            with self.subTest(charset=charset):
                caller = self.start_caller("Ann Example", charset)
                if charset is None:
                    self.answer_probe(caller, 1)
                utf8_screen = self.opening_screen(caller)
                self.assertTrue(utf8_screen.startswith(PC_COLOURS), utf8_screen[:40])
                self.assertEqual(SGR.sub(b"", utf8_screen), SGR.sub(b"", cp437_screen).decode("cp437").encode("utf-8"))

        # A terminal that moved two columns is a code page 437 terminal.
        caller = self.start_caller("Ann Example")
        self.answer_probe(caller, 2)
        self.assertEqual(self.opening_screen(caller), cp437_screen)

    def peak_memory(self, caller):
        """The door's peak resident memory so far (VmHWM), in bytes."""
        with open("/proc/%d/status" % caller.process.pid) as status:
            line = next(line for line in status if line.startswith("VmHWM:"))
        return int(line.split()[1]) * 1024

    def test_a_flood_while_the_door_asks_ends_with_the_wait_and_costs_no_memory(self):
        quiet = self.start_caller("Ann Example")
        self.opening_screen(quiet)
        quiet_peak = self.peak_memory(quiet)

        caller = self.start_caller("Ann Example")
        stop = threading.Event()
        flooded = []

        def flood():
            chunk = b"x" * 65536
            while not stop.is_set() and sum(flooded) < FLOOD:
                if select.select([], [caller.fd], [], 0.05)[1]:
                    try:
                        flooded.append(os.write(caller.fd, chunk))
                    except BlockingIOError:
                        pass

        os.set_blocking(caller.fd, False)

        writer = threading.Thread(target=flood, daemon=True)
        started = time.monotonic()
        writer.start()
        self.addCleanup(stop.set)
        self.opening_screen(caller)  # within DEADLINE, the flood still going
        took = time.monotonic() - started
        peak = self.peak_memory(caller)
        stop.set()
        writer.join()
        caller.hang_up()
        self.assertLess(took, 3.0)
        self.assertLess(peak, quiet_peak + 2 * 1024 * 1024, "peak %d bytes, a quiet caller's %d" % (peak, quiet_peak))
        self.assertIn(b"(no answer from the terminal)", caller.door_output())

    def test_transfers_of_every_byte_value_through_a_utf8_caller_stay_exact(self):
        self.set_names(2, {5: "Ann Example"})
        self.set_aliases(2, {})
        os.makedirs(self.path("caller"))
        self.write("GAME2/PLAYER5.RST", EVERY_BYTE)
        caller = self.start_caller("Ann Example")
        self.answer_probe(caller, 1)
        caller.answer(b"(Press a key to continue)", b" ")
        caller.answer(b"Press any key to continue.", b" ")
        self.assertIn("│".encode(), caller.expect(MENU_PROMPT))

        def run(*command):
            return subprocess.run(list(command), cwd=self.path("caller"), stdin=caller.fd, stdout=caller.fd,
                                  stderr=subprocess.PIPE, timeout=30).returncode

        caller.type(b"D\r")
        caller.answer(GAME_PROMPT, b"2\r")
        caller.expect(b"rz\r")
        self.assertEqual(run("rz", "-q", "-y"), 0)
        self.assertEqual(self.read("caller/PLAYER5.RST"), EVERY_BYTE)
        caller.expect(MENU_PROMPT)

        orders = EVERY_BYTE[::-1]
        self.write("caller/orders.trn", orders)
        caller.type(b"U\r")
        caller.answer(GAME_PROMPT, b"2\r")
        caller.expect(b"**\x18B01")
        self.assertEqual(run("sz", "-q", "orders.trn"), 0)
        caller.answer(b" Press RETURN to Continue....", b"\r")
        caller.expect(MENU_PROMPT)
        self.quit(caller)
        self.assertEqual(self.read("GAME2/PLAYER5.TRN"), orders)


if __name__ == "__main__":
    unittest.main()
