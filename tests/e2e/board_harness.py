"""Boards as they run a door, for the end-to-end board test: each board's drop
files byte for byte, the way it starts the door (a pseudo-terminal with the
door as session leader, a socket at a descriptor of its own with the standard
streams on /dev/null, a loopback port or Unix socket the door connects to
while its standard streams are a pseudo-terminal nobody reads) and its relay
between the door and the caller's telnet client.

MODES is the one table of launch modes, with the settings the sysop's guide
gives for each (the command as the guide writes it, and its environment)."""
import fcntl
import os
import select
import shlex
import socket
import struct
import subprocess
import termios
import threading
import tty
from dataclasses import dataclass, field

from zmodem_test import TelnetClient, line_feeds_to_cr_lf

IAC, WILL, DO = 255, 251, 253
BINARY, ECHO, SGA = 0, 1, 3
# What a board's telnet server sends a caller as it answers: it echoes, and
# moves bytes in binary both ways.
BOARD_OPENING = bytes([IAC, WILL, ECHO, IAC, WILL, SGA, IAC, WILL, BINARY, IAC, DO, BINARY])


# --- the caller -----------------------------------------------------------------
@dataclass
class User:
    """The caller as the board knows them."""
    first: str = "Ann"
    last: str = "Example"
    alias: str = "Starfox"
    minutes: int = 45
    node: int = 1

    @property
    def name(self):
        return "%s %s" % (self.first, self.last)


# --- drop files -------------------------------------------------------------------
def lines(values, eol):
    return "".join(value + eol for value in values).encode("cp437")


def door_sys_lines(port, speed, user, name, seconds, minutes, location="Somewhere"):
    """The 52 lines of DOOR.SYS; line 10 the caller's name, 19 the minutes."""
    return [port, speed, "8", str(user.node), speed, "Y", "N", "Y", "Y", name, location, "555-0100", "555-0100",
            "", "50", "12", "12/01/26", str(seconds), str(minutes), "GR", "24", "N", "1", "1", "01/01/99", "17",
            "Z", "0", "0", "0", "9999", "01/01/70", "/sbbs/node%d/" % user.node, "/sbbs/data/", "Sysop",
            user.alias, "00:00", "Y", "Y", "Y", "7", "0", "12/01/26", "12:00", "12:00", "999", "0", "0", "0",
            "", "0", "0"]


def dorinfo_lines(port, first, last, minutes, bbs="Test BBS"):
    return [bbs, "SYSOP", "", port, "19200 BAUD,N,8,1", " 0", first, last, "Somewhere", "1", "50", str(minutes),
            "-1"]


def door32_lines(line_type, handle, speed, board, name, alias, minutes, node):
    return [str(line_type), str(handle), speed, board, "17", name, alias, "50", str(minutes), "1", str(node)]


def sbbs_door_sys(user, handle):
    return {"DOOR.SYS": lines(door_sys_lines("COM1:", "19200", user, user.name, user.minutes * 60, user.minutes), "\n")}


def sbbs_dorinfo(user, handle):
    """DORINFOx.DEF: x the node number, a letter from node 10 on (A for 10)."""
    node = str(user.node) if user.node < 10 else chr(ord("A") + user.node - 10)
    return {"DORINFO%s.DEF" % node: lines(dorinfo_lines("COM1", user.first.upper(), user.last.upper(),
                                                        user.minutes), "\n")}


def sbbs_door32(line_type):
    def write(user, handle):
        board = "Synchronet BBS for Linux  Version 3.21a"
        seconds_left = user.minutes * 60
        return {"DOOR32.SYS": lines(door32_lines(line_type, handle, "19200", board, user.name, user.alias,
                                                 seconds_left // 60, user.node), "\n")}
    return write


def enigma_door_sys(user, handle):
    return {"DOOR.SYS": lines(door_sys_lines("COM1:", "57600", user, user.name, 256 * 60, 256), "\r\n")}


def enigma_door32(user, handle):
    return {"door32.sys": lines(door32_lines(2, -1, "115200", "Xibalba BBS", user.name, user.alias, 546, user.node),
                                "\r\n")}


def wwiv_door_sys(user, handle):
    return {"door.sys": lines(door_sys_lines("COM1", "38400", user, user.name, user.minutes * 60, user.minutes),
                              "\r\n")}


def wwiv_door32(seconds):
    """WWIV's door32.sys: line type 0, the caller's socket, line 9 in seconds
    (`seconds` for the user, None for the minutes the user has)."""
    def write(user, handle):
        left = user.minutes * 60 if seconds is None else seconds
        return {"door32.sys": lines(door32_lines(0, handle, "38400", "WWIV 5.9.0", user.name, user.alias, left,
                                                 user.node), "\r\n")}
    return write


def wwiv_dorinfo_alias(user, handle):
    return {"dorinfo1.def": lines(dorinfo_lines("COM1", user.alias, "", user.minutes, "WWIV BBS"), "\r\n")}


def magicka_files(user, handle):
    """Magicka writes all three for every door: door32.sys with the caller's
    socket, dorinfo1.def and door.sys."""
    return {"door32.sys": lines(door32_lines(2, handle, "38400", "Magicka 0.14", user.name, user.alias,
                                             user.minutes, user.node), "\r\n"),
            "dorinfo1.def": lines(dorinfo_lines("COM1", user.first, user.last, user.minutes, "Magicka BBS"), "\r\n"),
            "door.sys": lines(door_sys_lines("COM1:", "38400", user, user.name, user.minutes * 60, user.minutes),
                              "\r\n")}


def mystic_door32(user, handle):
    return {"DOOR32.SYS": lines(door32_lines(2, handle, "38400", "Mystic BBS v1.12 A48", user.name, user.alias,
                                             user.minutes, user.node), "\r\n")}


# --- relays -----------------------------------------------------------------------
# A board's telnet server reading the caller in binary mode takes commands,
# subnegotiations and a doubled 255 out as a telnet client does.
TelnetServerInput = TelnetClient


class WwivTextInput:
    """WWIV's pump of a door that is not binary: IAC and the two bytes after
    it left out, and ^C."""

    def __init__(self):
        self.skip = 0

    def __call__(self, data):
        out = bytearray()
        for byte in data:
            if self.skip:
                self.skip -= 1
            elif byte == IAC:
                self.skip = 2
            elif byte != 3:
                out.append(byte)
        return bytes(out)


class MagickaInput(TelnetClient):
    """Magicka's pump of a standard-I/O door: LF and NUL dropped, then telnet
    taken out."""

    def __call__(self, data):
        return super().__call__(data.replace(b"\n", b"").replace(b"\0", b""))


def untouched(data):
    return data


def doubled_255(data):
    return data.replace(b"\xff", b"\xff\xff")


def crlf_doubled_255(data):
    """ENiGMA's relay for a CP437 terminal: cp437 in and out, every LF as CR LF, 255 doubled."""
    return doubled_255(line_feeds_to_cr_lf(data))


def cp437_to_utf8(data):
    return data.decode("cp437").encode("utf-8")


def crlf_utf8_doubled_255(data):
    """ENiGMA's relay for a UTF-8 terminal."""
    return doubled_255(cp437_to_utf8(line_feeds_to_cr_lf(data)))


class Relay(threading.Thread):
    """Moves bytes between the door's side and the caller's connection as a
    board does, until either side closes; then closes both."""

    def __init__(self, door_side, caller, to_caller, from_caller):
        super().__init__(daemon=True)
        self.door_side, self.caller = door_side, caller
        self.to_caller, self.from_caller = to_caller, from_caller

    def run(self):
        door, caller = self.door_side() if callable(self.door_side) else self.door_side, self.caller
        try:
            if door is None:
                return
            while True:
                ready = select.select([door, caller], [], [])[0]
                if door in ready:
                    data = self.read(door)
                    if not data:
                        return
                    caller.sendall(self.to_caller(data))
                if caller in ready:
                    data = self.read(caller)
                    if not data:
                        return
                    self.write(door, self.from_caller(data))
        except OSError:
            return
        finally:
            caller.close()
            if isinstance(door, int):
                os.close(door)
            elif door is not None:
                door.close()

    @staticmethod
    def read(side):
        try:
            return os.read(side, 65536) if isinstance(side, int) else side.recv(65536)
        except OSError:  # a pseudo-terminal whose door has ended
            return b""

    @staticmethod
    def write(side, data):
        if isinstance(side, int):
            while data:
                data = data[os.write(side, data):]
        else:
            side.sendall(data)


# --- the launch modes -----------------------------------------------------------------
@dataclass
class Mode:
    """One way a board runs the door.

    launch: how the board runs `command`: "exec" (split into words and run),
      "bash" or "sh" (a shell command line), "script" (`command` is the body of
      a script the board runs with the node number and the socket's
      descriptor; with `script`, "exec" runs that script's body put where
      the command's first word says). Placeholders of the board's own syntax (%n, {dropFileDir},
      %I, ...) are filled in by the harness.
    start: where the door's line is: "pty-raw" or "pty-cooked" (its standard
      streams, with the door as session leader), "socket" (a descriptor of its
      own, standard streams on /dev/null), "tcp" or "unix" (a socket the board
      listens on and the door connects to; its standard streams a
      pseudo-terminal nobody reads).
    passthru: on "socket", the board keeps the caller and hands the door its
      side of a relay, not the caller's own connection.
    to_caller, from_caller: the relay's changes on the way (None: the caller's
      own connection, nothing between).
    telnet_board: the board's telnet server negotiates with the caller.
    transfers: whether Zmodem can cross the relay at all.
    """
    name: str
    board: str
    launch: str
    command: str
    drop_files: object
    start: str
    to_caller: object = None
    from_caller: object = None
    telnet_board: bool = True
    passthru: bool = False
    environment: dict = field(default_factory=dict)
    transfers: bool = True
    user: User = field(default_factory=User)
    shown_name: str = "Ann Example"
    shown_minutes: int = 43
    stderr: str = "pty"
    window: tuple = (80, 24)
    utf8_caller: bool = False
    uploader: tuple = ("sz", "-q", "orders.trn")  # the caller's program for U
    script: str = ""  # the body of the script the command runs, when it runs one of the guide's

    @property
    def door_speaks_telnet(self):
        """The caller's telnet client reaches the door with nothing between
        that speaks telnet: the door must find telnet on by asking."""
        return not self.telnet_board and self.launch != "sshd"


SBBS_STDIO = dict(board="Synchronet", launch="exec", start="pty-raw", to_caller=doubled_255,
                  from_caller=TelnetServerInput, stderr="log")
ENIGMA = dict(board="ENiGMA½", launch="exec", start="pty-cooked", to_caller=crlf_doubled_255,
              from_caller=TelnetServerInput, environment={"KYDOOR_ZMODEM_ESCAPE": "on", "KYDOOR_CHARSET": "cp437"})
UNLIMITED = User(minutes=32767)
# Synchronet names DORINFOx.DEF after the node, with letters from node 10 on,
# and has no placeholder for that character.
SBBS_DORINFO = """node=$1
if [ "$node" -gt 9 ]; then node=$(printf "\\\\$(printf %03o $((55 + node)))"); fi
exec /usr/local/bin/kydoor /F "/R$node$2"
"""

MODES = [
    Mode("sbbs-stdio-door.sys", command="/usr/local/bin/kydoor /F /D%n", drop_files=sbbs_door_sys, **SBBS_STDIO),
    Mode("sbbs-stdio-dorinfo", command="/srv/kyran/sbbs-dorinfo.sh %# %n", script=SBBS_DORINFO,
         drop_files=sbbs_dorinfo, shown_name="ANN EXAMPLE", **SBBS_STDIO),
    Mode("sbbs-stdio-dorinfo-node10", command="/srv/kyran/sbbs-dorinfo.sh %# %n", script=SBBS_DORINFO,
         drop_files=sbbs_dorinfo, shown_name="ANN EXAMPLE", user=User(node=10), **SBBS_STDIO),
    Mode("sbbs-stdio-door32", command="/usr/local/bin/kydoor /F /3%n", drop_files=sbbs_door32(0), **SBBS_STDIO),
    Mode("sbbs-socket-door32", board="Synchronet", launch="exec", start="socket", passthru=True,
         command="/usr/local/bin/kydoor /3%n", drop_files=sbbs_door32(2),
         to_caller=doubled_255, from_caller=TelnetServerInput, stderr="log"),
    Mode("sbbs-translated-cp437", board="Synchronet", launch="exec", start="pty-cooked",
         command="/usr/bin/env KYDOOR_ZMODEM_ESCAPE=on KYDOOR_CHARSET=cp437 /usr/local/bin/kydoor /F /D%n",
         drop_files=sbbs_door_sys, to_caller=untouched, from_caller=TelnetServerInput, stderr="log"),
    Mode("sbbs-translated-utf8", board="Synchronet", launch="exec", start="pty-cooked",
         command="/usr/bin/env KYDOOR_ZMODEM_ESCAPE=on KYDOOR_CHARSET=cp437 /usr/local/bin/kydoor /F /D%n",
         drop_files=sbbs_door_sys, to_caller=cp437_to_utf8, from_caller=TelnetServerInput, stderr="log",
         transfers=False, utf8_caller=True),
    Mode("enigma-stdio-door.sys", command="/usr/local/bin/kydoor /F /D{dropFileDir}", drop_files=enigma_door_sys,
         shown_minutes=50, **ENIGMA),
    Mode("enigma-stdio-door32", command="/usr/local/bin/kydoor /3{dropFileDir}", drop_files=enigma_door32,
         shown_minutes=50, **{**ENIGMA, "environment": {"KYDOOR_CHARSET": "cp437"}}),
    Mode("enigma-socket", command="/usr/local/bin/kydoor /F /D{dropFileDir}", drop_files=enigma_door_sys,
         shown_minutes=50, **{**ENIGMA, "start": "tcp", "environment": {**ENIGMA["environment"],
                                                                        "KYDOOR_LINE": "tcp:127.0.0.1:{srvPort}"}}),
    Mode("enigma-stdio-utf8", command="/usr/local/bin/kydoor /F /D{dropFileDir}", drop_files=enigma_door_sys,
         shown_minutes=50, transfers=False, utf8_caller=True, **{**ENIGMA, "to_caller": crlf_utf8_doubled_255}),
    Mode("wwiv-stdio-binary", board="WWIV", launch="bash", start="pty-cooked",
         command="cd /srv/kyran && exec /usr/local/bin/kydoor /F /D%I", drop_files=wwiv_door_sys,
         to_caller=untouched, from_caller=untouched, telnet_board=False, window=(80, 25)),
    Mode("wwiv-stdio-text", board="WWIV", launch="bash", start="pty-cooked",
         command="cd /srv/kyran && KYDOOR_ZMODEM_ESCAPE=on exec /usr/local/bin/kydoor /F /D%I",
         drop_files=wwiv_door_sys, to_caller=line_feeds_to_cr_lf, from_caller=WwivTextInput, window=(80, 25),
         uploader=("kyzm", "--escape-all", "send", "orders.trn")),
    Mode("wwiv-socket-door32", board="WWIV", launch="bash", start="socket",
         command="cd /srv/kyran && exec /usr/local/bin/kydoor /F /3%I", drop_files=wwiv_door32(None),
         telnet_board=False, shown_minutes=50),
    Mode("wwiv-socket-door32-unlimited", board="WWIV", launch="bash", start="socket",
         command="cd /srv/kyran && exec /usr/local/bin/kydoor /F /3%I",
         drop_files=wwiv_door32(32767 * 60), telnet_board=False, user=UNLIMITED,
         shown_minutes=50),
    Mode("wwiv-socket-dorinfo-alias", board="WWIV", launch="bash", start="socket",
         command="cd /srv/kyran && KYDOOR_LINE=fd:%H exec /usr/local/bin/kydoor /F /R1%I",
         drop_files=wwiv_dorinfo_alias, telnet_board=False, shown_name="Starfox"),
    Mode("wwiv-sock-unix", board="WWIV", launch="bash", start="unix",
         command="cd /srv/kyran && KYDOOR_LINE=unix:%Z exec /usr/local/bin/kydoor /F /D%I", drop_files=wwiv_door_sys,
         to_caller=doubled_255, from_caller=TelnetServerInput),
    Mode("wwiv-sock-port", board="WWIV", launch="bash", start="tcp",
         command="cd /srv/kyran && KYDOOR_LINE=tcp:127.0.0.1:%Z exec /usr/local/bin/kydoor /F /D%I",
         drop_files=wwiv_door_sys, to_caller=doubled_255, from_caller=TelnetServerInput),
    Mode("magicka-stdio", board="Magicka", launch="script", start="pty-cooked",
         command="cd /srv/kyran || exit 1\n"
                 "KYDOOR_ZMODEM_ESCAPE=on exec /usr/local/bin/kydoor /F \"/D/srv/magicka/node$1\"\n",
         drop_files=magicka_files, to_caller=doubled_255, from_caller=MagickaInput, stderr="log"),
    Mode("magicka-socket", board="Magicka", launch="script", start="socket",
         command="cd /srv/kyran || exit 1\nexec /usr/local/bin/kydoor \"/3/srv/magicka/node$1\"\n",
         drop_files=magicka_files, telnet_board=False, stderr="log"),
    Mode("mystic-door32", board="Mystic", launch="sh", start="socket",
         command="cd /srv/kyran && exec /usr/local/bin/kydoor /3%P", drop_files=mystic_door32, telnet_board=False),
    Mode("recipe-2-raw-relay", board="any", launch="script", start="tcp",
         command="cd /srv/kyran || exit 1\nKYDOOR_LINE=\"tcp:127.0.0.1:$((5000 + $1))\" "
                 "exec /usr/local/bin/kydoor /F \"/D/srv/bbs/node$1\"\n",
         drop_files=sbbs_door_sys, to_caller=untouched, from_caller=untouched, telnet_board=False),
    Mode("ssh-service", board="SSH", launch="sshd", start="sshd", command="ForceCommand /srv/kyran/ssh-door.sh",
         drop_files=None, telnet_board=False, shown_name="root", shown_minutes=50),
]


# --- running a mode -------------------------------------------------------------------
KYDOOR_SETTINGS = ("KYDOOR_LINE", "KYDOOR_TELNET", "KYDOOR_CHARSET", "KYDOOR_ZMODEM_ESCAPE")


class BoardRun:
    """One mode run for one caller: the door started as the board starts it,
    with its relay. `kydoor` the built door, `game` the door's working
    directory (/srv/kyran in the guide), `board` the board's own folder."""

    def __init__(self, mode, kydoor, game, board):
        self.mode, self.kydoor, self.game, self.board = mode, kydoor, game, board
        self.node_dir = os.path.join(board, "node%d" % mode.user.node)
        os.makedirs(self.node_dir, exist_ok=True)
        self.closers = []
        self.process = None
        self.unread = None

    def in_place(self, text, places):
        for token, value in places.items():
            text = text.replace(token, value)
        return text.replace("/usr/local/bin/kydoor", self.kydoor).replace("/srv/kyran", self.game).replace(
            "/srv/magicka", self.board).replace("/srv/bbs", self.board)

    def connect(self):
        """The caller's connection to the board; returns the caller's end."""
        with socket.create_server(("127.0.0.1", 0)) as server:
            caller = socket.create_connection(server.getsockname())
            self.board_end = server.accept()[0]
        return caller

    def log_in(self, answered):
        """The board's telnet server negotiates with the caller as it answers
        the call, long before any door; `answered()` lets the caller's
        client answer. The answers are read here, as the board does."""
        if not self.mode.telnet_board:
            return
        self.board_end.sendall(BOARD_OPENING)
        answered()
        # Each of the four offers gets its three-byte answer.
        answers = b""
        self.board_end.settimeout(30)
        while len(answers) < len(BOARD_OPENING):
            answers += self.board_end.recv(len(BOARD_OPENING) - len(answers))
        self.board_end.settimeout(None)

    def start(self):
        """Starts the door as the board does, with the board's relay."""
        door_fd, door_side, places = self.door_line(self.board_end)
        for name, data in self.mode.drop_files(self.mode.user, door_fd).items():
            with open(os.path.join(self.node_dir, name), "wb") as f:
                f.write(data)
        self.process = self.spawn(places, door_fd)
        if door_side is not None:
            mode = self.mode
            from_caller = mode.from_caller() if isinstance(mode.from_caller, type) else mode.from_caller
            Relay(door_side, self.board_end, mode.to_caller, from_caller).start()
        return self.process

    def finish(self):
        """Ends what is left of the run: a door still running is killed."""
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=10)
        if self.unread is not None:
            os.close(self.unread)
            self.unread = None

    def door_line(self, board_end):
        """The descriptor the door gets (-1 for none), the relay's door side
        and the placeholders' values."""
        mode, node = self.mode, self.mode.user.node
        places = {"%n": self.node_dir + "/", "%#": str(node), "%N": str(node), "%I": self.node_dir,
                  "%P": self.node_dir + "/", "{dropFileDir}": self.node_dir, "{node}": str(node)}
        if mode.start.startswith("pty"):
            master, slave = os.openpty()
            self.pty(master, slave)
            return -1, master, places
        if mode.start == "socket":
            if not mode.passthru:
                self.closers.append(board_end.close)
                return board_end.fileno(), None, {**places, "%H": str(board_end.fileno())}
            board_side, door_end = socket.socketpair()
            self.closers.append(door_end.close)
            return door_end.fileno(), board_side, {**places, "%H": str(door_end.fileno())}
        self.pty(*os.openpty())  # the door's standard streams, never read
        family = socket.AF_INET if mode.start == "tcp" else socket.AF_UNIX
        listener = socket.socket(family, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0) if mode.start == "tcp" else os.path.join(self.node_dir, "door.sock"))
        listener.listen(1)
        listener.settimeout(30)
        address = listener.getsockname()
        port = str(address[1]) if mode.start == "tcp" else address
        places.update({"{srvPort}": port, "%Z": port, "$((5000 + $1))": port})

        def accepted():
            try:
                return listener.accept()[0]
            except OSError:
                return None
            finally:
                listener.close()
        return -1, accepted, places

    def pty(self, master, slave):
        columns, rows = self.mode.window
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        if self.mode.start == "pty-raw":
            tty.setraw(slave)
        self.slave = slave
        self.closers.append(lambda: os.close(slave))
        if not self.mode.start.startswith("pty"):
            self.unread = master

    def spawn(self, places, door_fd):
        mode = self.mode
        env = {k: v for k, v in os.environ.items() if k not in KYDOOR_SETTINGS}
        env.update({k: self.in_place(v, places) for k, v in mode.environment.items()})
        command = self.in_place(mode.command, places)
        cwd = self.game
        if mode.launch == "exec":
            argv = shlex.split(command)
            if mode.script:
                self.write_script(argv[0], mode.script)
        elif mode.launch in ("bash", "sh"):
            argv, cwd = ["/bin/" + mode.launch, "-c", command], self.node_dir
        else:
            script = self.write_script(os.path.join(self.board, "door.sh"), command)
            argv, cwd = [script, str(mode.user.node), str(door_fd)], self.board
        log = open(os.path.join(self.board, "board.log"), "ab")
        self.closers.append(log.close)
        if hasattr(self, "slave"):
            stdin = stdout = self.slave
            stderr = log if mode.stderr == "log" else self.slave
            argv = ["setsid", "--ctty", *argv]  # the door leads its session, its terminal the controlling one
        else:
            stdin, stdout, stderr = subprocess.DEVNULL, subprocess.DEVNULL, log
        process = subprocess.Popen(argv, cwd=cwd, env=env, stdin=stdin, stdout=stdout, stderr=stderr,
                                   pass_fds=(door_fd,) if door_fd >= 0 else (), start_new_session=not hasattr(
                                       self, "slave"))
        for close in self.closers:
            close()
        self.closers = []
        return process

    def write_script(self, path, body):
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + self.in_place(body, {}))
        os.chmod(path, 0o755)
        return path

    def left_running(self):
        """Whether anything of the door's session or process group still runs."""
        try:
            os.killpg(self.process.pid, 0)
            return True
        except ProcessLookupError:
            return False

    def board_log(self):
        with open(os.path.join(self.board, "board.log"), "rb") as f:
            return f.read()
