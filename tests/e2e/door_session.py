"""A scratch board for the game door and a caller on its line: kydoor runs on
a real drop file with the caller's line on a pseudo-terminal (KYDOOR_COM1 names
its slave side), or on the standard streams with /F."""
import os
import select
import subprocess
import threading
import time

from kytest import OPTIONS_SIZE, BoardTestCase, parse_text, program, text_field

KYDOOR = program("kydoor")
DEADLINE = 10.0
def door_sys(name, port="COM1:", minutes=45):
    lines = {1: port, 10: name, 19: str(minutes), 21: "24"}
    return "".join(lines.get(k, "FILLER") + "\r\n" for k in range(1, 53))


class Caller:
    """The caller's end of the line: what the door sent, and keys to type. The
    door's process, when known, ends the wait for output once it has ended."""

    def __init__(self, test, fd, process):
        self.test, self.fd, self.process = test, fd, process
        self.received = b""
        self.mark = 0
        # The door's standard output (its own lines without a terminal) is
        # read as it comes, so that a door writing many lines never blocks.
        self.output = b""
        self.output_reader = None
        if process and process.stdout:
            self.output_reader = threading.Thread(target=self.collect_output, daemon=True)
            self.output_reader.start()

    def collect_output(self):
        with self.process.stdout:
            for chunk in iter(lambda: self.process.stdout.read1(65536), b""):
                self.output += chunk

    def door_output(self):
        """Everything the door wrote on its standard output, once it has ended."""
        self.process.wait(timeout=DEADLINE)
        if self.output_reader:
            self.output_reader.join(timeout=DEADLINE)
        return self.output

    def read_more(self, until):
        """Takes what arrives before the time `until`; false when nothing did."""
        left = until - time.monotonic()
        if left > 0 and select.select([self.fd], [], [], left)[0]:
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                data = b""
            self.received += self.decode(data)
            return bool(data)
        return False

    def decode(self, data):
        """What the caller's terminal makes of the bytes off the line."""
        return data

    def expect(self, text):
        """Waits for `text` after what earlier calls consumed; returns what came
        before it and moves past it."""
        text = text if isinstance(text, bytes) else text.encode("cp437")
        end = time.monotonic() + DEADLINE
        while True:
            at = self.received.find(text, self.mark)
            if at >= 0:
                before = self.received[self.mark:at]
                self.mark = at + len(text)
                return before
            if time.monotonic() >= end or (not self.read_more(end) and self.process is not None and self.process.poll() is not None):
                self.test.fail("the caller never got %r; after the mark: %r" % (text, self.received[self.mark:][-1500:]))

    def hang_up(self):
        """Closes the caller's end: the door sees the carrier drop."""
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def type(self, keys):
        os.write(self.fd, keys if isinstance(keys, bytes) else keys.encode("cp437"))

    def run_program(self, command, cwd, timeout=30):
        """Runs rz or sz on the caller's line until it ends; (exit status, what it wrote on standard error)."""
        run = subprocess.run(command, cwd=cwd, stdin=self.fd, stdout=self.fd, stderr=subprocess.PIPE, timeout=timeout)
        return run.returncode, run.stderr

    def answer(self, prompt, keys):
        """Waits for the prompt, then types; returns what came before the prompt."""
        before = self.expect(prompt)
        self.type(keys)
        return before


MENU_PROMPT = b"min. left) Command (?/help): \x1b[37m"


class DoorTestCase(BoardTestCase):
    # --- the registry ------------------------------------------------------
    def set_aliases(self, game, aliases):
        data = b""
        for m in range(1, 12):
            data += bytes([0, 0, 0]) + text_field(aliases.get(m, "NO ALIAS YET"))
        self.write("BUSER%d.DAT" % game, data)

    def options(self, game):
        """[(computer_play, missed, reserved, alias)] for empires 1..11."""
        data = self.read("BUSER%d.DAT" % game)
        self.assertEqual(len(data), OPTIONS_SIZE)
        return [(data[34 * m], data[34 * m + 1], data[34 * m + 2], parse_text(data[34 * m + 3:34 * m + 34]))
                for m in range(11)]

    # --- the door ------------------------------------------------------------
    def start(self, name="Ann Example", *options, streams=False, node=None, environment=None):
        """Starts the door for the caller; returns the Caller. A node number puts
        the drop file in that node's directory; `environment` adds variables."""
        drop = "/D"
        if node is not None:
            drop += self.path("node%d" % node)
            os.makedirs(self.path("node%d" % node), exist_ok=True)
        with open(os.path.join(self.path("node%d" % node) if node else self.dir, "DOOR.SYS"), "wb") as f:
            f.write(door_sys(name).encode("cp437"))
        master, slave = os.openpty()
        env = dict(os.environ)
        env.pop("KYDOOR_LINE", None)
        env.update(environment or {})
        if streams:
            process = subprocess.Popen([KYDOOR, drop, "/F", *options], cwd=self.dir, env=env,
                                       stdin=slave, stdout=slave, stderr=subprocess.DEVNULL)
        else:
            env["KYDOOR_COM1"] = os.ttyname(slave)
            process = subprocess.Popen([KYDOOR, drop, *options], cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        os.close(slave)
        self.addCleanup(self.stop, process)
        caller = Caller(self, master, process)
        self.addCleanup(caller.hang_up)
        return caller

    def stop(self, process):
        if process.poll() is None:
            process.kill()
        process.wait(timeout=DEADLINE)

    def enter_menu(self, caller):
        """Past the opening screen and the welcome; returns the welcome's text."""
        caller.answer(b"(Press a key to continue)", b" ")
        welcome = caller.answer(b"Press any key to continue.", b" ")
        caller.expect(MENU_PROMPT)
        return welcome

    def quit(self, caller):
        caller.type(b"Q\r")
        self.assertEqual(caller.process.wait(timeout=DEADLINE), 0)
