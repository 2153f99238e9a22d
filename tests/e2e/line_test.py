"""The modem line layers end to end: a door-like program (line_door) on a
pseudo-terminal standing for the serial port, and on the standard streams."""
import os
import pty
import signal
import subprocess
import termios
import unittest

import kytest

DOOR = kytest.program("line_door")


def read_until(fd, wanted):
    return kytest.read_until(fd, wanted, 5.0)


class UartLayerTest(kytest.ScratchTestCase):
    """The door on COM1, a pseudo-terminal the test's caller side talks to."""

    def setUp(self):
        super().setUp()
        self.open_masters = set()
        self.start_door()

    def start_door(self):
        """A fresh line with the board's settings on it and the door waiting on it."""
        self.master, self.slave = pty.openpty()
        self.open_masters.add(self.master)
        self.addCleanup(self.close_master, self.master)
        self.addCleanup(os.close, self.slave)
        attrs = termios.tcgetattr(self.slave)
        attrs[2] |= termios.CSTOPB | termios.HUPCL
        attrs[3] |= termios.ICANON | termios.ECHO
        attrs[4] = attrs[5] = termios.B2400
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self.found = termios.tcgetattr(self.slave)
        env = dict(os.environ, KYDOOR_COM1=os.ttyname(self.slave))
        self.door = subprocess.Popen([DOOR, "uart"], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(self.stop_door, self.door)
        self.assertIn(b"READY\r\n", read_until(self.master, b"READY\r\n"))

    def close_master(self, master):
        if master in self.open_masters:
            os.close(master)
            self.open_masters.remove(master)

    def stop_door(self, door):
        if door.poll() is None:
            door.kill()
        door.wait()
        door.stderr.close()

    def finish(self):
        code = self.door.wait(timeout=5)
        return code, self.door.stderr.read()

    def assert_given_back(self):
        now = termios.tcgetattr(self.slave)
        expected = list(self.found)
        expected[2] &= ~termios.HUPCL  # closing never drops DTR
        self.assertEqual(now[:6], expected[:6])
        self.assertEqual(now[6], expected[6])

    def test_opening_line_and_all_bytes_both_ways(self):
        raw = termios.tcgetattr(self.slave)
        self.assertEqual(raw[3] & (termios.ICANON | termios.ECHO), 0)
        every = bytes(b for b in range(256) if b not in b"qex")
        os.write(self.master, every)
        self.assertEqual(read_until(self.master, every), every)
        os.write(self.master, b"q")
        self.assertIn(b"BYE", read_until(self.master, b"BYE"))
        code, screen = self.finish()
        self.assertEqual(code, 0)
        # A pseudo-terminal keeps speed and stop bits; the kernel forces 8 bits, no parity.
        self.assertIn(b"\xfe Opening: COM1: BBS locked at 2400bps N82\r\n", screen)
        self.assert_given_back()

    def test_every_end_of_the_program_gives_the_line_back(self):
        # q was the normal end above; e is the general error exit, x is exit().
        for key, code in ((b"e", 101), (b"x", 3)):
            with self.subTest(key=key):
                if key != b"e":
                    self.start_door()
                os.write(self.master, key)
                got, screen = self.finish()
                self.assertEqual(got, code)
                if key == b"e":
                    self.assertIn(b"Runtime error 101 at LineDoor.", screen)
                self.assert_given_back()

    def test_hang_up_is_carrier_loss(self):
        self.close_master(self.master)  # the hung-up line has nothing left to give back
        code, screen = self.finish()
        self.assertEqual(code, 0)
        self.assertIn(b"Carrier lost.", screen)

    def test_hang_up_signals_end_the_waiting_door_through_carrier_loss(self):
        for number in (signal.SIGHUP, signal.SIGTERM):
            with self.subTest(signal=number):
                if number != signal.SIGHUP:
                    self.start_door()
                self.door.send_signal(number)
                code, screen = self.finish()
                self.assertEqual(code, 0)
                self.assertIn(b"Carrier lost.", screen)
                self.assert_given_back()

    def test_missing_device_is_reported_on_the_local_screen_and_in_the_crash_log(self):
        env = dict(os.environ, KYDOOR_COM1="/nonexistent/ttyS0")
        done = subprocess.run([DOOR, "uart"], env=env, capture_output=True, timeout=5, cwd=self.dir)
        self.assertEqual(done.returncode, 0)
        message = b"Cannot open the modem line COM1 (/nonexistent/ttyS0): No such file or directory."
        self.assertIn(message + b"\r\n", done.stderr)
        log = self.read("error.log").split(b"\r\n")
        self.assertTrue(log[0].startswith(b"This Door has just crashed.  Time : "))
        self.assertEqual(log[2:], [message, b"", b""])


class FossilLayerTest(unittest.TestCase):
    """The door on the standard streams the board hands over."""

    def start(self, **streams):
        env = dict(os.environ)
        env.pop("KYDOOR_LINE", None)
        door = subprocess.Popen([DOOR, "fossil"], env=env, stderr=subprocess.PIPE, **streams)
        self.addCleanup(lambda: (door.poll() is None and door.kill(), door.wait(), door.stderr.close()))
        return door

    def test_pipes_carry_bytes_and_end_of_input_is_carrier_loss(self):
        door = self.start(stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        out = door.stdout.fileno()
        self.assertIn(b"READY\r\n", read_until(out, b"READY\r\n"))
        every = bytes(b for b in range(256) if b not in b"qex")
        door.stdin.write(every)
        door.stdin.flush()
        self.assertEqual(read_until(out, every), every)
        door.stdin.close()
        self.assertEqual(door.wait(timeout=5), 0)
        screen = door.stderr.read()
        door.stdout.close()
        self.assertIn(b"\xfe Opening: COM1: BBS locked at 19200bps N81\r\n", screen)
        self.assertIn(b"Carrier lost.", screen)

    def test_sigterm_ends_the_waiting_door_through_carrier_loss(self):
        door = self.start(stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.assertIn(b"READY", read_until(door.stdout.fileno(), b"READY"))
        door.send_signal(signal.SIGTERM)
        self.assertEqual(door.wait(timeout=5), 0)
        self.assertIn(b"Carrier lost.", door.stderr.read())
        door.stdin.close()
        door.stdout.close()

    def test_terminal_is_raw_while_in_use_and_given_back(self):
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        attrs = termios.tcgetattr(slave)
        attrs[4] = attrs[5] = termios.B9600
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
        found = termios.tcgetattr(slave)
        door = self.start(stdin=slave, stdout=slave)
        self.assertIn(b"READY\r\n", read_until(master, b"READY\r\n"))
        self.assertEqual(termios.tcgetattr(slave)[3] & (termios.ICANON | termios.ECHO), 0)
        os.write(master, b"\r\n")
        self.assertEqual(read_until(master, b"\r\n"), b"\r\n")  # no translation either way
        os.write(master, b"q")
        self.assertIn(b"BYE", read_until(master, b"BYE"))
        self.assertEqual(door.wait(timeout=5), 0)
        self.assertIn(b"BBS locked at 9600bps N81", door.stderr.read())
        self.assertEqual(termios.tcgetattr(slave), found)


if __name__ == "__main__":
    unittest.main()
