"""The door on a telnet connection: the caller's socket handed over by
DOOR32.SYS (line type 2) or by KYDOOR_LINE=fd:N (the door asks the caller's
program at start-up, or finds a client that negotiates as it connects), and
a caller whose telnet client reports window sizes and sends Enter as real
clients do. Downloads
and uploads of files holding every byte value and runs of 255 go through rz
and sz behind the caller's telnet layer."""
import os
import re
import select
import shutil
import socket
import subprocess
import textwrap
import time
import unittest

from door_session import DEADLINE, KYDOOR, MENU_PROMPT, DoorTestCase, door_sys
from door_session import Caller
from kytest import HAVE_NPM, NPM_LIBRARIES, SOURCE, npm_receiver, program
from telnet_peer import BINARY, DO, ECHO, NAWS, SGA, WILL, TelnetCaller, ZtelnetCaller, end_ztelnet, spawn_ztelnet

GAME_PROMPT = b"  - "
EVERY_BYTE = bytes(range(256)) * 40 + b"\xff" * 3000 + bytes(range(255, -1, -1)) * 8 + b"\r\0\r\n\xff\xfd\x01"


def door32_sys(descriptor, name="Ann Example", line_type=2):
    lines = [str(line_type), str(descriptor), "115200", "Test BBS", "17", name, "Ann", "100", "45", "1", "1"]
    return "".join(line + "\r\n" for line in lines)


class DoorTelnetTest(DoorTestCase):
    def setUp(self):
        super().setUp()
        players = {m: "Player %d" % m for m in range(1, 10)}
        players[5] = "Ann Example"
        self.set_names(2, players)
        self.set_aliases(2, {})
        os.makedirs(self.path("caller"))
        os.makedirs(self.path("node1"))

    def start_on_socket(self, how, telnet_client=True, **client):
        """Starts the door with the caller's TCP connection handed over `how`
        ("door32" or "fd"); returns the telnet caller."""
        with socket.create_server(("127.0.0.1", 0)) as server:
            caller_end = socket.create_connection(server.getsockname())
            door_end = server.accept()[0]
        process = self.start_door(how, door_end)
        if telnet_client:
            caller = TelnetCaller(self, caller_end.detach(), process, **client)
        else:
            caller = Caller(self, caller_end.detach(), process)
        self.addCleanup(caller.hang_up)
        return caller

    def start_door(self, how, door_end, telnet=None):
        """Starts the door on the accepted connection, handed over `how`, with
        KYDOOR_TELNET set to `telnet`; the door's process."""
        env = dict(os.environ)
        for name in ("KYDOOR_LINE", "KYDOOR_TELNET"):
            env.pop(name, None)
        if telnet:
            env["KYDOOR_TELNET"] = telnet
        env["KYDOOR_CHARSET"] = "cp437"
        if how == "door32":
            self.write("node1/door32.sys", door32_sys(door_end.fileno()))
            command = [KYDOOR, "/3" + self.path("node1")]
        else:
            self.write("node1/DOOR.SYS", door_sys("Ann Example"))
            env["KYDOOR_LINE"] = "fd:%d" % door_end.fileno()
            command = [KYDOOR, "/F", "/D" + self.path("node1")]
        process = subprocess.Popen(command, cwd=self.dir, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, pass_fds=(door_end.fileno(),))
        door_end.close()
        self.addCleanup(self.stop, process)
        return process

    def assert_waits(self, caller, text, seconds=0.5):
        """Nothing that the door sends for a moment holds `text`."""
        end = time.monotonic() + seconds
        while caller.read_more(end):
            pass
        self.assertNotIn(text, caller.received[caller.mark:])

    def through_the_opening_screens(self, caller):
        caller.expect(b"(Press a key to continue)")
        # The client's negotiation and a window change are no keys.
        caller.resize(132, 50)
        self.assert_waits(caller, b"Press any key to continue.")
        caller.type(b"\r")
        caller.expect(b"Press any key to continue.")
        caller.resize(100, 40)
        self.assert_waits(caller, MENU_PROMPT)
        caller.type(b" ")
        caller.expect(MENU_PROMPT)

    def download_and_upload(self, caller):
        self.write("GAME2/PLAYER5.RST", EVERY_BYTE)
        caller.type(b"D\r")
        caller.answer(GAME_PROMPT, b"2\r")
        caller.expect(b"rz\r")
        rc, errors = caller.run_program(["rz", "-q", "-y"], self.path("caller"))
        self.assertEqual(rc, 0, errors)
        self.assertEqual(self.read("caller/PLAYER5.RST"), EVERY_BYTE)
        caller.expect(MENU_PROMPT)

        orders = EVERY_BYTE[::-1] + os.urandom(5000)
        self.write("caller/orders.trn", orders)
        caller.type(b"U\r")
        caller.answer(GAME_PROMPT, b"2\r")
        caller.expect(b"**\x18B01")  # the door's ZRINIT
        rc, errors = caller.run_program(["sz", "-q", "orders.trn"], self.path("caller"))
        self.assertEqual(rc, 0, errors)
        caller.answer(b" Press RETURN to Continue....", b"\r")
        caller.expect(MENU_PROMPT)
        self.assertEqual(self.read("GAME2/PLAYER5.TRN"), orders)

    def quit_without_stray_keys(self, caller):
        caller.resize(90, 30)
        caller.type(b"Q\r")
        self.assertEqual(caller.process.wait(timeout=10), 0)
        self.assertNotIn(b"not a valid command", caller.received)

    def test_door32_telnet_line_moves_every_byte_value_both_ways(self):
        caller = self.start_on_socket("door32")
        self.through_the_opening_screens(caller)
        self.download_and_upload(caller)
        self.quit_without_stray_keys(caller)
        # The door offered its options once each and asked for the window size.
        offers = [(WILL, ECHO), (WILL, SGA), (WILL, BINARY), (DO, BINARY), (DO, NAWS)]
        self.assertEqual([c for c in caller.commands if c in offers], offers)
        self.assertEqual(len(caller.commands), len(set(caller.commands)), caller.commands)

    def test_fd_line_finds_the_telnet_client_by_asking(self):
        """A client that negotiates as it connects, and one that waits until
        asked (as telnet programs do on ports other than 23): the door log
        says how each was found."""
        # A client that negotiates as it connects may be asked all the same
        # when its negotiation is still on the way.
        for negotiate, said in ((True, ""), (False, "answered)")):
            with self.subTest(negotiate=negotiate):
                if os.path.exists(self.path("kydoor.log")):
                    os.remove(self.path("kydoor.log"))
                caller = self.start_on_socket("fd", negotiate=negotiate)
                self.through_the_opening_screens(caller)
                self.download_and_upload(caller)
                self.quit_without_stray_keys(caller)
                with open(self.path("kydoor.log"), encoding="utf-8") as log:
                    self.assertIn(", telnet on (the caller's program %s" % said, log.readline())

    def test_client_that_does_not_send_binary(self):
        for enter in (b"\r\0", b"\r\n"):
            with self.subTest(enter=enter):
                caller = self.start_on_socket("door32", binary=False, enter=enter)
                self.through_the_opening_screens(caller)
                self.download_and_upload(caller)
                self.quit_without_stray_keys(caller)


    # --- the sysop's guide's recipes, run as written there ----------------------
    def guide_part(self, heading):
        """The text of the sysop's guide from the heading to the next one."""
        with open(os.path.join(SOURCE, "docs", "SYSOP.md")) as f:
            guide = f.read()
        return re.search(r"^#+ %s.*?(?=^##)" % re.escape(heading), guide, re.S | re.M).group(0)

    def in_scratch(self, text):
        """The guide's places put where this test keeps them."""
        return text.replace("/usr/local/bin/kydoor", KYDOOR).replace("/srv/kyran", self.dir).replace(
            "/srv/bbs", self.path("bbs"))

    def guide_script(self, heading, name, first_line=""):
        """The sh script of the guide's part under `heading` (the one whose
        text starts with `first_line`), written to `name` in the scratch
        board; its path."""
        blocks = re.findall(r"```sh\n(.*?)```", self.guide_part(heading), re.S)
        script = next(textwrap.dedent(b) for b in blocks if textwrap.dedent(b).startswith("#!/bin/sh\n" + first_line))
        return self.write(name, self.in_scratch(script), 0o755)

    def board_environment(self):
        """The environment a board starts the door in: the installed programs
        on the PATH, no line settings of the test's own."""
        env = {k: v for k, v in os.environ.items() if k not in ("KYDOOR_LINE", "KYDOOR_TELNET")}
        env["PATH"] = os.path.dirname(KYDOOR) + os.pathsep + env.get("PATH", "")
        env["KYDOOR_CHARSET"] = "cp437"
        return env

    def start_by_board(self, command, caller_type=Caller, caller_end=None, **popen):
        """Runs the board's door command; the caller on `caller_end`."""
        popen.setdefault("stdin", subprocess.DEVNULL)
        popen.setdefault("stdout", subprocess.PIPE)
        process = subprocess.Popen(command, cwd=self.dir, env=self.board_environment(), stderr=subprocess.DEVNULL,
                                   **popen)
        self.addCleanup(self.stop, process)
        caller = caller_type(self, caller_end.detach(), process)
        self.addCleanup(caller.hang_up)
        return caller

    def connect_when_listening(self, port):
        """The caller's connection to a service starting on the port."""
        end = time.monotonic() + DEADLINE
        while True:
            try:
                return socket.create_connection(("127.0.0.1", port))
            except ConnectionRefusedError:
                if time.monotonic() > end:
                    raise
                time.sleep(0.05)

    def free_port(self):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            return probe.getsockname()[1]

    def board_recipe_visit(self, caller):
        """A caller on a clean line: through the opening screens, a download
        and an upload of every byte value, and back to the board."""
        self.enter_menu(caller)
        self.download_and_upload(caller)
        self.quit(caller)

    def test_guide_recipe_0_door32_sys(self):
        command = re.search(r"^    (cd /srv/kyran && exec kydoor /3/srv/bbs/node1)$",
                            self.guide_part("Recipe 0:"), re.M).group(1)
        caller_end, door_end = socket.socketpair()
        self.write("bbs/node1/door32.sys", door32_sys(door_end.fileno()))
        caller = self.start_by_board(["sh", "-c", self.in_scratch(command)], TelnetCaller, caller_end,
                                     pass_fds=(door_end.fileno(),))
        door_end.close()
        self.through_the_opening_screens(caller)
        self.download_and_upload(caller)
        self.quit_without_stray_keys(caller)

    def test_guide_recipe_1_standard_streams(self):
        door_command = re.search(r"Door command: `(/srv/kyran/door.sh) %N`", self.guide_part("Recipe 1:")).group(1)
        script = self.guide_script("Telnet: `KYDOOR_TELNET`", "door.sh", "# /srv/kyran/door.sh NODE")
        self.assertEqual(self.in_scratch(door_command), script)
        self.write("bbs/node1/DOOR.SYS", door_sys("Ann Example"))
        caller_end, door_end = socket.socketpair()
        caller = self.start_by_board([script, "1"], Caller, caller_end, stdin=door_end, stdout=door_end)
        door_end.close()
        self.board_recipe_visit(caller)

    def test_guide_recipe_2_loopback_tcp_port(self):
        script = self.guide_script("Recipe 2:", "door.sh")
        self.write("bbs/node1/DOOR.SYS", door_sys("Ann Example"))
        with socket.create_server(("127.0.0.1", 0)) as board:
            # The script's ports are 5000 plus the node: node 1 is the board's port here.
            with open(script) as f:
                text = f.read()
            self.assertIn("$((5000 + $1))", text)
            self.write("door.sh", text.replace("5000", str(board.getsockname()[1] - 1)), 0o755)
            board.settimeout(DEADLINE)
            process = subprocess.Popen([script, "1"], cwd=self.dir, env=self.board_environment(),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            self.addCleanup(self.stop, process)
            caller = Caller(self, board.accept()[0].detach(), process)
        self.addCleanup(caller.hang_up)
        self.board_recipe_visit(caller)

    def test_guide_recipe_3_inherited_socket(self):
        script = self.guide_script("Recipe 3:", "door.sh")
        self.write("bbs/node1/DOOR.SYS", door_sys("Ann Example"))
        caller_end, door_end = socket.socketpair()
        caller = self.start_by_board([script, "1", str(door_end.fileno())], Caller, caller_end,
                                     pass_fds=(door_end.fileno(),))
        door_end.close()
        self.board_recipe_visit(caller)

    def telnet_service_visit(self, port):
        """A telnet caller of the guide's telnet service on the port."""
        # The script names the caller by address: Ann's empire holds that name.
        self.set_names(2, {**{m: "Player %d" % m for m in range(1, 10)}, 5: "Caller 127.0.0.1"})
        caller = TelnetCaller(self, self.connect_when_listening(port).detach(), None)
        self.addCleanup(caller.hang_up)
        self.through_the_opening_screens(caller)
        self.download_and_upload(caller)
        caller.type(b"Q\r")
        self.assert_closed(caller)

    def assert_closed(self, caller):
        """The door ends and the service closes the caller's connection."""
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end:
            if select.select([caller.fd], [], [], end - time.monotonic())[0]:
                try:
                    if not os.read(caller.fd, 65536):
                        return
                except OSError:  # a pseudo-terminal whose program has ended
                    return
        self.fail("the connection stayed open after the visit")

    def start_socat_recipe(self):
        """The guide's script and socat line, as written there, on a free
        port; the port."""
        self.guide_script("Recipe 4:", "telnet-door.sh", "# /srv/kyran/telnet-door.sh:")
        socat_line = re.search(r"^    (socat TCP-LISTEN:2323,\S+ EXEC:/srv/kyran/telnet-door.sh)$",
                               self.guide_part("Recipe 4:"), re.M).group(1)
        port = self.free_port()
        command = self.in_scratch(socat_line).replace("2323", "%d,bind=127.0.0.1" % port).split()
        socat = subprocess.Popen(command, env=self.board_environment(), stdin=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (socat.kill(), socat.wait()))
        return port

    @unittest.skipUnless(shutil.which("socat"), "socat is not installed")
    def test_guide_recipe_4_telnet_service_with_socat(self):
        self.telnet_service_visit(self.start_socat_recipe())

    @unittest.skipUnless(shutil.which("systemd-socket-activate"), "systemd is not installed")
    def test_guide_recipe_4_telnet_service_with_systemd(self):
        """The guide's socket and service units: a socket that accepts each
        connection (Accept=yes) and a service on it as its standard input and
        output is what systemd-socket-activate --accept --inetd does without
        systemd as the first process. Its ListenStream port is moved to a free
        one here, and User= is left to systemd. systemd gives such a service
        the caller's address in REMOTE_ADDR; systemd-socket-activate does not,
        so it is set here as systemd would."""
        part = self.guide_part("Recipe 4:")
        self.guide_script("Recipe 4:", "telnet-door.sh", "# /srv/kyran/telnet-door.sh:")
        units = re.findall(r"`/etc/systemd/system/(kyran-telnet@?\.\w+)`:\n\n```ini\n(.*?)```", part, re.S)
        settings = {}
        for name, text in units:
            for line in text.splitlines():
                if "=" in line:
                    key, value = line.split("=", 1)
                    settings[name, key] = value
        self.assertEqual(settings["kyran-telnet.socket", "Accept"], "yes")
        for stream in ("StandardInput", "StandardOutput"):
            self.assertEqual(settings["kyran-telnet@.service", stream], "socket")
        self.assertEqual(settings["kyran-telnet.socket", "ListenStream"], "2323")
        port = self.free_port()
        command = ["systemd-socket-activate", "--accept", "--inetd", "-l", "127.0.0.1:%d" % port,
                   "-E", "REMOTE_ADDR=127.0.0.1", "-E", "KYDOOR_CHARSET=cp437", "--",
                   *self.in_scratch(settings["kyran-telnet@.service", "ExecStart"]).split()]
        service = subprocess.Popen(command, env=self.board_environment(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (service.kill(), service.wait()))
        self.telnet_service_visit(port)

    def ztelnet_to(self, address):
        """ztelnet started in the caller's folder and connected to the server
        socket `address` accepts; its process id, terminal and the connection
        as the server took it."""
        client, terminal = spawn_ztelnet(address.getsockname(), self.path("caller"))
        address.settimeout(DEADLINE)
        try:
            return client, terminal, address.accept()[0]
        except OSError:
            end_ztelnet(client)
            raise

    @unittest.skipUnless(shutil.which("ztelnet") and shutil.which("telnet"), "ztelnet is not installed")
    def test_ztelnet_caller(self):
        """ztelnet, a telnet client with Zmodem, on a DOOR32.SYS telnet line
        and on a socket handed over by fd:N (on a port other than 23 it
        waits for the door to negotiate: the door's question finds it), and
        with KYDOOR_TELNET=on: its escape key leads to its own prompt, where
        rz and sz run on the connection."""
        for how, telnet in (("door32", None), ("fd", None), ("fd", "on")):
            with self.subTest(how):
                with socket.create_server(("127.0.0.1", 0)) as server:
                    client, terminal, door_end = self.ztelnet_to(server)
                caller = ZtelnetCaller(self, terminal, self.start_door(how, door_end, telnet), client)
                self.addCleanup(caller.hang_up)
                self.through_the_opening_screens(caller)
                self.download_and_upload(caller)
                self.quit_without_stray_keys(caller)
                caller.hang_up()

    @unittest.skipUnless(shutil.which("ztelnet") and shutil.which("telnet") and shutil.which("socat"),
                         "ztelnet or socat is not installed")
    def test_ztelnet_caller_of_the_telnet_service(self):
        """ztelnet calling the door run as its own telnet service by the
        guide's socat recipe."""
        port = self.start_socat_recipe()
        self.connect_when_listening(port).close()  # a caller who hangs up at once
        self.set_names(2, {**{m: "Player %d" % m for m in range(1, 10)}, 5: "Caller 127.0.0.1"})
        client, terminal = spawn_ztelnet(("127.0.0.1", port), self.path("caller"))
        caller = ZtelnetCaller(self, terminal, None, client)
        self.addCleanup(caller.hang_up)
        self.through_the_opening_screens(caller)
        self.download_and_upload(caller)
        caller.type(b"Q\r")
        self.assert_closed(caller)

    @unittest.skipUnless(HAVE_NPM, "npm is not installed")
    def test_browser_terminal_zmodem_libraries(self):
        """zmodem.js and zmodem2 download every byte value: behind a telnet
        client on a DOOR32.SYS telnet line, and straight on a raw socket
        (fd:N, a peer that sends no negotiation)."""
        self.write("GAME2/PLAYER5.RST", EVERY_BYTE)
        for telnet in (True, False):
            caller = self.start_on_socket("door32" if telnet else "fd", telnet_client=telnet)
            caller.answer(b"(Press a key to continue)", b" ")
            caller.answer(b"Press any key to continue.", b" ")
            caller.expect(MENU_PROMPT)
            for library in NPM_LIBRARIES:
                with self.subTest(telnet=telnet, library=library):
                    caller.type(b"D\r")
                    caller.answer(GAME_PROMPT, b"2\r")
                    caller.expect(b"rz\r")
                    if telnet:
                        status, errors = caller.run_program(npm_receiver(library), self.path("caller"))
                    else:
                        run = subprocess.run(npm_receiver(library), cwd=self.path("caller"), stdin=caller.fd,
                                             stdout=caller.fd, stderr=subprocess.PIPE, timeout=30)
                        status, errors = run.returncode, run.stderr
                    self.assertEqual(status, 0, errors)
                    self.assertEqual(self.read("caller/PLAYER5.RST"), EVERY_BYTE)
                    os.remove(self.path("caller/PLAYER5.RST"))
                    caller.expect(MENU_PROMPT)
            caller.type(b"Q\r")
            self.assertEqual(caller.process.wait(timeout=10), 0)

    def test_kyzm_over_telnet(self):
        """kyzm --telnet both ways against rz and sz behind a telnet client."""
        self.write("send/PLAYER1.RST", EVERY_BYTE)
        for command, peer in ((["send", self.path("send/PLAYER1.RST")], ["rz", "-q", "-y"]),
                              (["recv", self.path("received.trn")], ["sz", "-q", "PLAYER1.RST"])):
            with self.subTest(command[0]):
                caller_end, kyzm_end = socket.socketpair()
                kyzm = subprocess.Popen([program("kyzm"), "--telnet", *command], stdin=kyzm_end, stdout=kyzm_end,
                                        stderr=subprocess.PIPE)
                kyzm_end.close()
                caller = TelnetCaller(self, caller_end.detach(), None)
                status, errors = caller.run_program(peer, self.path("caller" if peer[0] == "rz" else "send"))
                self.assertEqual(status, 0, errors)
                self.assertEqual(kyzm.wait(timeout=10), 0, kyzm.stderr.read())
                kyzm.stderr.close()
                caller.hang_up()
        self.assertEqual(self.read("caller/PLAYER1.RST"), EVERY_BYTE)
        self.assertEqual(self.read("received.trn"), EVERY_BYTE)


if __name__ == "__main__":
    unittest.main()
