"""kydoor started as today's boards start it, with their own DOOR32.SYS: on
the board's pseudo-terminal (a negative handle, or line type 0 with /F) the
caller's screen gets the door's screens and nothing of the sysop's (no
start-up lines, no console, no status line); with line type 0, /F and the
caller's socket in line 2, the door serves that socket."""
import os
import socket
import subprocess
import tty
import unittest

from door_session import DEADLINE, KYDOOR, MENU_PROMPT, Caller, DoorTestCase
from telnet_peer import TelnetCaller

SYSOPS_LINES = [b"Starting up", b"Processed BBS Drop file", b"Opening:", b"Initialed", b"\x1b[?1049h"]


def door32_sys(line_type, handle, board, minutes, node, eol):
    lines = [line_type, handle, "38400", board, "12", "Demo Person", "DEMO", "50", minutes, "1", node]
    return "".join(line + eol for line in lines)


class RawKept:
    """Keeps every byte off the line as it came, before the caller's terminal
    or telnet client makes anything of it."""

    def decode(self, data):
        self.raw = getattr(self, "raw", b"") + data
        return super().decode(data)


class RawCaller(RawKept, Caller):
    pass


class RawTelnetCaller(RawKept, TelnetCaller):
    pass


class DoorDropFilesTest(DoorTestCase):
    def board_environment(self):
        env = {k: v for k, v in os.environ.items() if k not in ("KYDOOR_LINE", "KYDOOR_TELNET")}
        env["KYDOOR_CHARSET"] = "cp437"
        return env

    def log_line(self):
        with open(self.path("kydoor.log"), encoding="utf-8") as log:
            return log.readline()

    def test_door32_on_the_boards_pseudo_terminal(self):
        cases = [
            # A board that runs every door on a pseudo-terminal and says so with
            # handle -1, the caller's telnet client behind it, asked by the door.
            ("door32.sys", door32_sys("2", "-1", "Xibalba BBS", "546", "3", "\r\n"), [], RawTelnetCaller, "3",
             "telnet on (the caller's program answered)"),
            # A standard-I/O door: the file says local, /F says the board hands the line over.
            ("DOOR32.SYS", door32_sys("0", "-1", "Synchronet BBS for Linux  Version 3.21a", "59", "4", "\n"), ["/F"],
             RawCaller, "4", "telnet off (no answer)"),
        ]
        for name, drop_file, options, caller_type, node, line_said in cases:
            with self.subTest(name=name, options=options):
                if os.path.exists(self.path("kydoor.log")):
                    os.remove(self.path("kydoor.log"))
                self.write("node%s/%s" % (node, name), drop_file)
                master, slave = os.openpty()
                tty.setraw(slave)
                process = subprocess.Popen([KYDOOR, "/3" + self.path("node" + node), *options], cwd=self.dir,
                                           env=self.board_environment(), stdin=slave, stdout=slave,
                                           stderr=subprocess.PIPE)
                os.close(slave)
                self.addCleanup(self.stop, process)
                telnet = {"negotiate": False} if caller_type is RawTelnetCaller else {}
                caller = caller_type(self, master, process, **telnet)
                self.addCleanup(caller.hang_up)
                self.enter_menu(caller)
                self.quit(caller)
                if caller_type is RawTelnetCaller:
                    self.assertEqual(caller.raw[:3], b"\xff\xfd\x18", caller.raw[:80])  # the question comes first
                for line in SYSOPS_LINES:
                    self.assertNotIn(line, caller.raw)
                self.assertEqual(process.stderr.read(), b"")
                process.stderr.close()
                self.assertIn('node %s: start: caller "Demo Person" on standard streams, %s\n' % (node, line_said),
                              self.log_line())
                self.assertFalse(os.path.exists(self.path("error.log")))

    def test_door32_local_line_type_with_the_callers_socket(self):
        """The board writes line type 0 and the caller's telnet socket, and
        minutes as seconds (an unlimited caller): with /F the door serves
        that socket and writes its own lines for the board's log."""
        caller_end, door_end = socket.socketpair()
        handle = door_end.fileno()
        self.write("node2/door32.sys", door32_sys("0", str(handle), "WWIV 5.9.0", "86340", "2", "\r\n"))
        process = subprocess.Popen([KYDOOR, "/3" + self.path("node2"), "/F"], cwd=self.dir,
                                   env=self.board_environment(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, pass_fds=(door_end.fileno(),))
        door_end.close()
        self.addCleanup(self.stop, process)
        caller = RawTelnetCaller(self, caller_end.detach(), process)
        self.addCleanup(caller.hang_up)
        self.enter_menu(caller)
        # The cap of 50 minutes, less one when a minute of the clock turned
        # before the menu showed (the door counts minutes by the clock).
        self.assertRegex(caller.received[-80:], rb"\(\x1b\[31m(50|49) \x1b\[33mmin\. left\)")
        self.quit(caller)
        for line in SYSOPS_LINES:
            self.assertNotIn(line, caller.raw)
        self.assertIn(b" Processed BBS Drop file. \n", caller.door_output())
        # The client negotiates as it connects: if its offers are there when
        # the door opens the line the door answers them, else it asks first.
        self.assertRegex(self.log_line(), 'node 2: start: caller "Demo Person" on descriptor %d of DOOR32.SYS, '
                         r"telnet on \(the caller's program (negotiated|answered)\)\n" % handle)
        self.assertFalse(os.path.exists(self.path("error.log")))


if __name__ == "__main__":
    unittest.main()
