"""kymon against a node that is not waiting for a key: in a download whose
caller's program is stopped, in a wait for a registry file another program
holds, and ten kymons at once against such a busy node; a node started
while someone holds the monitor folder's lock; the node listed from its start (the
character-set question) and its idle time before the caller's first key; and when its output cannot be written; a door log
that cannot be opened."""
import fcntl
import os
import re
import shlex
import signal
import subprocess
import time
import unittest

from door_session import DEADLINE, MENU_PROMPT
from monitor_session import KYMON, MonitorSession

UPDATING = b" The games are being updated right now.  The door goes on when that is done..."


class MonitorWaitsTest(MonitorSession):
    @staticmethod
    def end_stopped(process):
        if process.poll() is None:
            process.kill()  # a stopped process ends on SIGKILL too
        process.wait(timeout=DEADLINE)

    def listing(self):
        run = subprocess.run([KYMON, "-C", self.dir], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=DEADLINE)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout.decode()

    def test_a_node_in_a_transfer_is_listed_and_watched_by_many_at_once(self):
        self.set_names(2, {5: "Ann Example"})
        result = os.urandom(8 << 20)
        self.write("GAME2/PLAYER5.RST", result)
        caller, door = self.start_on_socket()
        self.enter_menu(caller)
        home = self.ask_for_download(caller)
        rz = subprocess.Popen(["rz", "-q", "-y"], cwd=home, stdin=caller.fd, stdout=caller.fd,
                              stderr=subprocess.DEVNULL)
        self.addCleanup(self.end_stopped, rz)
        # Once data arrives, the caller's program stops taking it: the door waits on its line.
        arrived = os.path.join(home, "PLAYER5.RST")
        self.wait_for(lambda: os.path.exists(arrived) and os.path.getsize(arrived) > 0, "the download's start")
        rz.send_signal(signal.SIGSTOP)
        download = re.compile(r"download PLAYER5.RST [0-9]+ of 8388608")
        lines = self.listing().splitlines()
        self.assertEqual(len(lines), 2, lines)
        self.assertTrue(lines[1].startswith("1 ") and "Ann Example" in lines[1], lines)
        self.assertRegex(lines[1], download)

        # Ten at once, far more than the node's queue of connections holds.
        started = time.monotonic()
        runs = [subprocess.Popen([KYMON, "-C", self.dir], stdout=subprocess.PIPE) for _ in range(10)]
        outputs = [run.communicate(timeout=DEADLINE)[0].decode() for run in runs]
        self.assertLess(time.monotonic() - started, DEADLINE)
        for run, output in zip(runs, outputs):
            self.assertEqual(run.returncode, 0, output)
            self.assertRegex(output, download)
            self.assertNotIn("(no answer)", output)

        # A monitor attached now gets the transfer's window at once.
        self.tmux_start("%s 1" % shlex.quote(KYMON), width=80, height=25)
        rows = self.wait_screen("User Download")
        self.assertTrue(any("PLAYER5.RST" in row for row in rows), rows)
        rz.send_signal(signal.SIGCONT)
        self.assertEqual(rz.wait(timeout=60), 0)
        caller.expect(MENU_PROMPT)
        self.assertEqual(self.read("caller/PLAYER5.RST"), result)
        self.wait_screen("Command (?/help):")
        self.quit(caller)

    def test_a_node_waiting_for_the_registry_is_listed_and_watched(self):
        self.set_names(1, {1: "Night Player"})
        holder = open(self.path("PUSER1.DAT"), "rb+")
        self.addCleanup(holder.close)
        fcntl.flock(holder, fcntl.LOCK_EX)
        caller, door = self.start_on_socket()
        caller.answer(b"(Press a key to continue)", b" ")
        caller.expect(UPDATING)
        lines = self.listing().splitlines()
        self.assertEqual(len(lines), 2, lines)
        self.assertIn("Ann Example", lines[1])
        self.tmux_start("%s 1" % shlex.quote(KYMON), width=100, height=30)
        self.wait_screen("The games are being updated right now.")
        fcntl.flock(holder, fcntl.LOCK_UN)
        caller.answer(b"Press any key to continue.", b" ")
        caller.expect(MENU_PROMPT)
        self.wait_screen("Command (?/help):")
        self.quit(caller)

    def test_a_held_folder_lock_costs_a_starting_node_its_monitor_not_its_caller(self):
        os.mkdir(self.path(".kymon"), 0o700)
        holder = open(self.path(".kymon", ".lock"), "w")
        self.addCleanup(holder.close)
        fcntl.flock(holder, fcntl.LOCK_EX)
        started = time.monotonic()
        caller, door = self.start_on_socket(output=True)
        self.enter_menu(caller)
        self.assertLess(time.monotonic() - started, DEADLINE)
        self.assertEqual(self.listing(), "No door node is running here.\n")
        self.quit(caller)
        output = caller.door_output().decode()
        self.assertIn("No sysop's monitor: .kymon/.lock is held by another process for more than 2 seconds",
                      output)
        log = self.read("kydoor.log").decode()
        self.assertIn("node 1: No sysop's monitor: .kymon/.lock is held by another process", log)

    def test_a_door_log_that_cannot_be_opened_is_told_once(self):
        os.mkdir(self.path("kydoor.log"))
        caller, door = self.start_on_socket(output=True)
        self.enter_menu(caller)
        self.quit(caller)
        self.assertEqual(caller.door_output().decode().count("No door log: kydoor.log: Is a directory"), 1)

    def test_a_node_answers_from_its_start_and_counts_idle_from_the_visit(self):
        caller, door = self.start_on_socket(ask_charset=True)
        # The node asks the caller's terminal for its character set; this
        # caller never answers, and the node is listed while it waits.
        caller.expect(b"\x1b[6n\xc3\xa7\x1b[6n")
        lines = self.listing().splitlines()
        self.assertEqual(len(lines), 2, lines)
        self.assertIn("Ann Example", lines[1])
        caller.expect(b"(Press a key to continue)")
        line = self.listing().splitlines()[1]
        idle = re.search(r" (\d+):(\d\d) ", line[line.index("Ann Example"):])
        self.assertIsNotNone(idle, line)
        self.assertLess(int(idle.group(1)) * 60 + int(idle.group(2)), DEADLINE, line)
        caller.type(b" ")
        caller.answer(b"Press any key to continue.", b" ")
        caller.expect(MENU_PROMPT)
        self.quit(caller)

    def test_an_output_that_cannot_be_written_is_an_error(self):
        self.write("kydoor.log", "2026-12-18 01:00:00 node 1: start\n")
        caller, door = self.start_on_socket()
        self.enter_menu(caller)
        for command in ([KYMON, "-C", self.dir, "--log"], [KYMON, "-C", self.dir]):
            with open("/dev/full", "wb") as full:
                run = subprocess.run(command, stdout=full, stderr=subprocess.PIPE, timeout=DEADLINE)
            self.assertEqual(run.returncode, 1, command)
            self.assertIn("cannot be written: No space left on device", run.stderr.decode(), command)
        self.quit(caller)


if __name__ == "__main__":
    unittest.main()
