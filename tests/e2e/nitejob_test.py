"""NITEJOB end to end: the real program in a scratch board with stand-in
cplayer.exe and host.exe scripts that record the arguments they get."""
import os
import subprocess
import time
import unittest

from kytest import program, text_field
from nitejob_board import NitejobBoard

CREATED = b"\x1b[34m\xfe $CYAN$User file being created............"
BANNER = [
    b" ",
    b"   KYRAN STARS NITEJOB FILE ------------",
    b" ",
    b"Make sure this program is ran nightly in your event/maintenance file.",
    b"Also make sure that the current path is where your PUSER files are. ",
    b"Plus that you have the subdirs GAME1, GAME2, GAME3, GAME4, GAME5 made",
    b"With game files in each from the master.exe program set to 11 players.",
    b"Searching for PUSER.DAT & BUSER.DAT FILES... ",
]
WARNING = [
    b"Invalid first PARAMETER.  Assuming game player count of 9.",
    b"Remember : NITEJOB X Y",
    b"Where X is a number from 1 to 11 of how many players are needed before the",
    b"game starts running.  Keep this file (NITEJOB.EXE) in your event so it runs",
    b"every night.  Parameter Y is inactivity counter, check history.doc for more",
    b"info.",
]
# Appends one line per start: how it was called, then each argument.
STAND_IN = '#!/bin/sh\n{ printf "%s" "$0"; for a in "$@"; do printf "|%s" "$a"; done; echo; } >> calls.log\n'


class NitejobTest(NitejobBoard):
    def setUp(self):
        super().setUp()
        self.write("cplayer.exe", STAND_IN, 0o755)
        self.write("host.exe", STAND_IN, 0o755)

    # --- running it ------------------------------------------------------
    def nitejob(self, *args, code=0):
        if os.path.exists(self.path("calls.log")):
            os.remove(self.path("calls.log"))
        run = subprocess.run([program("nitejob"), *args], cwd=self.dir, capture_output=True, timeout=20)
        self.assertEqual(run.returncode, code, run.stdout + run.stderr)
        return run.stdout.split(b"\n")[:-1]

    def calls(self):
        if not os.path.exists(self.path("calls.log")):
            return []
        with open(self.path("calls.log")) as f:
            return [line.split("|") for line in f.read().splitlines()]

    def game_lines(self, out, game):
        """The console lines of one game, from its first line to the next game's."""
        start = next(i for i, line in enumerate(out) if line.startswith(b"GAME%d " % game))
        end = next((i for i in range(start + 1, len(out)) if out[i].startswith(b"GAME%d " % (game + 1))), len(out))
        return out[start:end]

    # --- the cases -------------------------------------------------------
    def test_fresh_directory_gets_ten_default_files(self):
        out = self.nitejob()
        expected = list(BANNER)
        for n in range(1, 6):
            expected += [CREATED, b" ", b"GAME%d does not have enough players yet...There are " % n,
                         b"0 players, but you need at least 9 to play."]
        self.assertEqual(out, expected)
        default_names = text_field("NO PLAYER YET") * 11
        default_options = (b"\0\0\0" + text_field("NO ALIAS YET")) * 11
        for n in range(1, 6):
            self.assertEqual(self.read("PUSER%d.DAT" % n), default_names)
            self.assertEqual(self.read("BUSER%d.DAT" % n), default_options)
        self.assertEqual(self.calls(), [])
        self.assertEqual(sorted(f for f in os.listdir(self.dir) if f.endswith(".DAT")),
                         sorted(["PUSER%d.DAT" % n for n in range(1, 6)] + ["BUSER%d.DAT" % n for n in range(1, 6)]))
        # A second night creates nothing and announces nothing.
        self.assertNotIn(CREATED, self.nitejob())

    def test_threshold(self):
        self.players(1, range(1, 10))  # 9 players: runs at the default
        self.players(2, range(1, 9))   # 8 players: does not
        self.set_names(3, {1: "COMPUTER OPERATED", 2: "NOT IN USE", 3: "A", 4: "B", 5: "C",
                           6: "D", 7: "E", 8: "F", 9: "G", 10: "H"})  # 9 players, one of them the computer
        out = self.nitejob()
        self.assertEqual(self.game_lines(out, 1), [
            b"GAME1 has more than 9 players so host will run...",
            b"There BETTER be a GAME1 subdirectory with the game files present.", b" "])
        self.assertEqual(self.game_lines(out, 2), [
            b"GAME2 does not have enough players yet...There are ",
            b"8 players, but you need at least 9 to play."])
        self.assertEqual(self.game_lines(out, 3)[0], b"GAME3 has more than 9 players so host will run...")
        self.assertEqual([c[1] for c in self.calls()], ["GAME1", "GAME1", "GAME3", "GAME3"])
        self.assertEqual(self.missed(2), [0] * 11)  # a game that does not run is left alone

        out = self.nitejob("8")
        self.assertEqual(self.game_lines(out, 2)[0], b"GAME2 has more than 8 players so host will run...")

    def test_arguments(self):
        cases = [  # args, warning, X, Y
            ([], False, 9, 5),
            (["0", "3"], True, 9, 3),
            (["abc"], True, 9, 5),
            (["15"], False, 11, 5),
            (["4x"], False, 4, 5),
            (["10", "x"], False, 10, 0),
            (["3", "2", "extra"], False, 3, 2),
        ]
        for args, warning, x, y in cases:
            with self.subTest(args=args):
                # Game 1 always runs; empire 1 is one miss short of the limit, empire 2 at it.
                self.set_names(1, ["Player %d" % m for m in range(1, 12)])
                self.set_options(1, {1: (0, max(y - 1, 0)), 2: (0, y)})
                self.players(2, range(1, 3))
                out = self.nitejob(*args)
                self.assertEqual(out[:6] == WARNING, warning)
                self.assertEqual(out[6 if warning else 0:][:8], BANNER)
                self.assertEqual(self.game_lines(out, 2)[1], b"2 players, but you need at least %d to play." % x)
                names = self.names(1)
                self.assertEqual(names[1], "COMPUTER OPERATED")
                if y > 0:
                    self.assertEqual(names[0], "Player 1")
                    self.assertEqual(self.missed(1)[0], y)

    def test_exact_tails(self):
        self.players(1, range(1, 10))
        self.turn(1, *range(1, 10))
        self.set_names(2, {1: "A", 2: "B", 3: "COMPUTER OPERATED", 4: "D", 5: "E", 6: "F", 7: "G", 8: "H", 9: "I"})
        self.set_options(2, {4: (1, 0), 5: (1, 0), 6: (2, 0)})
        self.turn(2, 1, 2, 5, 7, 8, 9)  # 4 and 6 play by computer; 5 sent a turn
        self.players(3, range(1, 12))
        self.turn(3, *range(1, 12))
        self.nitejob()
        self.assertEqual(self.calls(), [
            ["./cplayer.exe", "GAME1", "/ab"], ["./host.exe", "GAME1"],
            ["./cplayer.exe", "GAME2", "/346ab"], ["./host.exe", "GAME2"],
            ["./cplayer.exe", "GAME3", "/"], ["./host.exe", "GAME3"],
        ])

    def test_missed_turns_take_over_and_reset(self):
        self.players(1, range(1, 10))
        self.turn(1, *range(3, 10))
        counts = []
        for night in range(1, 8):
            if night == 3:
                self.turn(1, 2)
            if night == 4:
                os.remove(self.path("GAME1/PLAYER2.TRN"))
            self.nitejob()
            counts.append(self.missed(1)[:2] + self.missed(1)[9:])
            if night == 5:
                self.assertEqual(self.names(1)[0], "Player 1")
            if night == 6:  # the sixth miss in a row with Y = 5; free empires too
                self.assertEqual(self.names(1)[0], "COMPUTER OPERATED")
                self.assertEqual(self.names(1)[9:], ["COMPUTER OPERATED"] * 2)
                self.assertEqual(self.calls()[0], ["./cplayer.exe", "GAME1", "/ab"])
        self.assertEqual(counts, [[1, 1, 1, 1], [2, 2, 2, 2], [3, 0, 3, 3], [4, 1, 4, 4], [5, 2, 5, 5],
                                  [0, 3, 0, 0], [0, 4, 0, 0]])
        # Played by the computer from the night after the take-over.
        names = self.names(1)
        self.assertEqual(names[0], "COMPUTER OPERATED")
        self.assertEqual(names[1], "Player 2")
        self.assertEqual(self.calls()[0], ["./cplayer.exe", "GAME1", "/1ab"])

    def test_missed_turns_stop_at_255(self):
        self.players(1, range(1, 12), entries={1: (0, 254)})
        self.nitejob("9", "300")
        self.nitejob("9", "300")
        self.assertEqual(self.missed(1)[0], 255)
        self.assertEqual(self.names(1)[0], "Player 1")

    def test_limit_beyond_16_bits_takes_nobody_over(self):
        self.players(1, range(1, 12))
        self.turn(1, 1)
        self.nitejob("9", "40000")
        self.assertEqual(self.names(1), ["Player %d" % m for m in range(1, 12)])

    def test_truncated_registry_file_stops_the_night(self):
        self.players(1, range(1, 12))
        self.players(2, range(1, 12))
        self.write("PUSER2.DAT", self.read("PUSER2.DAT")[:300])
        before = {f: self.read(f) for f in ("PUSER2.DAT", "BUSER2.DAT")}
        out = self.nitejob(code=100)
        self.assertEqual(out[-1], b"Runtime error 100 at ReadPlayerNames, PUSER2.DAT.")
        self.assertEqual({f: self.read(f) for f in before}, before)
        self.assertEqual(self.missed(1), [1] * 11)  # the game before it was done
        self.assertFalse(os.path.exists(self.path("PUSER3.DAT")))
        self.assertEqual([c[1] for c in self.calls()], ["GAME1", "GAME1"])

    def test_failing_programs_are_named_and_the_night_goes_on(self):
        os.remove(self.path("cplayer.exe"))
        self.write("host.exe", STAND_IN + "exit 3\n", 0o755)
        self.players(1, range(1, 12))
        self.players(2, range(1, 12))
        out = self.nitejob()
        for game in (1, 2):
            self.assertEqual(self.game_lines(out, game)[3:5], [
                b"GAME%d: cplayer.exe is missing; the night goes on." % game,
                b"GAME%d: host.exe ended with exit status 3; the night goes on." % game,
            ])
            self.assertEqual(self.missed(game), [1] * 11)

    def test_a_second_run_at_the_same_time_changes_nothing(self):
        # host.exe keeps the first night going until the test removes its flag file.
        self.write("host.exe", STAND_IN + "touch host.running\nwhile [ -e hold.flag ]; do sleep 0.05; done\n", 0o755)
        self.write("hold.flag", "")
        self.players(1, range(1, 12))
        first = subprocess.Popen([program("nitejob")], cwd=self.dir, stdout=subprocess.DEVNULL)
        self.addCleanup(first.wait, timeout=20)
        self.addCleanup(lambda: os.path.exists(self.path("hold.flag")) and os.remove(self.path("hold.flag")))
        end = time.monotonic() + 10
        while not os.path.exists(self.path("host.running")):
            self.assertLess(time.monotonic(), end, "host.exe never started")
            time.sleep(0.02)

        def board():
            return {os.path.join(top, name): self.read(os.path.join(top, name))
                    for top, _, names in os.walk(self.dir) for name in names}
        before = board()
        second = subprocess.run([program("nitejob")], cwd=self.dir, capture_output=True, timeout=20)
        self.assertEqual(second.returncode, 1)
        self.assertEqual(second.stdout, b"NITEJOB is already running in this directory: this run stops and changes nothing.\n")
        self.assertEqual(board(), before)

        os.remove(self.path("hold.flag"))
        self.assertEqual(first.wait(timeout=20), 0)
        self.assertEqual([c[0] for c in self.calls()], ["./cplayer.exe", "./host.exe"])
        self.assertEqual(self.missed(1), [1] * 11)  # the night counted once
        self.nitejob()  # and the next night runs

if __name__ == "__main__":
    unittest.main()
