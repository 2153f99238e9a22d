"""The local console on a real terminal: consoledemo inside tmux draws an ANSI
screen file and a status line, and reads function keys in the PC key model."""
import os
import signal
import subprocess
import unittest

import kytest

ESC = "\x1b"


def screen_file():
    """30 numbered lines that scroll the main window, then a coloured frame at
    the top; the cursor is left in row 22 so the demo's key line is row 23."""
    lines = "".join("line %d\r\n" % n for n in range(1, 31))
    frame = (ESC + "[1;1H" + ESC + "[1;37;44m\xc9" + "\xcd" * 10 + "\xbb" + ESC + "[0m\r\n"
             + ESC + "[1;31mBright red" + ESC + "[0m " + ESC + "[32mgreen" + ESC + "[0m "
             + ESC + "[5;33;41mblink" + ESC + "[0m" + ESC + "[K\r\n"
             + "\xb0\xb1\xb2\xdb" + ESC + "[K" + ESC + "[22;1H")
    return (lines + frame).encode("latin-1")  # the \x escapes above are CP437 bytes


class Tmux:
    """One tmux server of our own, its socket in the test's scratch directory."""

    def __init__(self, socket):
        self.socket = socket

    def run(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket] + list(args), check=check,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def capture(self, colours=False):
        args = ["capture-pane", "-p", "-t", "demo"] + (["-e"] if colours else [])
        return self.run(*args).stdout

    def pane(self, formats):
        return self.run("display-message", "-p", "-t", "demo", formats).stdout.split()

    def kill(self):
        self.run("kill-server", check=False)


class ConsoleInTmux(kytest.ScratchTestCase):
    def start(self, term):
        """Runs the demo in a fresh tmux; when it ends, the shell records its
        status and the terminal's modes in end.txt and keeps the pane open."""
        path = self.write("screen.ans", screen_file())
        self.servers = getattr(self, "servers", 0) + 1
        tmux = Tmux(self.path("tmux-%d" % self.servers))
        self.addCleanup(tmux.kill)
        demo = "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=%s %s %s" % (term, kytest.program("consoledemo"), path)
        end = self.path("end")
        command = "ulimit -c 0; %s; echo exit $? > %s.tmp; stty -a >> %s.tmp; mv %s.tmp %s.txt; exec cat" % (
            demo, end, end, end, end)
        tmux.run("-f", "/dev/null", "new-session", "-d", "-s", "demo", "-x", "80", "-y", "25", "sh", "-c", command)
        self.wait_screen(tmux, "Keys:")
        return tmux

    def wait_screen(self, tmux, text):
        return kytest.wait_for_rows(self, lambda: tmux.capture().split("\n"), text, 10, "the demo")

    def wait_for_end(self):
        """The demo's exit status and the terminal modes it left behind."""
        kytest.wait_until(self, lambda: os.path.exists(self.path("end.txt")), 10, "the demo did not end")
        status, modes = self.read("end.txt").decode().split("\n", 1)
        return status, modes.split()

    def check_text(self, tmux):
        rows = tmux.capture().split("\n")
        self.assertEqual(rows[0].rstrip(), "\u2554" + "\u2550" * 10 + "\u2557")
        self.assertEqual(rows[1].rstrip(), "Bright red green blink")
        self.assertEqual(rows[2].rstrip(), "\u2591\u2592\u2593\u2588")
        # 30 lines scrolled inside rows 1 to 23, leaving lines 9 to 30 in rows 1 to 22; the frame covers 1 to 3.
        self.assertEqual(rows[3].rstrip(), "line 12")
        self.assertEqual(rows[21].rstrip(), "line 30")
        self.assertTrue(rows[22].startswith("Keys:"))
        # The status line in rows 24 and 25 was never scrolled away.
        self.assertTrue(rows[23].startswith("1(Local) Console demo"), rows[23])
        self.assertTrue(rows[24].startswith("Local console STATUS LINE ROW 25"), rows[24])

    def check_keys(self, tmux):
        tmux.run("send-keys", "-t", "demo", "F8", "F10", "Up", "PageDown", "Delete", "a")
        self.wait_screen(tmux, "Keys: 0,66 0,68 0,72 0,81 0,83 97")  # F8 F10 Up PgDn Del a
        tmux.run("send-keys", "-t", "demo", "Escape")
        self.wait_screen(tmux, " 97 27")  # a lone ESC as 27
        tmux.run("send-keys", "-t", "demo", "q")
        self.assertEqual(self.wait_for_end()[0], "exit 0")

    def test_sixteen_colour_terminal(self):
        tmux = self.start("tmux-256color")
        self.check_text(tmux)
        coloured = tmux.capture(colours=True)
        self.assertIn(ESC + "[97m" + ESC + "[44m\u2554", coloured)  # bright white on blue
        self.assertIn(ESC + "[91mBright red", coloured)            # bright red as colour 9
        self.assertIn(ESC + "[5m" + ESC + "[33m" + ESC + "[41mblink", coloured)
        self.assertIn(ESC + "[93m" + ESC + "[41m1" + ESC + "[30m" + ESC + "[47m(Local)", coloured)
        self.check_keys(tmux)

    def test_eight_colour_terminal(self):
        tmux = self.start("screen")
        self.check_text(tmux)
        coloured = tmux.capture(colours=True)
        self.assertIn(ESC + "[1m" + ESC + "[31mBright red", coloured)  # bright red as bold red
        self.assertIn(ESC + "[1m" + ESC + "[33m" + ESC + "[41m1", coloured)
        self.check_keys(tmux)

    def test_monochrome_terminal(self):
        tmux = self.start("vt100")
        self.check_text(tmux)
        coloured = tmux.capture(colours=True)
        self.assertIn(ESC + "[1mBright red", coloured)  # bright as bold
        self.assertIn(ESC + "[5;7mblink", coloured)     # a coloured background as reverse
        self.assertNotRegex(coloured, r"\x1b\[(?:[0-9]+;)*[34][0-7]m")  # and no colours at all

    def test_terminal_is_given_back_at_every_end(self):
        # A normal end, an ending signal and a fatal signal (shell status 128 + its number).
        for end, status in (("q", "exit 0"), (signal.SIGTERM, "exit 143"), (signal.SIGSEGV, "exit 139")):
            with self.subTest(end=end):
                if os.path.exists(self.path("end.txt")):
                    os.remove(self.path("end.txt"))
                tmux = self.start("tmux-256color")
                if end == "q":
                    tmux.run("send-keys", "-t", "demo", "q")
                else:
                    os.kill(self.demo_pid(tmux), end)
                exit_status, modes = self.wait_for_end()
                self.assertEqual(exit_status, status)
                # Raw mode undone: the line discipline echoes and edits again.
                for mode in ("icanon", "echo", "isig", "icrnl", "opost"):
                    self.assertIn(mode, modes)
                # Back from the alternate screen, the cursor shown, the keypad in normal mode.
                self.assertEqual(tmux.pane("#{alternate_on} #{cursor_flag} #{keypad_flag}"), ["0", "1", "0"])
                self.assertNotIn("Keys:", tmux.capture())
                tmux.kill()

    @staticmethod
    def demo_pid(tmux):
        """The demo is the one child of the pane's shell."""
        shell = tmux.pane("#{pane_pid}")[0]
        with open("/proc/%s/task/%s/children" % (shell, shell)) as f:
            children = f.read().split()
        assert len(children) == 1, children
        return int(children[0])


class ConsoleWithoutTerminal(kytest.ScratchTestCase):
    def test_headless_prints_the_model(self):
        path = self.write("screen.ans", screen_file())
        result = subprocess.run([kytest.program("consoledemo"), path], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, timeout=10)
        self.assertEqual(result.returncode, 0)
        rows = result.stdout.decode("cp437").split("\n")
        self.assertEqual(rows[1], "Bright red green blink")
        self.assertEqual(rows[23], "1(Local) Console demo                  F8/F10: keys  q: quit")


if __name__ == "__main__":
    unittest.main()
