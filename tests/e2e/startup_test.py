"""kydoor's start-up: the command line and each drop-file kind, and the crash
report of every start-up error (screen report, "error.log" entry, exit code 0)."""
import os
import struct
import subprocess
import unittest

import kytest
from kytest import ScratchTestCase, program, text_field

KYDOOR = program("kydoor")


def text_file(count, lines, eol="\r\n"):
    """A text drop file of `count` lines with the given lines (numbered from 1)."""
    return eol.join(lines.get(k, "FILLER") for k in range(1, count + 1)) + eol


def door_sys(eol="\r\n", **over):
    lines = {1: "COM2:", 10: "JOHN SMITH", 19: "45", 21: "24"}
    lines.update({int(k[1:]): v for k, v in over.items()})
    return text_file(52, lines, eol)


def read_until(fd, text, deadline=10.0):
    """What arrives on the caller's side up to and including `text`."""
    seen = kytest.read_until(fd, text, deadline)
    if text not in seen:
        raise AssertionError("never got %r; got %r" % (text, seen[-500:]))
    return seen


def pcboard_sys(name, minutes, node, port, connect):
    record = bytearray(b" " * 128)
    record[18:23] = connect.ljust(5).encode()
    record[84:109] = name.ljust(25).encode()
    record[109:111] = struct.pack("<h", minutes)
    record[111] = node
    record[125] = port
    return bytes(record)


class StartupTest(ScratchTestCase):
    def run_door(self, *args):
        # The board offers the caller elsewhere: the standard output is the sysop's log.
        env = dict(os.environ, KYDOOR_LINE="tcp:127.0.0.1:9")
        return subprocess.run([KYDOOR, *args], cwd=self.dir, stdin=subprocess.DEVNULL, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)

    def assert_remote(self, args, caller, time_limit, port):
        """The door reads the drop file and serves its caller on COMn: the
        caller's empire is found by name, and the menu shows the minutes left."""
        for n in range(1, 6):
            os.makedirs(self.path("GAME%d" % n), exist_ok=True)
        self.write("PUSER1.DAT", b"".join(text_field(caller if m == 1 else "NO PLAYER YET") for m in range(1, 12)))
        master, slave = os.openpty()
        try:
            env = dict(os.environ, **{"KYDOOR_COM%d" % port: os.ttyname(slave)})
            door = subprocess.Popen([KYDOOR, *args], cwd=self.dir, stdin=subprocess.DEVNULL, env=env,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            seen = read_until(master, b"(Press a key to continue)")
            os.write(master, b" ")
            seen += read_until(master, b"Press any key to continue.")
            self.assertIn(b"You control Quelloran Compact in Game 1.", seen)
            os.write(master, b" ")
            menu = read_until(master, b"min. left) Command (?/help): ")
            self.assertRegex(menu[-60:], rb"\(\x1b\[31m(%02d|%02d) \x1b\[33mmin\. left\) Command" % (time_limit, time_limit - 1))
            os.write(master, b"Q\r")
            self.assertEqual(door.wait(timeout=10), 0)
            self.assertIn(b" Processed BBS Drop file. \n", door.stdout.read())
        finally:
            if door.poll() is None:
                door.kill()
            door.wait()
            door.stdout.close()
            os.close(master)
            os.close(slave)
        self.assertFalse(os.path.exists(self.path("error.log")))

    def assert_local(self, args):
        """Local mode without the sysop's terminal: nobody could type, so the
        door says so after reading the drop file and ends."""
        result = self.run_door(*args)
        self.assertEqual(result.returncode, 1, result.stdout)
        out = result.stdout.decode("utf-8")
        self.assertIn(" Processed BBS Drop file. \nLocal mode needs the sysop's terminal", out)
        self.assertFalse(os.path.exists(self.path("error.log")))

    def test_local_drop_file_on_the_standard_streams(self):
        """A board that hands the caller over on the standard streams but
        writes a local port into the drop file: the door cannot serve anyone
        and says so on the standard error, the board's log."""
        self.write("Door.Sys", door_sys(l1="COM0:"))
        env = {k: v for k, v in os.environ.items() if k != "KYDOOR_LINE"}
        result = subprocess.run([KYDOOR, "/D", "/F"], cwd=self.dir, stdin=subprocess.DEVNULL, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"Local mode needs the sysop's terminal", result.stderr)
        self.assertNotIn(b"Local mode needs", result.stdout)

    def test_each_drop_file_kind(self):
        self.write("node1/DOOR.SYS", door_sys())
        self.write("node2/dorinfo2.def", text_file(13, {4: "COM1", 7: "JANE", 8: "DOE", 12: "9"}, "\n"))
        self.write("node3/Chain.Txt", text_file(32, {2: "MAX POWER", 10: "24", 15: "1", 16: "900", 21: "4"}))
        self.write("node4/PCBOARD.SYS", pcboard_sys("SYSOP", 300, 4, ord("1"), "LOCAL"))
        self.write("Door.Sys", door_sys(eol="\n", l1="COM0:", l19="120"))
        self.assert_remote(["/D" + self.path("node1")], "JOHN SMITH", 43, 2)
        self.assert_remote(["/R2:" + self.path("node2"), "/A"], "JANE DOE", 8, 1)
        self.assert_remote(["/W" + self.path("node3").replace("/", "\\")], "MAX POWER", 13, 4)
        self.assert_local(["/p" + self.path("node4")])
        self.assert_local(["/D", "/F", "/S"])

    def test_options_without_a_drop_file(self):
        self.assert_local(["/A", "/Fxyz", "/S"])

    def crash_entries(self):
        """The entries of error.log as lists of their four lines."""
        log = self.read("error.log").decode("cp437")
        self.assertTrue(log.endswith("\r\n\r\n"))
        entries = [e.split("\r\n") for e in log[:-4].split("\r\n\r\n")]
        for entry in entries:
            self.assertEqual(len(entry), 3, entry)
            self.assertRegex(entry[0], r"^This Door has just crashed\.  Time : \d{1,2}:\d{1,2}:\d{1,2}  $")
            self.assertRegex(entry[1], r"^Date : \d{1,2}/\d{1,2}/\d{4}\.$")
        return entries

    def test_every_startup_error_is_reported_and_ends_with_zero(self):
        self.write("bad/Door.Sys", door_sys(l19="lots"))
        self.write("short/PCBoard.Sys", b"x" * 125)
        self.write("ro/Chain.Txt", text_file(32, {16: "900"}), mode=0o444)
        bad = self.path("bad")
        cases = [
            (["/A", "/F", "/S", "/M"], 1, "Command line arguement overflow."),
            (["A"], 2, "Incorrect command line arguement."),
            (["/Q"], 2, "Incorrect command line arguement."),
            (["/D"], 4, " Door.Sys Does not exist!"),
            (["/W" + self.path("ro")], 4, " %s/Chain.Txt Does not exist!" % self.path("ro")),
            (["/D" + bad], 5, "Corrupt %s/Door.Sys." % bad),
            (["/P:" + self.path("short")], 5, "Corrupt %s/PCBoard.Sys." % self.path("short")),
            (["/R1" + bad, "/D" + bad], 4, " %s/DorInfo1.Def Does not exist!" % bad),
            (["/A", "/D" + bad + "/", "/R"], 5, "Corrupt %s/Door.Sys." % bad),
            (["/M", "/R", "/W"], 4, " DoorInfo.Def Does not exist!"),
            (["/D" + self.path("nowhere")], 9, " FILE PATH TO DROP FILE DOES NOT EXIST."),
        ]
        for n, (args, number, message) in enumerate(cases, start=1):
            with self.subTest(args=args):
                result = self.run_door(*args)
                self.assertEqual(result.returncode, 0)
                out = result.stdout.decode("utf-8")
                self.assertIn("This door has crashed.  Please find out where it crashed.\n", out)
                self.assertIn("ERROR %d\n%s\n\nReport error message to Author.\n" % (number, message), out)
                self.assertNotIn("Processed BBS Drop file", out)
                entries = self.crash_entries()
                self.assertEqual(len(entries), n)
                self.assertEqual(entries[-1][2], message)

    def test_second_drop_file_option(self):
        self.write("Door.Sys", door_sys())
        self.write("Chain.Txt", text_file(32, {10: "24", 16: "900"}))
        result = self.run_door("/D", "/W")
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"ERROR 7\nCommand line arguement overflow.\n", result.stdout)
        self.assertEqual([e[2] for e in self.crash_entries()], ["Command line arguement overflow."])

    def test_unwritable_log_still_reports_and_ends_with_zero(self):
        os.mkdir(self.path("error.log"))
        result = self.run_door("/X")
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"ERROR 2\nIncorrect command line arguement.\n", result.stdout)

        os.rmdir(self.path("error.log"))
        self.write("error.log", "old entry\r\n", mode=0o444)
        result = self.run_door("/D")
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"ERROR 4\n Door.Sys Does not exist!\n", result.stdout)
        self.assertEqual(self.read("error.log"), b"old entry\r\n")


if __name__ == "__main__":
    unittest.main()
