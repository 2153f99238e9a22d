"""kymon, the sysop's monitor, against kydoor nodes whose caller is on a
socket line: the list, watching a node in tmux with its status line, chat
both ways, the kick, the sysop's window changing size while the node is
idle, a monitor killed or stalled mid-session, a peer of another user, and
a dead node's socket."""
import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import unittest

from door_session import DEADLINE, MENU_PROMPT
from kytest import wait_for_rows
from monitor_session import ATTACH, KYMON, MonitorSession

# A user of no group of the board's, made up for the test.
STRANGER = ["setpriv", "--reuid=54321", "--regid=54321", "--clear-groups"]


class MonitorTest(MonitorSession):
    def test_the_sysop_lists_watches_chats_and_kicks(self):
        caller, door = self.start_on_socket("Ann Example")
        self.enter_menu(caller)
        listing = subprocess.run([KYMON, "-C", self.dir], stdout=subprocess.PIPE, timeout=DEADLINE, check=True)
        lines = listing.stdout.decode().splitlines()
        self.assertEqual(len(lines), 2, lines)
        self.assertTrue(lines[1].startswith("1 "), lines)
        self.assertIn("Ann Example", lines[1])
        self.assertIn("menu", lines[1])

        # A terminal larger than the door's screen shows it centred.
        self.tmux_start("%s 1" % shlex.quote(KYMON), width=100, height=30)
        rows = self.wait_screen("Command (?/help):")
        status = [row for row in rows if "F10=Chat F8=EXIT DOOR" in row]
        self.assertEqual(len(status), 1, rows)
        self.assertIn("Ann Example", rows[rows.index(status[0]) - 1] + status[0])
        self.assertTrue(status[0].startswith(" " * 10), status[0])

        self.keys("F10")
        caller.expect("The SysOp wants to chat with you!")
        self.keys("-l", "hello from the sysop")
        caller.expect("hello from the sysop")
        caller.type("hi sysop")
        self.wait_screen("hi sysop")
        self.keys("F10")
        caller.expect("Hit the ENTER key once to continue")
        caller.type("\r")
        caller.expect(MENU_PROMPT)

        self.keys("F8")
        caller.expect("'Sorry, but I'm kicking you of this door.'")
        self.assertEqual(door.wait(timeout=DEADLINE), 0)
        self.assertFalse(os.path.exists(self.socket_path()))
        self.wait_screen("kymon: node 1 has ended.")
        log = subprocess.run([KYMON, "-C", self.dir, "--log"], stdout=subprocess.PIPE, timeout=DEADLINE,
                             check=True).stdout.decode("utf-8")
        events = [line.split(": ", 1)[1] for line in log.splitlines()]
        self.assertEqual(events, ['start: caller "Ann Example" on fd:3, telnet off (no answer)', "chat started",
                                  "chat ended", "end: kicked by the sysop"])
        self.assertTrue(all(" node 1: " in line for line in log.splitlines()))

    def test_a_monitor_killed_or_stalled_leaves_the_caller_untouched(self):
        self.set_names(2, {5: "Ann Example"})
        self.result = os.urandom(1 << 20)
        self.write("GAME2/PLAYER5.RST", self.result)
        caller, door = self.start_on_socket()
        self.enter_menu(caller)
        # One monitor attaches and never reads again.
        stalled = socket.socket(socket.AF_UNIX)
        stalled.connect(self.socket_path())
        stalled.sendall(ATTACH)
        self.addCleanup(stalled.close)
        # Another is killed mid-session.
        self.tmux_start("exec %s 1" % shlex.quote(KYMON), width=80, height=25)
        self.wait_screen("Command (?/help):")
        pid = int(self.tmux("list-panes", "-t", "mon", "-F", "#{pane_pid}").strip())
        os.kill(pid, signal.SIGKILL)
        # The caller lists the games page after page while the stalled monitor's share piles up.
        for _ in range(30):
            caller.type("L\r")
            caller.answer("List Command (?/help): ", "Q\r")
            caller.expect(MENU_PROMPT)
        # A download goes through whole while the monitor still does not read.
        home = self.ask_for_download(caller)
        rz = subprocess.run(["rz", "-q", "-y"], cwd=home, stdin=caller.fd, stdout=caller.fd,
                            stderr=subprocess.DEVNULL, timeout=60)
        caller.expect(MENU_PROMPT)
        self.assertEqual(rz.returncode, 0)
        self.assertEqual(self.read("caller/PLAYER5.RST"), self.result)
        self.assertIsNone(door.poll())
        self.quit(caller)
        self.assertFalse(os.path.exists(self.socket_path()))
        log = self.read("kydoor.log").decode("utf-8").splitlines()
        self.assertRegex(log[-2], r"node 1: download GAME2/PLAYER5.RST, 1048576 bytes: complete$")
        self.assertRegex(log[-1], r"node 1: end: the caller quit$")
        # What the stalled monitor gets is frames, bounded, then the end.
        stalled.settimeout(DEADLINE)
        received = b""
        while True:
            data = stalled.recv(65536)
            if not data:
                break
            received += data
        self.assertEqual(received[:1], b"H")
        self.assertLess(len(received), 256 * 1024)

    def test_a_changed_window_shows_an_idle_node_placed_anew_at_once(self):
        caller, door = self.start_on_socket()
        self.enter_menu(caller)
        self.tmux_start("%s 1" % shlex.quote(KYMON), width=100, height=30)
        self.wait_screen("Command (?/help):")
        # The node sends nothing while it waits at the menu: only the
        # monitor's own look at the change can place the screen anew.
        for width, height in ((90, 28), (100, 30), (84, 26)):
            self.tmux("resize-window", "-t", "mon", "-x", str(width), "-y", str(height))
            status = re.compile(r"^ {%d}1 +Ann Example +F10=Chat" % ((width - 80) // 2))
            wait_for_rows(self, self.screen, lambda rows: any(status.match(row) for row in rows), DEADLINE,
                          "the monitor", "the status line centred in %d columns" % width)
        self.assertIsNone(door.poll())
        self.quit(caller)
        self.wait_screen("kymon: node 1 has ended.")

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "needs root to run a peer as another user")
    def test_another_user_is_refused_and_told_whom_to_ask(self):
        caller, door = self.start_on_socket()
        self.enter_menu(caller)
        os.chmod(self.dir, 0o755)
        # The folder is the door's user's alone: a stranger cannot even look in.
        for command in ([KYMON, "-C", self.dir], [KYMON, "-C", self.dir, "1"]):
            run = subprocess.run(STRANGER + command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=DEADLINE)
            self.assertEqual(run.returncode, 3, command)
            self.assertEqual(run.stdout, b"", command)
            self.assertEqual(run.stderr.decode(),
                             "kymon: the nodes in %s/.kymon are not yours to watch: ask the sysop to add you to the "
                             "group root and to make %s set-group-ID (chmod g+s), so that the group may watch them.\n"
                             % (self.dir, self.dir), command)
        # Even with every folder open to all, the node asks the kernel who is calling.
        os.chmod(self.path(".kymon"), 0o777)
        os.chmod(self.socket_path(), 0o777)
        listing = subprocess.run(STRANGER + [KYMON, "-C", self.dir], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 timeout=DEADLINE)
        self.assertEqual(listing.returncode, 3)
        self.assertIn("(not yours to watch)", listing.stdout.decode())
        self.assertNotIn("Ann Example", listing.stdout.decode())
        self.assertIn("are not yours to watch: ask the sysop", listing.stderr.decode())
        attach = subprocess.run(STRANGER + [KYMON, "-C", self.dir, "1"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=DEADLINE)
        self.assertEqual(attach.returncode, 3, attach.stderr)
        self.assertIn("are not yours to watch: ask the sysop", attach.stderr.decode())
        self.assertIsNone(door.poll())
        self.quit(caller)

    def test_a_dead_nodes_socket_is_replaced(self):
        os.makedirs(self.path(".kymon"), mode=0o700)
        dead = socket.socket(socket.AF_UNIX)
        dead.bind(self.socket_path())
        dead.close()
        listing = subprocess.run([KYMON, "-C", self.dir], stdout=subprocess.PIPE, timeout=DEADLINE, check=True)
        self.assertEqual(listing.stdout.decode(), "No door node is running here.\n")
        caller, door = self.start_on_socket("Dan Successor")
        self.enter_menu(caller)
        listing = subprocess.run([KYMON, "-C", self.dir], stdout=subprocess.PIPE, timeout=DEADLINE, check=True)
        self.assertIn("Dan Successor", listing.stdout.decode())
        self.assertTrue(listing.stdout.decode().splitlines()[1].startswith("1 "))
        # A second live node of the same number is served under its process id.
        second, second_door = self.start_on_socket("Eve Second")
        self.enter_menu(second)
        names = sorted(os.listdir(self.path(".kymon")))
        self.assertIn("1.sock", names)
        self.assertIn("p%d.sock" % second_door.pid, names)
        self.quit(second)
        self.quit(caller)
        self.assertEqual([n for n in os.listdir(self.path(".kymon")) if n.endswith(".sock")], [])


if __name__ == "__main__":
    unittest.main()
