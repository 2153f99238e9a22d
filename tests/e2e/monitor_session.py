"""A kydoor node whose caller is on a socket line (/F, KYDOOR_LINE=fd:3), and
the sysop's terminal in tmux for kymon: what the monitor's end-to-end tests
share."""
import os
import socket
import struct
import subprocess
import time

from door_session import DEADLINE, KYDOOR, Caller, DoorTestCase, door_sys
from kytest import program, wait_for_rows, wait_until

KYMON = program("kymon")


def frame(kind, payload=b""):
    return kind + struct.pack(">H", len(payload)) + payload


ATTACH = frame(b"H", b"\x01A")


class MonitorSession(DoorTestCase):
    def start_on_socket(self, name="Ann Example", output=False, ask_charset=False):
        """The door with its caller on a socket the board hands over (/F,
        KYDOOR_LINE=fd:3); with `output` its own lines are kept
        (Caller.door_output); with `ask_charset` it asks the caller's
        terminal for its character set, whatever the tests' setting."""
        self.write("DOOR.SYS", door_sys(name))
        board_end, caller_end = socket.socketpair()
        env = dict(os.environ, KYDOOR_LINE="fd:3")
        if ask_charset:
            env.pop("KYDOOR_CHARSET", None)
        process = subprocess.Popen([KYDOOR, "/D", "/F"], cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE if output else subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL,
                                   pass_fds=[board_end.fileno(), 3],
                                   preexec_fn=lambda: os.dup2(board_end.fileno(), 3))
        board_end.close()
        self.addCleanup(self.stop, process)
        fd = os.dup(caller_end.fileno())
        caller_end.close()
        caller = Caller(self, fd, process)
        self.addCleanup(caller.hang_up)
        return caller, process

    def ask_for_download(self, caller):
        """The caller asks for game 2's result file; returns the caller's
        folder, where rz is to store it."""
        home = self.path("caller")
        os.mkdir(home)
        caller.type(b"D\r")
        caller.answer(b"  - ", b"2\r")
        caller.expect(b"via Z-Modem.\r\n")
        return home

    def socket_path(self, node="1"):
        return self.path(".kymon", node + ".sock")

    def wait_for(self, condition, what):
        wait_until(self, condition, DEADLINE, what)

    # --- the sysop's terminal ---------------------------------------------
    def tmux_start(self, command, width=100, height=30):
        self.tmux_socket = "kymon-%d-%d" % (os.getpid(), time.monotonic_ns())
        config = self.write("tmux.conf", "set -g status off\nset -g default-terminal screen\n")
        self.tmux("-f", config, "new-session", "-d", "-s", "mon", "-x", str(width), "-y", str(height),
                  "-c", self.dir, command + "; sleep 60")
        self.addCleanup(subprocess.run, ["tmux", "-L", self.tmux_socket, "kill-server"], stderr=subprocess.DEVNULL)

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.tmux_socket, *args], check=True, timeout=10,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout.decode("utf-8", "replace")

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "mon").split("\n")

    def wait_screen(self, text):
        return wait_for_rows(self, self.screen, text, DEADLINE, "the monitor")

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "mon", *keys)
