"""A door node starting while NITEJOB holds a game: the real nitejob runs a
stand-in host.exe that takes as long as the test wants, and the door's
welcome scan waits for the game's files. The caller is told why after a few
seconds; the door goes on when the night is done, and a SIGTERM or a hang-up
ends the wait at once."""
import os
import signal
import subprocess
import unittest

from door_session import MENU_PROMPT, DoorTestCase
from kytest import program, wait_until

NITEJOB = program("nitejob")
UPDATING = b" The games are being updated right now.  The door goes on when that is done..."
# host.exe keeps the night going until the test removes its flag file.
SLOW_HOST = '#!/bin/sh\ntouch host.running\nwhile [ -e hold.flag ]; do sleep 0.05; done\n'
DEADLINE = 10.0


class DoorLockWaitTest(DoorTestCase):
    def setUp(self):
        super().setUp()
        self.set_names(1, {1: "Night Player"})
        self.write("cplayer.exe", "#!/bin/sh\n", 0o755)
        self.write("host.exe", SLOW_HOST, 0o755)
        self.write("hold.flag", "")
        self.night = subprocess.Popen([NITEJOB, "1"], cwd=self.dir, stdout=subprocess.DEVNULL)
        self.addCleanup(self.end_night)
        wait_until(self, lambda: os.path.exists(self.path("host.running")), DEADLINE, "host.exe never started")

    def end_night(self):
        if os.path.exists(self.path("hold.flag")):
            os.unlink(self.path("hold.flag"))
        self.assertEqual(self.night.wait(timeout=DEADLINE), 0)

    def waiting_caller(self):
        caller = self.start("Ann Example")
        caller.answer(b"(Press a key to continue)", b" ")
        caller.expect(b"Searching for player index file")
        caller.expect(UPDATING)
        return caller

    def test_the_door_goes_on_when_the_night_is_done(self):
        caller = self.waiting_caller()
        self.end_night()
        caller.answer(b"Press any key to continue.", b" ")
        caller.expect(MENU_PROMPT)
        self.quit(caller)

    def test_sigterm_or_hang_up_ends_the_wait(self):
        for end in ("SIGTERM", "hang-up"):
            caller = self.waiting_caller()
            if end == "SIGTERM":
                caller.process.send_signal(signal.SIGTERM)
            else:
                caller.hang_up()
            # Without a watch on the caller the door would wait for the night.
            self.assertEqual(caller.process.wait(timeout=DEADLINE), 0, end)
            self.assertIn(b"Carrier lost.", caller.door_output(), end)
            self.assertIsNone(self.night.poll())  # the night still holds its game


if __name__ == "__main__":
    unittest.main()
