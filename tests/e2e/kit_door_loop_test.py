"""The door kit over a real line and a real terminal: a small door loop runs
in tmux (the sysop's screen and keyboard) with the caller on a pseudo-terminal
standing for COM1. The status line sits in rows 24 and 25, and F10 on the
sysop's keyboard opens the chat on the caller's side."""
import os
import re
import shlex
import subprocess
import unittest

from kytest import ScratchTestCase, program, read_until, wait_for_rows, wait_until

KIT_DOOR_LOOP = program("kit_door_loop")
DEADLINE = 10.0


class KitDoorLoopTest(ScratchTestCase):
    def setUp(self):
        super().setUp()
        self.master, self.slave = os.openpty()
        self.addCleanup(os.close, self.slave)
        self.addCleanup(os.close, self.master)
        self.from_door = b""
        # A private tmux server whose socket goes with the scratch directory.
        self.socket = self.path("tmux.sock")
        config = self.write("tmux.conf", "set -g status off\nset -g default-terminal screen\n")
        self.exit_file = self.path("exit-code")
        command = "KYDOOR_COM1=%s %s; echo $? > %s" % (
            shlex.quote(os.ttyname(self.slave)), shlex.quote(KIT_DOOR_LOOP), shlex.quote(self.exit_file))
        self.tmux("-f", config, "new-session", "-d", "-s", "door", "-x", "80", "-y", "25", "-c", self.dir, command)
        # The server ends by itself with the door's session; kill it if it did not.
        self.addCleanup(subprocess.run, ["tmux", "-S", self.socket, "kill-server"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, *args], check=True, timeout=10,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout.decode("utf-8", "replace")

    def screen(self):
        """The sysop's terminal, 25 rows."""
        rows = self.tmux("capture-pane", "-p", "-t", "door").split("\n")
        return (rows + [""] * 25)[:25]

    def wait_screen(self, test, what):
        return wait_for_rows(self, self.screen, test, DEADLINE, "the sysop's screen", what)

    def wait_caller(self, text):
        """Reads the caller's side until `text` arrived; returns everything so far."""
        self.from_door = read_until(self.master, text, DEADLINE, self.from_door)
        if text not in self.from_door:
            self.fail("the caller never got %r; got %r" % (text, self.from_door))
        return self.from_door

    def caller_types(self, data):
        os.write(self.master, data)

    def test_status_line_and_chat_from_the_sysops_keyboard(self):
        self.wait_caller(b"Command: ")
        rows = self.wait_screen(lambda r: "F10=Chat F8=EXIT DOOR" in r[23], "the status line")
        self.assertRegex(rows[23], r"^1        Test Caller {19}F10=Chat F8=EXIT DOOR    Time Left : \d\d$")
        self.assertRegex(rows[24], r"^.{33} KYRAN STARS DOOR INTERFACE V1\.40        \d\d:\d\d$")
        self.assertIn("Kit door loop on Test Board", rows[0])

        self.caller_types(b"abc")
        self.wait_screen(lambda r: "Command: abc" in "\n".join(r), "the caller's echo")

        self.tmux("send-keys", "-t", "door", "F10")
        self.wait_caller(b"The SysOp wants to chat with you!")
        self.wait_caller(b"Press F10 again to exit CHAT mode.")
        self.caller_types(b"hello")
        self.wait_caller(b"hello")
        self.tmux("send-keys", "-t", "door", "-l", "yo")
        self.wait_caller(b"helloyo")
        self.wait_screen(lambda r: "helloyo" in "\n".join(r), "the chat on the sysop's side")
        self.tmux("send-keys", "-t", "door", "F10")
        self.wait_caller(b"Hit the ENTER key once to continue...")

        # The blank the chat leaves, then the Enter the caller was asked for.
        self.caller_types(b"\r")
        self.wait_caller(b"You typed: abc \r\n")
        rows = self.wait_screen(lambda r: "You typed: abc" in "\n".join(r), "the line on the sysop's side")
        self.assertIn("F10=Chat F8=EXIT DOOR", rows[23])
        self.assertIn("KYRAN STARS DOOR INTERFACE V1.40", rows[24])

        self.caller_types(b"Q\r")
        self.wait_caller(b"Bye.\r\n")
        wait_until(self, lambda: os.path.exists(self.exit_file) and self.read("exit-code").strip(), DEADLINE,
                   "the door did not end")
        self.assertEqual(self.read("exit-code").strip(), b"0")
        # The status line is the sysop's alone.
        self.assertNotIn(b"F10=Chat", self.from_door)
        self.assertNotIn(b"KYRAN STARS DOOR INTERFACE", self.from_door)


if __name__ == "__main__":
    unittest.main()
