"""The caller's telnet client for the end-to-end tests, written apart from the
door's own codec: it negotiates as telnet clients do when they connect, reports
its window size, sends Enter as CR NUL or CR LF when it does not send binary,
doubles byte 255, takes the door's commands out of what it shows, and runs rz or
sz behind that layer, as a telnet client with Zmodem does."""
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import termios
import time

from door_session import DEADLINE, Caller

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA, TTYPE, NAWS, LINEMODE = 0, 1, 3, 24, 31, 34


def naws(columns, rows):
    body = bytes([columns >> 8, columns & 255, rows >> 8, rows & 255]).replace(b"\xff", b"\xff\xff")
    return bytes([IAC, SB, NAWS]) + body + bytes([IAC, SE])


class TelnetCaller(Caller):
    """A Caller whose reads and keys go through a telnet client. `binary`: the
    client agrees to send binary when asked; `enter`: what Enter sends
    otherwise."""

    # What netkit-style clients send on connecting to a telnet port.
    OPENING = bytes([IAC, DO, SGA, IAC, WILL, TTYPE, IAC, WILL, NAWS, IAC, WILL, LINEMODE])

    def __init__(self, test, fd, process, binary=True, enter=b"\r\0", window=(80, 24), negotiate=True):
        super().__init__(test, fd, process)
        self.binary_allowed, self.enter, self.window = binary, enter, window
        self.state, self.verb, self.sub = "data", 0, b""
        self.door_options = set()  # options the door does (it said WILL, we said DO)
        self.own_options = set()  # options we do (the door said DO, we said WILL)
        self.asked = set()  # verb, option pairs we sent first
        self.commands = []  # (verb, option) the door sent
        self.after_cr = False
        if negotiate:
            self.send_raw(self.OPENING)
            self.asked |= {(DO, SGA), (WILL, TTYPE), (WILL, NAWS), (WILL, LINEMODE)}

    # --- the wire -----------------------------------------------------------
    def send_raw(self, data):
        os.write(self.fd, data)

    def negotiate(self, verb, option):
        self.commands.append((verb, option))
        if verb in (WILL, WONT):
            agree = verb == WILL and option in (ECHO, SGA, BINARY)
            answer = DO if agree else DONT
            (self.door_options.add if agree else self.door_options.discard)(option)
        else:
            agree = verb == DO and (option in (TTYPE, NAWS, SGA) or (option == BINARY and self.binary_allowed))
            answer = WILL if agree else WONT
            (self.own_options.add if agree else self.own_options.discard)(option)
        if (answer, option) in self.asked:
            self.asked.discard((answer, option))  # the door answered us: no answer back
            return
        self.send_raw(bytes([IAC, answer, option]))
        if answer == WILL and option == NAWS:
            self.send_raw(naws(*self.window))

    def subnegotiation(self, option, body):
        if option == TTYPE and body[:1] == b"\x01":
            self.send_raw(bytes([IAC, SB, TTYPE, 0]) + b"XTERM" + bytes([IAC, SE]))
        self.commands.append((SB, option))

    def decode(self, data):
        out = bytearray()
        for byte in data:
            if self.state == "data":
                if byte == IAC:
                    self.state = "iac"
                elif self.after_cr and byte == 0:
                    self.after_cr = False
                else:
                    out.append(byte)
                    self.after_cr = byte == 13 and BINARY not in self.door_options
            elif self.state == "iac":
                if byte == IAC:
                    out.append(IAC)
                    self.state = "data"
                elif byte in (WILL, WONT, DO, DONT):
                    self.verb, self.state = byte, "option"
                elif byte == SB:
                    self.sub, self.state = b"", "sb"
                else:
                    self.state = "data"
            elif self.state == "option":
                self.negotiate(self.verb, byte)
                self.state = "data"
            elif self.state == "sb":
                if byte == IAC:
                    self.state = "sbiac"
                else:
                    self.sub += bytes([byte])
            else:  # sbiac
                if byte == SE:
                    self.subnegotiation(self.sub[0], self.sub[1:])
                    self.state = "data"
                else:
                    self.sub += bytes([byte])
                    self.state = "sb"
        return bytes(out)

    def encode(self, data, keys=False):
        data = data.replace(b"\xff", b"\xff\xff")
        if BINARY not in self.own_options:
            data = data.replace(b"\r", self.enter if keys else b"\r\0")
        return data

    # --- what the Caller does -----------------------------------------------
    def type(self, keys):
        self.send_raw(self.encode(keys if isinstance(keys, bytes) else keys.encode("cp437"), keys=True))

    def resize(self, columns, rows):
        self.window = (columns, rows)
        self.send_raw(naws(columns, rows))

    def run_program(self, command, cwd, timeout=30):
        """Runs rz or sz behind the telnet layer until it ends; what the door
        sent after the last expect() goes to it first. Returns (rc, stderr)."""
        program = subprocess.Popen(command, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        pending = self.received[self.mark:]
        self.received = self.received[:self.mark]
        to_program, program_out = program.stdin.fileno(), program.stdout.fileno()
        os.set_blocking(to_program, False)
        end = time.monotonic() + timeout
        program_open = True
        # What the door sent after the program last spoke: a program that
        # has ended its session leaves it unread, and the caller's screen
        # shows it once the program is gone.
        unanswered = b""
        while time.monotonic() < end:
            # A program that closed its output has ended its session: what
            # the door sends from then on is for the caller's screen.
            if pending and program_open:
                try:
                    written = os.write(to_program, pending)
                    unanswered += pending[:written]
                    pending = pending[written:]
                except BlockingIOError:
                    pass
                except BrokenPipeError:
                    program_open = False
            readable = [program_out] if program_open else []
            if not pending or not program_open:
                readable.append(self.fd)
            ready = select.select(readable, [to_program] if pending and program_open else [], [], 0.1)[0]
            if program_out in ready:
                data = os.read(program_out, 65536)
                if data:
                    self.send_raw(self.encode(data))
                    unanswered = b""
                else:
                    program_open = False
            if self.fd in ready:
                data = os.read(self.fd, 65536)
                if not data:
                    break
                pending += self.decode(data)
            if not program_open and program.poll() is not None:
                break
        else:
            program.kill()
        rc = program.wait(timeout=5)
        stderr = program.stderr.read()
        for f in (program.stdin, program.stdout, program.stderr):
            try:
                f.close()
            except OSError:
                pass
        self.received += unanswered + pending  # what came after the program: the door's screens again
        return rc, stderr


def spawn_ztelnet(address, folder, window=(80, 25)):
    """Starts ztelnet (Debian's zssh around the system's telnet client),
    connecting to `address`, in `folder`, on a pseudo-terminal that stands
    for the caller's terminal; returns its process id and the terminal."""
    pid, terminal = pty.fork()
    if pid == 0:
        try:
            os.chdir(folder)
            os.execvp("ztelnet", ["ztelnet", address[0], str(address[1])])
        finally:
            os._exit(127)
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", window[1], window[0], 0, 0))
    return pid, terminal


def end_ztelnet(pid):
    """Ends ztelnet with the processes it forked (for rz and sz), which stay
    in its process group."""
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)


class ZtelnetCaller(Caller):
    """A caller at ztelnet's terminal. Its escape key (Ctrl-Space, NUL)
    switches to ztelnet's own prompt, where rz and sz run in its folder
    against the other end; when they end it is back on the connection."""

    ESCAPE = b"\0"
    PROMPT = b"zssh > "
    OUTCOME = re.compile(rb"\nTransfer (\w+)")

    def __init__(self, test, terminal, process, client):
        super().__init__(test, terminal, process)
        self.client = client

    def resize(self, columns, rows):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def run_program(self, command, cwd=None):
        """Runs rz or sz (`command`) at ztelnet's prompt, in ztelnet's folder,
        until it says how the transfer ended. ztelnet passes no exit status
        on, so the program's own last words are the outcome, and -q, which
        silences them, is left out. Returns (0 or 1, what the program showed)."""
        self.type(self.ESCAPE)
        self.expect(self.PROMPT)
        self.type(" ".join(word for word in command if word != "-q").encode() + b"\r")
        end = time.monotonic() + DEADLINE * 3
        while not self.OUTCOME.search(self.received, self.mark):
            if not self.read_more(end) and time.monotonic() >= end:
                self.test.fail("ztelnet never ended %s: %r" % (command[0], self.received[self.mark:][-1500:]))
        outcome = self.OUTCOME.search(self.received, self.mark)
        shown = self.received[self.mark:outcome.end()]
        self.mark = outcome.end()
        return (0 if outcome.group(1) == b"complete" else 1), shown

    def hang_up(self):
        if self.client is not None:
            end_ztelnet(self.client)
            self.client = None
        super().hang_up()
