"""kyzm against lrzsz (sz, rz): both directions, file sizes, 8 KiB subpackets,
escaped control characters, resume, cancel, missing files, refused remote
commands, hostile announced names, everything escaped through a relay that
changes bytes, and line noise through the project's line simulator; kyzm to
the npm Zmodem libraries."""
import json
import os
import subprocess
import sys
import threading
import unittest

from kytest import HAVE_NPM, NPM_LIBRARIES, ScratchTestCase, SOURCE, npm_receiver, program

KYZM = program("kyzm")
LINE_SIM = os.path.join(SOURCE, "bench", "line_sim.py")
CAN = b"\x18" * 8


class Relay(threading.Thread):
    """Copies one process's output to another's input, counting the bytes;
    `inject` (offset, bytes) puts bytes on the line once that many went by,
    and then stops the copy; `change` turns each piece read into what is
    passed on."""

    def __init__(self, src, dst, inject=None, change=None):
        super().__init__(daemon=True)
        self.src, self.dst, self.inject, self.count = src, dst, inject, 0
        self.change = change or (lambda data: data)

    def run(self):
        try:
            while True:
                data = os.read(self.src.fileno(), 65536)
                if not data:
                    break
                if self.inject and self.count + len(data) >= self.inject[0]:
                    self.dst.write(data[: self.inject[0] - self.count] + self.inject[1])
                    self.dst.flush()
                    self.count = self.inject[0]
                    return
                self.dst.write(self.change(data))
                self.dst.flush()
                self.count += len(data)
        except (BrokenPipeError, OSError):
            pass
        finally:
            try:
                self.dst.close()
            except OSError:
                pass


def transfer(send_cmd, send_cwd, recv_cmd, recv_cwd, timeout=60, forward=None, backward=None, changes=(None, None)):
    """Runs a sender against a receiver; returns (send rc, recv rc, bytes
    forward, send stderr, recv stderr). A side still running when the other
    has ended and `timeout` has passed is killed (rc None). `changes` are
    what the line does to the bytes forward and backward (see Relay)."""
    s = subprocess.Popen(send_cmd, cwd=send_cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    r = subprocess.Popen(recv_cmd, cwd=recv_cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    fwd = Relay(s.stdout, r.stdin, forward, changes[0])
    back = Relay(r.stdout, s.stdin, backward, changes[1])
    fwd.start()
    back.start()
    rcs = []
    for p in (r, s) if forward or backward else (s, r):
        try:
            rcs.append(p.wait(timeout))
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            rcs.append(None)
        timeout = 5
    fwd.join(5)
    back.join(5)
    errs = []
    for p in (s, r):
        errs.append(p.stderr.read().decode())
        for f in (p.stdin, p.stdout, p.stderr):
            try:
                f.close()
            except OSError:
                pass
    send_rc, recv_rc = (rcs[1], rcs[0]) if forward or backward else (rcs[0], rcs[1])
    return send_rc, recv_rc, fwd.count, errs[0], errs[1]


def line_feeds_to_cr_lf(data):
    """A relay that turns every LF into CR LF."""
    return data.replace(b"\n", b"\r\n")


class TelnetClient:
    """What a caller's telnet client makes of output that the board's relay
    passed on with 255 single: IAC IAC is one 255; IAC WILL, WONT, DO or
    DONT eats the option byte after it, IAC SB everything up to IAC SE, any
    other IAC the byte after it."""

    def __init__(self):
        self.state = "data"

    def __call__(self, data):
        out = bytearray()
        for b in data:
            if self.state == "data":
                if b == 255:
                    self.state = "iac"
                else:
                    out.append(b)
            elif self.state == "iac":
                if b == 255:
                    out.append(b)
                self.state = "option" if 251 <= b <= 254 else "sb" if b == 250 else "data"
            elif self.state == "option":
                self.state = "data"
            elif self.state == "sb":
                self.state = "sb-iac" if b == 255 else "sb"
            else:
                self.state = "data" if b == 240 else "sb"
        return bytes(out)


def board_relay():
    """The door's output on its way to the caller: LF into CR LF, 255 left
    single, then the caller's telnet client."""
    client = TelnetClient()
    return lambda data: client(line_feeds_to_cr_lf(data))


# Every byte value, runs of 255, LF and CR LF, and what a telnet client
# takes for commands.
AWKWARD = (bytes(range(256)) * 4 + b"\xff" * 2000 + b"\n" * 2000 + b"\r\n" * 2000
           + b"\xff\xfb\x01\xff\xfa\x18\xff\xf0" * 50)


class ZmodemInteropTest(ScratchTestCase):
    def setUp(self):
        super().setUp()
        os.makedirs(self.path("send"))
        os.makedirs(self.path("recv"))

    def leftovers(self, folder="recv"):
        return sorted(os.listdir(self.path(folder)))

    def test_sizes_both_directions(self):
        for size in (0, 1, 1023, 1024, 1025, 1 << 20):
            with self.subTest(size=size):
                data = os.urandom(size)
                self.write("send/f.bin", data)
                sr, rr, _, _, err = transfer([KYZM, "send", "f.bin"], self.path("send"), ["rz", "-q", "-y"],
                                             self.path("recv"))
                self.assertEqual((sr, rr), (0, 0), err)
                self.assertEqual(self.read("recv/f.bin"), data)
                os.remove(self.path("recv/f.bin"))
                sr, rr, _, _, err = transfer(["sz", "-q", "f.bin"], self.path("send"), [KYZM, "recv", "got.trn"],
                                             self.path("recv"))
                self.assertEqual((sr, rr), (0, 0), err)
                self.assertEqual(self.read("recv/got.trn"), data)
                self.assertEqual(self.leftovers(), ["got.trn"])
                os.remove(self.path("recv/got.trn"))

    def test_long_subpackets_and_escaped_controls_into_our_receiver(self):
        data = bytes(range(256)) * 600 + os.urandom(50000)
        self.write("send/f.bin", data)
        for option in ("-8", "-e"):
            with self.subTest(option=option):
                sr, rr, _, _, err = transfer(["sz", "-q", option, "f.bin"], self.path("send"),
                                             [KYZM, "recv", "got.bin"], self.path("recv"))
                self.assertEqual((sr, rr), (0, 0), err)
                self.assertEqual(self.read("recv/got.bin"), data)

    def test_resume_sends_only_the_rest(self):
        data = os.urandom(300000)
        self.write("send/f.bin", data)
        # The receiver holds the first part from an interrupted transfer.
        self.write("recv/f.bin", data[:200000])
        sr, rr, forward, _, err = transfer([KYZM, "send", "f.bin"], self.path("send"), ["rz", "-q", "-r"],
                                           self.path("recv"))
        self.assertEqual((sr, rr), (0, 0), err)
        self.assertEqual(self.read("recv/f.bin"), data)
        self.assertLess(forward, 110000)

    def test_upload_replaces_existing_file(self):
        self.write("recv/PLAYER3.TRN", b"yesterday's orders")
        self.write("send/orders.trn", b"today's orders")
        sr, rr, _, _, err = transfer(["sz", "-q", "orders.trn"], self.path("send"), [KYZM, "recv", "PLAYER3.TRN"],
                                     self.path("recv"))
        self.assertEqual((sr, rr), (0, 0), err)
        self.assertEqual(self.read("recv/PLAYER3.TRN"), b"today's orders")
        self.assertEqual(self.leftovers(), ["PLAYER3.TRN"])

    def test_cancel_by_the_sender_keeps_the_previous_file(self):
        self.write("recv/PLAYER3.TRN", b"yesterday's orders")
        self.write("send/orders.trn", os.urandom(400000))
        sr, rr, _, _, err = transfer(["sz", "-q", "orders.trn"], self.path("send"), [KYZM, "recv", "PLAYER3.TRN"],
                                     self.path("recv"), timeout=30, forward=(150000, CAN + b"\b" * 10))
        self.assertEqual(rr, 1)
        self.assertIn("Cancel requested", err)
        self.assertEqual(len(err.strip().splitlines()), 1)
        self.assertEqual(self.read("recv/PLAYER3.TRN"), b"yesterday's orders")
        self.assertEqual(self.leftovers(), ["PLAYER3.TRN"])

    def test_cancel_by_the_receiver_stops_our_sender(self):
        self.write("send/f.bin", os.urandom(400000))
        sr, _, _, err, _ = transfer([KYZM, "send", "f.bin"], self.path("send"), ["rz", "-q", "-y"],
                                    self.path("recv"), timeout=30, backward=(200, CAN))
        self.assertEqual(sr, 1)
        self.assertIn("Cancel requested", err)

    def test_missing_file_fails_at_once(self):
        p = subprocess.run([KYZM, "send", "nothere.rst"], cwd=self.path("send"), stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=10)
        self.assertEqual(p.returncode, 1)
        self.assertEqual(p.stdout, b"")
        self.assertEqual(p.stderr.decode(),
                         "kyzm: nothere.rst: Zmodem - specified file does not exist (9932)\n")

    def test_remote_command_is_refused(self):
        sr, rr, _, _, err = transfer(["sz", "-q", "-c", "touch x"], self.path("send"), [KYZM, "recv", "got.trn"],
                                     self.path("recv"))
        self.assertEqual(rr, 1)
        self.assertIn("a remote command was refused", err)
        self.assertEqual(self.leftovers(), [])
        self.assertFalse(os.path.exists(self.path("send", "x")))
        self.assertFalse(os.path.exists(self.path("recv", "x")))

    def test_announced_paths_are_ignored(self):
        data = os.urandom(5000)
        self.write("send/sub/f.bin", data)
        elsewhere = self.path("send", "sub", "f.bin")
        for name, cwd in ((elsewhere, self.path("send")), ("../sub/f.bin", self.path("send", "sub"))):
            with self.subTest(name=name):
                sr, rr, _, _, err = transfer(["sz", "-q", "-f", name], cwd, [KYZM, "recv", "PLAYER1.TRN"],
                                             self.path("recv"))
                self.assertEqual((sr, rr), (0, 0), err)
                self.assertEqual(self.read("recv/PLAYER1.TRN"), data)
                self.assertEqual(self.leftovers(), ["PLAYER1.TRN"])
                self.assertEqual(sorted(os.listdir(self.path("send"))), ["sub"])
                self.assertEqual(sorted(os.listdir(self.path("send", "sub"))), ["f.bin"])

    def test_bad_usage(self):
        p = subprocess.run([KYZM, "recv"], capture_output=True, timeout=10)
        self.assertEqual(p.returncode, 2)


class RelayThatChangesBytesTest(ScratchTestCase):
    """kyzm --escape-all (the door's KYDOOR_ZMODEM_ESCAPE=on) through a
    board whose relay turns every LF into CR LF both ways and leaves 255
    single before the caller's telnet client: files arrive byte-exact from
    and to sz and rz; without the escaping they do not."""

    def setUp(self):
        super().setUp()
        self.data = AWKWARD + os.urandom(200000) + AWKWARD
        self.write("send/f.bin", self.data)
        os.makedirs(self.path("recv"))

    def download(self, escape, timeout=60):
        return transfer([KYZM] + escape + ["send", "f.bin"], self.path("send"), ["rz", "-q", "-y"],
                        self.path("recv"), timeout=timeout, changes=(board_relay(), line_feeds_to_cr_lf))

    def test_download_and_upload_arrive_whole(self):
        sr, rr, _, serr, rerr = self.download(["--escape-all"])
        self.assertEqual((sr, rr), (0, 0), serr + rerr)
        self.assertEqual(self.read("recv/f.bin"), self.data)
        sr, rr, _, serr, rerr = transfer(["sz", "-q", "f.bin"], self.path("send"),
                                         [KYZM, "--escape-all", "recv", "got.trn"], self.path("recv"),
                                         changes=(line_feeds_to_cr_lf, board_relay()))
        self.assertEqual((sr, rr), (0, 0), serr + rerr)
        self.assertEqual(self.read("recv/got.trn"), self.data)

    def test_without_escaping_the_download_fails(self):
        sr, rr, _, _, _ = self.download([], timeout=30)
        arrived = os.path.exists(self.path("recv/f.bin")) and self.read("recv/f.bin") == self.data
        self.assertFalse(sr == 0 and rr == 0 and arrived)


@unittest.skipUnless(HAVE_NPM, "npm is not installed")
class BrowserTerminalTest(ScratchTestCase):
    """kyzm sends to the Zmodem libraries of terminals in a web browser."""

    def test_files_of_every_size_reach_them_the_empty_one_too(self):
        os.makedirs(self.path("send"))
        for library in NPM_LIBRARIES:
            receiver = npm_receiver(library)
            for size in (0, 1, 5000):
                with self.subTest(library=library, size=size):
                    data = os.urandom(size)
                    self.write("send/f.bin", data)
                    folder = self.path("recv-%s-%d" % (library, size))
                    os.makedirs(folder)
                    sr, rr, _, serr, rerr = transfer([KYZM, "send", "f.bin"], self.path("send"), receiver, folder,
                                                     timeout=30)
                    self.assertEqual((sr, rr), (0, 0), serr + rerr)
                    self.assertEqual(os.listdir(folder), ["f.bin"])
                    self.assertEqual(self.read(os.path.join(folder, "f.bin")), data)

    def test_zmodem2_takes_escaped_files_through_a_relay_that_changes_bytes(self):
        """zmodem.js does not: it undoes an escape by taking 64 off the byte
        after ZDLE, which ZRUB0 and ZRUB1 (DEL and 255, in data, headers
        and CRCs alike) do not survive."""
        data = AWKWARD + os.urandom(20000)
        self.write("send/f.bin", data)
        os.makedirs(self.path("recv"))
        sr, rr, _, serr, rerr = transfer([KYZM, "--escape-all", "send", "f.bin"], self.path("send"),
                                         npm_receiver("zmodem2"), self.path("recv"), timeout=30,
                                         changes=(board_relay(), line_feeds_to_cr_lf))
        self.assertEqual((sr, rr), (0, 0), serr + rerr)
        self.assertEqual(self.read("recv/f.bin"), data)


class ZmodemNoiseTest(ScratchTestCase):
    """Bit errors and lost bytes on a 115200 bps line: every transfer ends
    with an intact file or a failure, never a damaged file reported as
    success, and kyzm gets the file through to itself."""

    PAIRS = {
        "kyzm-rz": (KYZM + " send {file}", "rz -q -y"),
        "sz-kyzm": ("sz -q {file}", KYZM + " recv {name}"),
        "kyzm-kyzm": (KYZM + " send {file}", KYZM + " recv {name}"),
        "kyzmescaping-rz": (KYZM + " --escape-all send {file}", "rz -q -y"),
        "sz-kyzmescaping": ("sz -q {file}", KYZM + " --escape-all recv {name}"),
    }
    # seeds whose first error falls inside the file's 16 KiB
    LINES = {
        "bit errors 1e-5": ["--ber", "1e-5", "--seed", "1"],
        "bit errors 1e-4": ["--ber", "1e-4", "--seed", "1"],
        "bit errors 1e-4, other seed": ["--ber", "1e-4", "--seed", "2"],
        "8-byte drops 2e-4": ["--drop", "2e-4", "--burst", "8", "--seed", "3"],
    }

    def start(self, label, pair, line):
        send, recv = self.PAIRS[pair]
        report = self.path(label + ".json")
        cmd = [sys.executable, LINE_SIM, "--send", send, "--recv", recv, "--file", "16K", "--bps", "115200",
               *self.LINES[line], "--timeout", "120", "--quiet", "--json", report, "--workdir", self.path(label)]
        return report, subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def test_noise(self):
        runs = {}
        for pair in self.PAIRS:
            for n, line in enumerate(self.LINES):
                runs[pair, line] = self.start("%s-%d" % (pair, n), pair, line)
        for (pair, line), (report, process) in runs.items():
            process.wait(180)
            with open(report) as f:
                result = json.loads(f.read())
            with self.subTest(pair=pair, line=line):
                self.assertFalse(result["timed_out"])
                self.assertGreater(result["fwd"]["flips"] + result["fwd"]["drops"], 0, "the line hit the file")
                if result["send_rc"] == 0 and result["recv_rc"] == 0:
                    self.assertTrue(result["sha256_ok"])
                if pair.split("-")[1].startswith("kyzm"):
                    # our receiver never reports success for a damaged file
                    self.assertTrue(result["recv_rc"] != 0 or result["sha256_ok"])
                if pair == "kyzm-kyzm":
                    self.assertTrue(result["sha256_ok"], result)


if __name__ == "__main__":
    unittest.main()
