"""Callers who stop reading: the door sleeps while it waits for room on the
line, also with keys typed ahead waiting unread (on a pseudo-terminal, a
socket and a telnet socket: its CPU time, read from /proc, stays far below
the time that passes), and a telnet peer that keeps asking without reading
is let go before the door's memory grows (its peak, VmHWM, stays small)."""
import os
import socket
import subprocess
import time
import unittest

from door_session import DEADLINE, KYDOOR, Caller, DoorTestCase, door_sys
from telnet_peer import TelnetCaller

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
WATCHED_SECONDS = 3.0
# A score log of many pages: far more than the line's buffers hold.
SCORE_LOG = "".join("Score line %05d of a long game, with room for the empire names\r\n" % n for n in range(20000))
# Keys typed ahead: one passes each pause of the listing, most stay unread.
TYPED_AHEAD = b"S\r1\r" + b" " * 6000


def cpu_seconds(pid):
    """User and system time of the process so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def peak_kib(pid):
    """The process's peak resident memory (VmHWM), or 0 once it is gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class LineStallTest(DoorTestCase):
    def setUp(self):
        super().setUp()
        self.write("GAME1/SCORE.LOG", SCORE_LOG)
        os.makedirs(self.path("node1"))
        self.write("node1/DOOR.SYS", door_sys("Ann Example"))

    def start_on_socket(self, telnet):
        """The door on one end of a socket pair (KYDOOR_LINE=fd:N), the telnet
        layer on or off; the caller's end as a raw socket and the process."""
        door_end, caller_end = socket.socketpair()
        env = dict(os.environ, KYDOOR_LINE="fd:%d" % door_end.fileno(), KYDOOR_TELNET=telnet,
                   KYDOOR_CHARSET="cp437")
        process = subprocess.Popen([KYDOOR, "/F", "/D" + self.path("node1")], cwd=self.dir, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   pass_fds=(door_end.fileno(),))
        door_end.close()
        self.addCleanup(self.stop, process)
        return caller_end, process

    def start_caller(self, line):
        if line == "pseudo-terminal":
            return self.start("Ann Example")
        caller_end, process = self.start_on_socket("on" if line == "telnet socket" else "off")
        caller = (TelnetCaller if line == "telnet socket" else Caller)(self, caller_end.detach(), process)
        self.addCleanup(caller.hang_up)
        return caller

    def test_a_stalled_caller_with_keys_typed_ahead_costs_no_processor(self):
        for line in ("pseudo-terminal", "socket", "telnet socket"):
            with self.subTest(line=line):
                caller = self.start_caller(line)
                self.enter_menu(caller)
                caller.type(TYPED_AHEAD)  # and never reads again
                time.sleep(1.0)  # the listing fills the line's buffers
                pid = caller.process.pid
                cpu_before, wall_before = cpu_seconds(pid), time.monotonic()
                time.sleep(WATCHED_SECONDS)
                cpu = cpu_seconds(pid) - cpu_before
                wall = time.monotonic() - wall_before
                self.assertIsNone(caller.process.poll(), "the door should still wait for room")
                self.assertLess(cpu, 0.05 * wall, "%.2f s of processor time in %.2f s of waiting" % (cpu, wall))
                caller.hang_up()
                self.assertEqual(caller.process.wait(timeout=DEADLINE), 0)

    def test_a_telnet_peer_that_asks_without_reading_is_let_go(self):
        caller_end, process = self.start_on_socket("on")
        caller_end.setblocking(False)
        asks = b"\xff\xfd\x63" * 20000  # DO 99, refused with WONT 99 each time
        peak, sent, end = 0, 0, time.monotonic() + 20
        while process.poll() is None and time.monotonic() < end and sent < (256 << 20):
            try:
                sent += caller_end.send(asks)
            except BlockingIOError:
                time.sleep(0.001)
            except OSError:
                break  # the door let the line go
            peak = max(peak, peak_kib(process.pid))
        caller_end.close()
        self.assertEqual(process.wait(timeout=DEADLINE), 0, "the peer should count as gone")
        self.assertLess(peak, 64 << 10, "peak resident memory %d KiB after %d bytes of questions" % (peak, sent))


if __name__ == "__main__":
    unittest.main()
