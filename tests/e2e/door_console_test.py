"""kydoor on the sysop's terminal: the door runs inside tmux, which stands for
the sysop's console. With a caller on a pseudo-terminal the sysop watches the
menu with the status line below it, also after the window changes size; in
local mode the sysop plays alone."""
import os
import shlex
import subprocess
import time
import unittest

from door_session import DEADLINE, KYDOOR, MENU_PROMPT, Caller, DoorTestCase, door_sys
from kytest import wait_for_rows, wait_until


class DoorConsoleTest(DoorTestCase):
    def start_in_tmux(self, name, port, env=""):
        self.write("DOOR.SYS", door_sys(name, port=port))
        self.socket = "kydoor-%d-%d" % (os.getpid(), time.monotonic_ns())
        config = self.write("tmux.conf", "set -g status off\nset -g default-terminal screen\n")
        self.exit_file = self.path("exit-code")
        # The pane stays after the door: what it left on the sysop's terminal.
        command = "%s %s /D; echo $? > %s; sleep 60" % (env, shlex.quote(KYDOOR), shlex.quote(self.exit_file))
        self.tmux("-f", config, "new-session", "-d", "-s", "door", "-x", "80", "-y", "25", "-c", self.dir, command)
        self.addCleanup(subprocess.run, ["tmux", "-L", self.socket, "kill-server"], stderr=subprocess.DEVNULL)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], check=True, timeout=10,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout.decode("utf-8", "replace")

    def screen(self):
        rows = self.tmux("capture-pane", "-p", "-t", "door").split("\n")
        return (rows + [""] * 25)[:25]

    def wait_screen(self, text, row=None):
        wanted = text if row is None else lambda rows: text in rows[row - 1]
        return wait_for_rows(self, self.screen, wanted, DEADLINE, "the sysop's screen", "%r in row %s" % (text, row))

    def sysop_types(self, keys):
        self.tmux("send-keys", "-t", "door", "-l", keys)

    def exit_code(self):
        wait_until(self, lambda: os.path.exists(self.exit_file) and self.read("exit-code").strip(), DEADLINE,
                   "the door did not end")
        return int(self.read("exit-code"))

    def caller_on_a_line(self, name):
        """Starts the door in tmux with `name` calling on a pseudo-terminal."""
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        self.start_in_tmux(name, "COM1:", "KYDOOR_COM1=%s" % shlex.quote(os.ttyname(slave)))
        return Caller(self, master, None)

    def caller_past_the_opening(self, name):
        """As caller_on_a_line, with the two opening pauses answered."""
        caller = self.caller_on_a_line(name)
        caller.answer(b"(Press a key to continue)", b" ")
        caller.answer(b"Press any key to continue.", b" ")
        return caller

    def test_sysop_watches_a_caller(self):
        self.set_names(1, {6: "Wanda Watched"})
        caller = self.caller_on_a_line("Wanda Watched")
        caller.answer(b"(Press a key to continue)", b" ")
        self.wait_screen("Myrrhal Ascendancy in Game 1.")
        rows = self.wait_screen("Wanda Watched", row=24)
        self.assertIn("F10=Chat F8=EXIT DOOR", rows[23])
        self.sysop_types(" ")  # a local key counts like the caller's
        caller.expect(MENU_PROMPT)
        rows = self.wait_screen("Command (?/help):")
        self.assertTrue(any("KYRAN STARS Door Interface v1.40" in row for row in rows[:23]))
        self.assertTrue(any("Join an existing game" in row for row in rows[:23]))
        self.assertIn("Wanda Watched", rows[23])
        caller.type(b"Q\r")
        self.assertEqual(self.exit_code(), 0)

    def test_the_sysop_still_sees_why_the_door_ended(self):
        master, slave = os.openpty()
        self.addCleanup(os.close, slave)
        self.start_in_tmux("Hana Hangup", "COM1:", "KYDOOR_COM1=%s" % shlex.quote(os.ttyname(slave)))
        caller = Caller(self, master, None)
        caller.answer(b"(Press a key to continue)", b" ")
        caller.answer(b"Press any key to continue.", b" ")
        caller.expect(MENU_PROMPT)
        caller.hang_up()
        self.assertEqual(self.exit_code(), 0)
        rows = self.wait_screen("Returning control to BBS.")
        self.assertIn("Program exiting... Carrier lost.", rows)

    def test_sysop_throws_the_caller_out_during_a_join(self):
        caller = self.caller_past_the_opening("Kim Kicked")
        caller.answer(MENU_PROMPT, b"J\r")
        caller.expect(b"  - ")
        self.tmux("send-keys", "-t", "door", "F8")
        caller.expect(b"kicking you of this door.")
        self.assertEqual(self.exit_code(), 0)
        self.assertEqual(self.names(1), ["NO PLAYER YET"] * 11)

    def test_a_changed_window_is_drawn_anew_while_the_door_waits(self):
        caller = self.caller_past_the_opening("Rhea Resized")
        caller.expect(MENU_PROMPT)
        self.wait_screen("Rhea Resized", row=24)
        # Shrunk, the terminal loses what no longer fits; grown again, only
        # the door can bring it back, and nothing but the change wakes it.
        for width, height in ((60, 15), (80, 25)):
            self.tmux("resize-window", "-t", "door", "-x", str(width), "-y", str(height))
            self.wait_screen("Command (?/help):")
        rows = self.wait_screen("Rhea Resized", row=24)
        self.assertIn("F10=Chat F8=EXIT DOOR", rows[23])
        caller.type(b"Q\r")
        self.assertEqual(self.exit_code(), 0)

    def test_sysop_keys_without_a_use_are_refused_inside_a_line(self):
        caller = self.caller_past_the_opening("Rita Refused")
        caller.answer(MENU_PROMPT, b"zy")
        caller.expect(b"zy")
        # Alt-X, F11 and Shift-Tab: each reaches the door as 0 and a scan
        # code, which a line refuses; Alt-X is no longer ESC and an "x".
        for key in ("M-x", "F11", "BTab"):
            self.tmux("send-keys", "-t", "door", key)
        reject = b"\x18\x18\x18\x08\x08\x08   \x08\x08\x08"
        caller.expect(reject * 3)
        caller.type(b"\r")
        caller.expect(b" Input entered is not a valid command ")
        self.wait_screen("Input entered is not a valid command")
        caller.answer(MENU_PROMPT, b"Q\r")
        self.assertEqual(self.exit_code(), 0)

    def test_door_output_scrolls_past_the_screen_above_the_status_line(self):
        caller = self.caller_past_the_opening("Sam Scroller")
        caller.answer(MENU_PROMPT, b"X\r")  # expert mode: a short prompt, so the commands scroll
        commands = ["zap%02d" % n for n in range(1, 31)]
        for command in commands:
            caller.answer(MENU_PROMPT, command.encode() + b"\r")
        caller.expect(MENU_PROMPT)

        def prompt_after_the_last(rows):
            at = [i for i, row in enumerate(rows[:23]) if row.endswith(commands[-1])]
            return at and any(row.endswith("Command (?/help):") for row in rows[at[-1] + 1:23])

        rows = wait_for_rows(self, self.screen, prompt_after_the_last, DEADLINE, "the sysop's screen",
                             "the prompt after " + commands[-1])
        screen = "\n".join(rows)
        # Rows 1-23 hold the last of the commands in order, each prompt with
        # its answer below it, as far below the one before as every other.
        shown = [at for at, row in enumerate(rows[:23]) if "zap" in row]
        self.assertGreater(len(shown), 4, screen)
        for at, command in zip(shown, commands[-len(shown):]):
            self.assertRegex(rows[at], r"^\(\d+ min\. left\) Command \(\?/help\): %s$" % command, screen)
            self.assertEqual(rows[at + 1], " Input entered is not a valid command", screen)
        self.assertEqual(len({b - a for a, b in zip(shown, shown[1:])}), 1, screen)
        # The status line below the window is where it was, whole.
        self.assertRegex(rows[23], r"^1 +Sam Scroller +F10=Chat F8=EXIT DOOR +Time Left : \d+$", screen)
        self.assertIn("KYRAN STARS DOOR INTERFACE V1.40", rows[24])
        caller.type(b"Q\r")
        self.assertEqual(self.exit_code(), 0)

    def test_sysop_plays_in_local_mode(self):
        self.start_in_tmux("Sysop Local", "COM0:")
        self.wait_screen("(Press a key to continue)")
        self.sysop_types(" ")
        self.wait_screen("You are a not currently active in any games.")
        self.sysop_types(" ")
        self.wait_screen("Command (?/help):")
        self.sysop_types("X\r")
        self.sysop_types("Q\r")
        self.assertEqual(self.exit_code(), 0)


if __name__ == "__main__":
    unittest.main()
