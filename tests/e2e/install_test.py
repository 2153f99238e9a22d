"""The install target: `cmake --install` into a scratch prefix, then the installed
programs and manual pages as a sysop meets them."""
import os
import re
import shutil
import socket
import stat
import subprocess
import tempfile
import unittest

import kytest
from door_session import MENU_PROMPT, Caller, door_sys

BUILD = os.path.dirname(os.path.abspath(kytest.BIN))
PROGRAMS = ("kydoor", "nitejob", "kyzm", "kymon")
NAME_ENTRY = 31  # a name entry of PUSERn.DAT: length byte and 30 characters
OPTION_ENTRY = 34  # an entry of BUSERn.DAT: ComputerPlay, MissedTurns, Reserved, alias


def project_version():
    with open(os.path.join(kytest.SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"project\(\S+ VERSION ([0-9.]+)", f.read()).group(1)


def name_record(names):
    """A PUSERn.DAT record with the given names for empires 1, 2, ..., the rest free."""
    names = list(names) + ["NO PLAYER YET"] * (11 - len(names))
    record = b""
    for name in names:
        text = name.encode("cp437")
        record += bytes([len(text)]) + text.ljust(NAME_ENTRY - 1, b"\0")
    return record


def write_executable(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


# A stand-in for one of the game's programs: records its name and arguments.
RECORDING_PROGRAM = '#!/bin/sh\nprintf "%s\\n" "$(basename "$0")" "$@" >>calls.txt\n'


class InstalledPrograms(kytest.ScratchTestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="kyprefix-")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix],
                       check=True, capture_output=True, timeout=60)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def installed(self, name):
        return os.path.join(self.prefix, "bin", name)

    def page(self, name):
        return os.path.join(self.prefix, "share", "man", "man1", name + ".1")

    def run_installed(self, args, env=None):
        return subprocess.run([self.installed(args[0])] + args[1:], cwd=self.dir, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=30)

    def test_programs_and_pages_are_where_a_sysop_looks(self):
        for name in PROGRAMS:
            with self.subTest(name):
                mode = os.stat(self.installed(name)).st_mode
                self.assertTrue(stat.S_ISREG(mode) and mode & stat.S_IXOTH, name)
                found = subprocess.run(["man", "-M", os.path.join(self.prefix, "share", "man"), "-w", name],
                                       capture_output=True, text=True, timeout=30)
                self.assertEqual(found.stdout.strip(), self.page(name))

    def test_help_and_version_answer_without_touching_any_file(self):
        version = project_version()
        for name in PROGRAMS:
            with self.subTest(name):
                shown = self.run_installed([name, "--version"])
                self.assertEqual((shown.returncode, shown.stdout, shown.stderr),
                                 (0, f"{name} {version}\n".encode(), b""))
                usage = self.run_installed([name, "--help"])
                self.assertEqual((usage.returncode, usage.stderr), (0, b""))
                self.assertTrue(usage.stdout.startswith(b"Usage: " + name.encode()), usage.stdout)
                self.assertEqual(os.listdir(self.dir), [])

    def test_manual_pages_render_without_warnings(self):
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MANPAGER="cat", PAGER="cat")
        for name in PROGRAMS:
            with self.subTest(name):
                checked = subprocess.run(["groff", "-ww", "-z", "-man", self.page(name)],
                                         capture_output=True, text=True, timeout=30)
                self.assertEqual((checked.returncode, checked.stderr), (0, ""))
                shown = subprocess.run(["man", "--warnings=all", "-l", self.page(name)], env=env,
                                       capture_output=True, text=True, timeout=30)
                self.assertEqual((shown.returncode, shown.stderr), (0, ""))
                for heading in ("NAME", "SYNOPSIS", "EXIT STATUS", "EXAMPLES"):
                    self.assertIn("\n" + heading + "\n", shown.stdout)

    def test_door_that_cannot_start_says_why_in_error_log(self):
        os.mkdir(self.path("node1"))
        self.write("node2/DOOR.SYS", door_sys("Ann Example", port="COM1:"))
        device = self.path("ttyUSB7")
        cases = [
            (["/X"], {}, "Incorrect command line arguement."),
            (["/D/A", "/S", "/F", "/N"], {}, "Command line arguement overflow."),
            ([f"/D{self.path('node9')}"], {}, " FILE PATH TO DROP FILE DOES NOT EXIST."),
            ([f"/D{self.path('node1')}"], {}, f" {self.path('node1')}/Door.Sys Does not exist!"),
            ([f"/D{self.path('node2')}"], {"KYDOOR_COM1": device},
             f"Cannot open the modem line COM1 ({device}): No such file or directory."),
            ([f"/D{self.path('node2')}", "/F"], {"KYDOOR_LINE": "tcp:localhost"},
             "Cannot open the modem line KYDOOR_LINE=tcp:localhost: not fd:N, tcp:HOST:PORT or unix:PATH."),
        ]
        for args, variables, message in cases:
            with self.subTest(message):
                run = self.run_installed(["kydoor"] + args, env=dict(os.environ, **variables))
                self.assertEqual(run.returncode, 0, run.stdout)
                entry = self.read("error.log").decode("cp437").split("\r\n")[-5:-1]
                self.assertRegex(entry[0], r"^This Door has just crashed\.  Time : \d+:\d+:\d+  $")
                self.assertRegex(entry[1], r"^Date : \d+/\d+/\d{4}\.$")
                self.assertEqual(entry[2:], [message, ""])

    def start_door_by_recipe(self, recipe):
        """Starts the installed door as the guide's board recipe says, with the
        drop file in node1; returns the caller's end of the line."""
        drop_file = "/D" + self.path("node1")
        command = [self.installed("kydoor"), "/F", drop_file]  # the line the board hands over
        env = dict(os.environ)
        env.pop("KYDOOR_LINE", None)
        # Where a board keeps the output of a door that has no terminal.
        board_log = open(self.path("door.log"), "wb")
        self.addCleanup(board_log.close)
        if recipe == "serial adapter":
            master, slave = os.openpty()
            env["KYDOOR_COM1"] = os.ttyname(slave)
            process = subprocess.Popen([self.installed("kydoor"), drop_file], cwd=self.dir, env=env,
                                       stdin=subprocess.DEVNULL, stdout=board_log, stderr=subprocess.DEVNULL)
            os.close(slave)
            caller_fd, door_end = master, None
        elif recipe == "standard streams":
            caller_end, door_end = socket.socketpair()
            process = subprocess.Popen(command, cwd=self.dir, env=env, stdin=door_end, stdout=door_end,
                                       stderr=subprocess.DEVNULL)
            caller_fd = caller_end.detach()
        elif recipe == "loopback TCP port":
            board = socket.create_server(("127.0.0.1", 0))
            self.addCleanup(board.close)
            env["KYDOOR_LINE"] = "tcp:127.0.0.1:%d" % board.getsockname()[1]
            process = subprocess.Popen(command, cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                                       stdout=board_log, stderr=subprocess.DEVNULL)
            board.settimeout(10)
            caller_fd, door_end = board.accept()[0].detach(), None
        else:  # an inherited socket
            caller_end, door_end = socket.socketpair()
            env["KYDOOR_LINE"] = "fd:%d" % door_end.fileno()
            process = subprocess.Popen(command, cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                                       stdout=board_log, stderr=subprocess.DEVNULL,
                                       pass_fds=(door_end.fileno(),))
            caller_fd = caller_end.detach()
        if door_end is not None:
            door_end.close()
        self.addCleanup(lambda: process.poll() is None and process.kill())
        caller = Caller(self, caller_fd, process)
        self.addCleanup(caller.hang_up)
        return caller

    def test_board_recipes_of_the_guide_hand_the_caller_to_the_door(self):
        for n in range(1, 6):
            os.mkdir(self.path(f"GAME{n}"))
        os.mkdir(self.path("caller"))
        self.write("PUSER1.DAT", name_record(["Ann Example"]))
        result = bytes(range(256)) * 80  # every byte value: the line must be 8-bit clean
        self.write("GAME1/PLAYER1.RST", result)
        # Boards that hand the caller over still write COM1 into the drop file;
        # there /F selects the line.
        self.write("node1/DOOR.SYS", door_sys("Ann Example", port="COM1:"))
        for recipe in ("serial adapter", "standard streams", "loopback TCP port", "inherited socket"):
            with self.subTest(recipe):
                caller = self.start_door_by_recipe(recipe)
                caller.answer(b"(Press a key to continue)", b" ")
                self.assertIn(b"in Game 1.", caller.answer(b"Press any key to continue.", b" "))
                caller.type(b"D\r")
                caller.answer(b"  - ", b"1\r")
                caller.expect(b"rz\r")
                download = subprocess.run(["rz", "-q", "-y"], cwd=self.path("caller"), stdin=caller.fd,
                                          stdout=caller.fd, stderr=subprocess.PIPE, timeout=30)
                self.assertEqual(download.returncode, 0, download.stderr)
                self.assertEqual(self.read("caller/PLAYER1.RST"), result)
                os.remove(self.path("caller/PLAYER1.RST"))
                caller.expect(MENU_PROMPT)
                caller.type(b"Q\r")
                self.assertEqual(caller.process.wait(timeout=10), 0)
                # Without a terminal, the sysop's lines are in the board's log
                # unless the caller's line is the standard output.
                logged = self.read("door.log")
                for line in (b"Zmodem transfer complete", b"Successfully ended communications handler"):
                    self.assertEqual(line in logged, recipe != "standard streams", line)

    def board_with_one_player(self):
        """A working directory whose game 1 has one player, who sent orders."""
        for n in range(1, 6):
            os.mkdir(self.path(f"GAME{n}"))
        self.write("PUSER1.DAT", name_record(["JOHN SMITH"]))
        self.write("GAME1/PLAYER1.TRN", b"orders")

    def test_nightly_run_starts_the_game_programs(self):
        self.board_with_one_player()
        for program in ("cplayer.exe", "host.exe"):
            write_executable(self.path(program), RECORDING_PROGRAM)

        run = self.run_installed(["nitejob", "1"])

        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertIn(b"GAME1 has more than 1 players so host will run...", run.stdout)
        self.assertEqual(self.read("calls.txt").decode().split("\n"),
                         ["cplayer.exe", "GAME1", "/23456789ab", "host.exe", "GAME1", ""])
        options = self.read("BUSER1.DAT")
        missed = [options[OPTION_ENTRY * m + 1] for m in range(11)]
        self.assertEqual(missed, [0] + [1] * 10)
        for n in range(2, 6):
            self.assertEqual(os.path.getsize(self.path(f"PUSER{n}.DAT")), 341)

    def test_kyzm_receives_from_sz_as_its_page_shows(self):
        self.write("orders.trn", os.urandom(70000))
        os.mkdir(self.path("GAME1"))
        script = ("mkfifo to-kyzm from-kyzm\n"
                  "sz orders.trn <from-kyzm >to-kyzm 2>/dev/null &\n"
                  '"$KYZM" recv GAME1/PLAYER3.TRN >from-kyzm <to-kyzm\n'
                  "status=$?\nwait\nexit $status\n")
        run = subprocess.run(["sh", "-c", script], cwd=self.dir, capture_output=True, timeout=60,
                             env=dict(os.environ, KYZM=self.installed("kyzm")))
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.read("GAME1/PLAYER3.TRN"), self.read("orders.trn"))

    def test_kyzm_says_why_a_send_failed(self):
        script = ("mkfifo to-kyzm from-kyzm\n"
                  "rz <from-kyzm >to-kyzm 2>/dev/null &\n"
                  '"$KYZM" send PLAYER3.RST >from-kyzm <to-kyzm\n'
                  "status=$?\nwait\nexit $status\n")
        run = subprocess.run(["sh", "-c", script], cwd=self.dir, capture_output=True, timeout=60,
                             env=dict(os.environ, KYZM=self.installed("kyzm")))
        self.assertEqual((run.returncode, run.stderr),
                         (1, b"kyzm: PLAYER3.RST: Zmodem - specified file does not exist (9932)\n"))


if __name__ == "__main__":
    unittest.main()
