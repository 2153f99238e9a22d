"""Every board of the sysop's guide, as it runs the door: each launch mode of
board_harness.MODES with the guide's settings, a caller's telnet client
through the opening screens, the menu with the caller's own name and
minutes, the game list, a download and an upload with rz and sz of files
holding every byte value and runs of 255, LF and CR LF, and Q back to the
board (exit status 0, nothing of the door left running). The modes run side
by side."""
import os
import re
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from board_harness import MODES, BoardRun
from door_session import KYDOOR, MENU_PROMPT, Caller
from kytest import SOURCE, program, text_field
from telnet_peer import TelnetCaller

EVERY_BYTE = (bytes(range(256)) * 2 + b"\xff" * 300 + b"\n" * 200 + b"\r\n" * 200 + bytes(range(255, -1, -1))
              + b"\r\0\r\n\xff\xfd\x01")
ORDERS = EVERY_BYTE[::-1] + b"\x18" * 10 + b"\xff" * 50
LIST_PROMPT = b"min. left) List Command (?/help): "
GAME_PROMPT = b"  - "
FRAME = "\u2502".encode()  # a frame of the opening screen as a UTF-8 terminal gets it


class CaseFailure(AssertionError):
    pass


class Case:
    """One mode's visit; stands in for the test case towards the caller, whose
    failures it raises from its own thread."""

    def __init__(self, mode, folder):
        self.mode, self.folder = mode, folder
        self.game = os.path.join(folder, "kyran")
        for n in range(1, 6):
            os.makedirs(os.path.join(self.game, "GAME%d" % n))
        names = {m: "Player %d" % m for m in range(1, 10)}
        names[5] = mode.shown_name
        self.write("PUSER2.DAT", b"".join(text_field(names.get(m, "NO PLAYER YET")) for m in range(1, 12)))
        os.makedirs(os.path.join(folder, "caller"))
        self.run = BoardRun(mode, KYDOOR, self.game, os.path.join(folder, "board"))

    def fail(self, message):
        raise CaseFailure("%s: %s" % (self.mode.name, message))

    def write(self, name, data):
        with open(os.path.join(self.game, name), "wb") as f:
            f.write(data)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def visit(self):
        caller = TelnetCaller(self, self.run.connect().detach(), None, negotiate=False)
        try:
            self.run.log_in(lambda: self.negotiated(caller))
            caller.process = self.run.start()
            self.through_the_menu(caller)
            if self.mode.transfers:
                self.download_and_upload(caller)
            caller.type(b"Q\r")
            status = self.run.process.wait(timeout=30)
            if status != 0:
                self.fail("the door ended with status %d" % status)
            end = time.monotonic() + 10
            while self.run.left_running():
                if time.monotonic() > end:
                    self.fail("something of the door's session still runs")
                time.sleep(0.05)
            self.check_telnet_found()
        finally:
            caller.hang_up()
            self.run.finish()

    def check_telnet_found(self):
        """The door log's start line says telnet on where the caller's telnet
        client reaches the door, off behind a board that speaks it."""
        with open(os.path.join(self.game, "kydoor.log"), encoding="utf-8") as log:
            start = log.readline()
        expected = "telnet on (the caller's program" if self.mode.door_speaks_telnet else "telnet off (no answer)"
        if expected not in start:
            self.fail("the door log's start line does not say %r: %r" % (expected, start))

    def negotiated(self, caller):
        """The caller's client answers the board's telnet server."""
        end = time.monotonic() + 30
        while len(caller.commands) < 4 and caller.read_more(end):
            pass

    def through_the_menu(self, caller):
        mode = self.mode
        opening = caller.answer(b"(Press a key to continue)", b" ")
        if mode.utf8_caller and FRAME not in opening:
            self.fail("the UTF-8 terminal got no frame: %r" % opening[-300:])
        welcome = caller.answer(b"Press any key to continue.", b" ")
        if b" in Game 2." not in welcome:
            self.fail("the door did not find the caller's empire: %r" % welcome[-400:])
        menu = caller.expect(MENU_PROMPT)
        # A minute may have passed since the door started.
        shown = caller.received[-len(MENU_PROMPT) - 40:]
        if not any(b"(\x1b[31m%d \x1b[33mmin. left)" % m in shown for m in (mode.shown_minutes,
                                                                             mode.shown_minutes - 1)):
            self.fail("the menu does not show %d minutes: %r" % (mode.shown_minutes, menu[-200:]))
        caller.type(b"L\r")
        listing = caller.answer(LIST_PROMPT, b"2\r")
        listing = caller.answer(LIST_PROMPT, b"q\r")
        if b"Game 2 " not in listing or mode.shown_name.encode("cp437") not in listing:
            self.fail("game 2's list does not show the caller: %r" % listing[-600:])
        caller.expect(MENU_PROMPT)

    def download_and_upload(self, caller):
        caller_folder = os.path.join(self.folder, "caller")
        self.write("GAME2/PLAYER5.RST", EVERY_BYTE)
        caller.type(b"D\r")
        caller.answer(GAME_PROMPT, b"2\r")
        caller.expect(b"rz\r")
        status, errors = caller.run_program(["rz", "-q", "-y"], caller_folder)
        if status != 0 or self.read(os.path.join(caller_folder, "PLAYER5.RST")) != EVERY_BYTE:
            self.fail("the download failed (rz %d): %r" % (status, errors))
        caller.expect(MENU_PROMPT)
        with open(os.path.join(caller_folder, "orders.trn"), "wb") as f:
            f.write(ORDERS)
        caller.type(b"U\r")
        caller.answer(GAME_PROMPT, b"2\r")
        caller.expect(b"**\x18B01")  # the door's ZRINIT
        uploader = [program(p) if p == "kyzm" else p for p in self.mode.uploader]
        status, errors = caller.run_program(uploader, caller_folder)
        if status != 0:
            self.fail("the upload failed (sz %d): %r" % (status, errors))
        caller.answer(b" Press RETURN to Continue....", b"\r")
        caller.expect(MENU_PROMPT)
        if self.read(os.path.join(self.game, "GAME2", "PLAYER5.TRN")) != ORDERS:
            self.fail("the upload arrived changed")


SSHD = "/usr/sbin/sshd"
# sshd logs a caller in as another user only when it runs as root.
HAVE_SSHD = os.path.exists(SSHD) and shutil.which("ssh") is not None and os.geteuid() == 0


class SshCase(Case):
    """The door as its own SSH service: OpenSSH on a loopback port with the
    guide's ForceCommand script, and the caller's ssh client on a terminal of
    its own, with rz and sz on that terminal."""

    def visit(self):
        board = self.run.board
        with open(os.path.join(SOURCE, "docs", "examples", "ssh-door.sh")) as f:
            script = self.run.in_place(f.read(), {})
        door = os.path.join(self.game, "ssh-door.sh")
        with open(door, "w") as f:
            f.write(script)
        os.chmod(door, 0o755)
        for key in ("host", "caller"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", os.path.join(board, key)],
                           check=True)
        shutil.copy(os.path.join(board, "caller.pub"), os.path.join(board, "authorized_keys"))
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        settings = {"ListenAddress": "127.0.0.1:%d" % port, "HostKey": os.path.join(board, "host"),
                    "PidFile": "none", "AuthorizedKeysFile": os.path.join(board, "authorized_keys"),
                    "PermitRootLogin": "prohibit-password", "PasswordAuthentication": "no",
                    "KbdInteractiveAuthentication": "no", "UsePAM": "no", "StrictModes": "no",
                    "ForceCommand": self.run.in_place(self.mode.command.split(None, 1)[1], {})}
        with open(os.path.join(board, "sshd_config"), "w") as f:
            f.write("".join("%s %s\n" % item for item in settings.items()))
        os.makedirs("/run/sshd", exist_ok=True)  # sshd's own empty folder for its unprivileged part
        with open(os.path.join(board, "sshd.log"), "wb") as log:
            sshd = subprocess.Popen([SSHD, "-D", "-e", "-f", os.path.join(board, "sshd_config")],
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        try:
            self.call(board, port)
        finally:
            sshd.kill()
            sshd.wait()

    def call(self, board, port):
        master, slave = os.openpty()
        client = subprocess.Popen(["ssh", "-e", "none", "-tt", "-p", str(port), "-i", os.path.join(board, "caller"),
                                   "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
                                   "-o", "ConnectionAttempts=30", "-o", "LogLevel=ERROR", "root@127.0.0.1"],
                                  stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
        os.close(slave)
        caller = Caller(self, master, client)
        try:
            self.through_the_menu(caller)
            self.download_and_upload(caller)
            caller.type(b"Q\r")
            if client.wait(timeout=30) != 0:
                self.fail("the SSH session ended with status %d" % client.returncode)
        finally:
            if client.poll() is None:
                client.kill()
                client.wait()
            caller.hang_up()


class BoardsTest(unittest.TestCase):
    def test_every_board_mode(self):
        folder = tempfile.mkdtemp(prefix="kyboards-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        chosen = re.compile(os.environ.get("KY_BOARD_MODES", ""))  # a subset, by name, when looking into one
        cases = [(SshCase if mode.start == "sshd" else Case)(mode, os.path.join(folder, mode.name))
                 for mode in MODES if chosen.search(mode.name) and (mode.start != "sshd" or HAVE_SSHD)]
        with ThreadPoolExecutor(max_workers=int(os.environ.get("KY_BOARD_THREADS", "6"))) as pool:
            outcomes = [(case, pool.submit(case.visit)) for case in cases]
        for case, outcome in outcomes:
            error = outcome.exception()
            print("%-30s %s" % (case.mode.name, "passed" if error is None else "FAILED"), file=sys.stderr)
            with self.subTest(case.mode.name):
                if error is not None:
                    raise error

    def test_the_guide_gives_each_modes_settings(self):
        """Each mode's command and environment stand in the sysop's guide as
        the harness runs them: ENiGMA½'s as one door's configuration block."""
        with open(os.path.join(SOURCE, "docs", "SYSOP.md"), encoding="utf-8") as f:
            guide = f.read()
        blocks = re.findall(r"```hjson\n(.*?)```", guide, re.S)
        scripts = [textwrap.dedent(block) for block in re.findall(r"```sh\n(.*?)```", guide, re.S)]
        for mode in MODES:
            with self.subTest(mode.name):
                if mode.board != "ENiGMA½":
                    for text in (mode.command, mode.script):
                        self.assertTrue(text in guide or any(text in s for s in scripts), text)
                    self.assertEqual(mode.environment, {})
                    continue
                command, *arguments = shlex.split(mode.command)
                wanted = ["cmd: " + command, "args: [ %s ]" % ", ".join('"%s"' % a for a in arguments),
                          "io: " + ("socket" if mode.start == "tcp" else "stdio")]
                wanted += ['%s: "%s"' % item for item in mode.environment.items()]
                self.assertTrue(any(all(w in block for w in wanted) for block in blocks), wanted)

if __name__ == "__main__":
    unittest.main()
