#!/usr/bin/env python3
"""Many door nodes on one board under load, with NITEJOB running nights in
between: NODES (64) nodes call in over and over for SECONDS (180) seconds.
Each call enters the menu and does a few random commands (join, alias,
computer play, list, upload a turn file with sz); about a third of the calls
hang up at a random moment instead of quitting. NITEJOB runs a night every
few seconds with a stand-in host.exe that takes HOST_SECONDS (3) seconds, so
doors keep meeting the game locks it holds.

Reports the calls run and how each ended (Q, a hang-up, or otherwise: then
what the caller was waiting for), what each command did (J joined, found the
empire taken, the game full or the caller in it already ...), the registry
changes confirmed to callers and how many of them are on disk afterwards
(they must be equal), the time from a J's empire number to its answer
(median, 99th percentile, longest) beside the same figure for one node alone
on a quiet board measured first, and the longest a caller waited for a
registry answer (the welcome scan, J, N, A).
Usage: bench/door_load_bench.py   (KY_BIN: the programs, default build/bin)
"""
import os
import random
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.path.abspath(os.environ.get("KY_BIN", os.path.join(HERE, "..", "build", "bin")))
KYDOOR, NITEJOB = os.path.join(BIN, "kydoor"), os.path.join(BIN, "nitejob")
NODES = int(os.environ.get("NODES", 64))
SECONDS = float(os.environ.get("SECONDS", 180))
HOST_SECONDS = float(os.environ.get("HOST_SECONDS", 3))
ALONE_JOINS = 20
ANSWER_DEADLINE = 120.0  # a door may wait for a whole night of NITEJOB

MENU = b"min. left) Command (?/help): \x1b[37m"
JOIN_PROMPT = b"min. left) Join Command : "
KEY_PAUSE = b"Please Press any key to Continue... "
GAME_PICK = b"(1 to 5) - "
UPDATING = b"The games are being updated right now."
FREE = "NO PLAYER YET"


class HungUp(Exception):
    """The call ended: the caller hung up, or the door ended the visit (or
    never sent what the caller was waiting for)."""

    def __init__(self, waiting_for=None):
        super().__init__(waiting_for)
        self.waiting_for = waiting_for


def door_sys(name):
    lines = {1: "COM1:", 10: name, 19: "60", 21: "24"}
    return "".join(lines.get(k, "FILLER") + "\r\n" for k in range(1, 53))


def text_of(field):
    return field[1:1 + min(field[0], len(field) - 1)].decode("cp437")


class Call:
    """One call on a pseudo-terminal; the line is dropped right after the
    caller's `hang_up_after`-th send of keys after the first (None: never)."""

    def __init__(self, board, node, name, hang_up_after=None):
        self.board = board
        directory = os.path.join(board, "node%d" % node)
        os.makedirs(directory, exist_ok=True)
        with open(os.path.join(directory, "DOOR.SYS"), "w") as f:
            f.write(door_sys(name))
        master, slave = os.openpty()
        env = dict(os.environ, KYDOOR_COM1=os.ttyname(slave))
        env.pop("KYDOOR_LINE", None)
        self.process = subprocess.Popen([KYDOOR, "/D" + directory], cwd=board, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(slave)
        self.fd = master
        self.received = b""
        self.mark = 0
        self.hang_up_after = hang_up_after
        self.told_updating = False
        self.dropped = False

    def type(self, keys):
        try:
            os.write(self.fd, keys)
        except OSError:
            raise HungUp("the line to take keys")
        if self.hang_up_after is not None:
            self.hang_up_after -= 1
            if self.hang_up_after < 0:  # right after the keys, before any answer
                self.dropped = True
                self.hang_up()
                raise HungUp()

    def expect(self, *texts, deadline=30.0):
        """Waits for the first of `texts`; returns (its index, what came before)."""
        end = time.monotonic() + deadline
        while True:
            found = [(at, i) for i, t in enumerate(texts) if (at := self.received.find(t, self.mark)) >= 0]
            if found:
                at, i = min(found)
                before = self.received[self.mark:at]
                self.mark = at + len(texts[i])
                if UPDATING in before:
                    self.told_updating = True
                return i, before
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise HungUp(texts[0])
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                data = b""
            if not data:
                # Before the door opens its side the line reads as hung up.
                if self.process.poll() is not None:
                    raise HungUp(texts[0])
                time.sleep(0.05)
            self.received += data

    def hang_up(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def end(self):
        self.hang_up()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise


class Ledger:
    """What callers were told and what they sent without seeing the answer."""

    def __init__(self):
        self.lock = threading.Lock()
        self.confirmed = []   # (kind, game, empire, value)
        self.in_flight = []   # sent, answer never seen
        self.join_seconds = []
        self.longest_answer = 0.0
        self.calls = 0
        self.hang_ups = 0
        self.cut_short = 0
        self.told_updating = 0
        self.uploads = 0
        self.stuck = 0
        self.call_ends = Counter()    # how each call ended
        self.commands = Counter()     # what each command did

    def count(self, counter, outcome):
        with self.lock:
            getattr(self, counter)[outcome] += 1

    def add(self, what, **figures):
        with self.lock:
            for name, value in figures.items():
                setattr(self, name, getattr(self, name) + value)
            if what:
                self.confirmed.append(what)


class Caller:
    """One node's caller, who keeps what the door told them between calls."""

    def __init__(self, board, node, ledger, rng):
        self.board, self.node, self.ledger, self.rng = board, node, ledger, rng
        self.name = "Load Caller %02d" % node
        self.empires = {}  # game -> empire, as the door confirmed
        self.sequence = 0

    def answered(self, call, started, *texts):
        """Waits for the answer to a registry command; times it."""
        index, before = call.expect(*texts, deadline=ANSWER_DEADLINE)
        waited = time.monotonic() - started
        with self.ledger.lock:
            self.ledger.longest_answer = max(self.ledger.longest_answer, waited)
        return index, before, waited

    def change(self, call, what, keys, *texts):
        """Sends the keys that make a change; returns the answer's index."""
        self.pending = what
        call.type(keys)
        index, _, waited = self.answered(call, time.monotonic(), *texts)
        self.pending = None
        return index, waited

    def one_call(self, hang_up_after=None):
        self.pending = None
        call = Call(self.board, self.node, self.name, hang_up_after)
        try:
            call.expect(b"(Press a key to continue)")
            started = time.monotonic()
            call.type(b" ")
            self.answered(call, started, b"Press any key to continue.")
            call.type(b" ")
            call.expect(MENU)
            for _ in range(self.rng.randint(1, 6)):
                command = self.rng.choice([self.join, self.join, self.alias, self.computer_play, self.listing,
                                           self.upload])
                self.ledger.count("commands", command(call))
            call.type(b"Q\r")
            call.process.wait(timeout=30)
            self.ledger.count("call_ends", "quit with Q")
        except HungUp as end:
            self.ledger.add(None, hang_ups=int(call.dropped), cut_short=int(not call.dropped))
            self.ledger.count("call_ends", "hung up by the caller" if call.dropped else
                              "ended otherwise, waiting for %r" % end.waiting_for)
            if self.pending:
                with self.ledger.lock:
                    self.ledger.in_flight.append(self.pending)
        finally:
            self.ledger.add(None, calls=1, told_updating=int(call.told_updating))
            try:
                call.end()
            except subprocess.TimeoutExpired:
                self.ledger.add(None, stuck=1)

    def join(self, call):
        game = self.rng.randint(1, 5)
        call.type(b"J\r")
        call.expect(b"  - ")
        call.type(b"%d\r" % game)
        index, before = call.expect(KEY_PAUSE, MENU)
        if index == 1:
            return "J: already a player there" if b"already a player" in before else "J: refused"
        call.type(b" ")  # the game's help, two pages
        call.expect(KEY_PAUSE)
        call.type(b" ")
        index, before = call.expect(JOIN_PROMPT, MENU)
        if index == 1:  # the door tells a full game after the help and goes back to the menu
            return "J: game full" if b"that game is full" in before else "J: refused after the help"
        empire = self.rng.randint(1, 11)
        index, waited = self.change(call, ("join", game, empire, self.name), b"%d\r" % empire,
                                    b" Ok you are now ", b"someone is already playing that empire.")
        with self.ledger.lock:
            self.ledger.join_seconds.append(waited)
        if index == 0:
            self.empires[game] = empire
            self.ledger.add(("join", game, empire, self.name))
            call.expect(MENU)
            return "J: joined"
        call.expect(JOIN_PROMPT)
        call.type(b"q\r")
        call.expect(MENU)
        return "J: empire taken, quit"

    def my_game(self):
        if not self.empires:
            return None, None
        game = self.rng.choice(sorted(self.empires))
        return game, self.empires[game]

    def alias(self, call):
        game, empire = self.my_game()
        if game is None:
            return "N: skipped (no empire yet)"
        self.sequence += 1
        alias = "N%02d-%d" % (self.node, self.sequence)
        call.type(b"N\r")
        call.expect(GAME_PICK)
        call.type(b"%d\r" % game)
        call.expect(b"(max 20 characters). \r\n")
        call.expect(b" - ")
        self.change(call, ("alias", game, empire, alias), alias.encode() + b"\r", b" Your name has been changed. ")
        self.ledger.add(("alias", game, empire, alias))
        call.expect(MENU)
        return "N: alias set"

    def computer_play(self, call):
        game, empire = self.my_game()
        if game is None:
            return "A: skipped (no empire yet)"
        on = self.rng.random() < 0.5
        call.type(b"A\r")
        call.expect(GAME_PICK)
        call.type(b"%d\r" % game)
        call.expect(b"(Y/N)? :")
        self.change(call, ("computer", game, empire, int(on)), b"Y\r" if on else b"N\r", b"missed turn taking is ")
        self.ledger.add(("computer", game, empire, int(on)))
        call.expect(MENU)
        return "A: computer play set"

    def listing(self, call):
        call.type(b"L\r")
        call.expect(b"List Command (?/help): ")
        call.type(b"q\r")
        call.expect(MENU)
        return "L: listed"

    def upload(self, call):
        game, empire = self.my_game()
        if game is None:
            return "U: skipped (no empire yet)"
        folder = os.path.join(self.board, "callers", str(self.node))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "orders.trn"), "wb") as f:
            f.write(os.urandom(self.rng.randint(500, 8000)))
        call.type(b"U\r")
        call.expect(b"TRN file to? \r\n  - ")
        call.type(b"%d\r" % game)
        call.expect(b"**\x18B01")
        run = subprocess.run(["sz", "-q", "orders.trn"], cwd=folder, stdin=call.fd, stdout=call.fd,
                             stderr=subprocess.DEVNULL, timeout=60)
        if run.returncode != 0:
            raise HungUp("sz to finish")
        call.expect(b" Press RETURN to Continue....")
        call.type(b"\r")
        call.expect(MENU)
        self.ledger.add(None, uploads=1)
        return "U: uploaded"


def make_board():
    board = tempfile.mkdtemp(prefix="kyload-")
    for n in range(1, 6):
        os.mkdir(os.path.join(board, "GAME%d" % n))
    for name, body in (("cplayer.exe", "exit 0\n"), ("host.exe", "sleep %s\n" % HOST_SECONDS)):
        path = os.path.join(board, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, 0o755)
    return board


def registry(board, game):
    with open(os.path.join(board, "PUSER%d.DAT" % game), "rb") as f:
        names = f.read()
    with open(os.path.join(board, "BUSER%d.DAT" % game), "rb") as f:
        options = f.read()
    return ([text_of(names[31 * m:31 * m + 31]) for m in range(11)],
            [(options[34 * m], text_of(options[34 * m + 3:34 * m + 34])) for m in range(11)])


def lost_changes(board, ledger):
    """Confirmed changes not on disk. A field's last confirmed value may be
    replaced only by a change sent later whose answer the caller never saw."""
    disk = {game: registry(board, game) for game in range(1, 6)}
    lost = []
    last = {}
    for what in ledger.confirmed:
        kind, game, empire, value = what
        if kind == "join":
            if disk[game][0][empire - 1] != value:
                lost.append(what)
        else:
            last[(kind, game, empire)] = what
    for (kind, game, empire), what in last.items():
        play, alias = disk[game][1][empire - 1]
        on_disk = alias if kind == "alias" else int(play != 0)
        later = [w[3] for w in ledger.in_flight if w[:3] == (kind, game, empire)]
        if on_disk != what[3] and on_disk not in later:
            lost.append(what)
    return lost


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def alone(board):
    """One node, nobody else, no night: the J figure to compare against."""
    ledger = Ledger()
    caller = Caller(board, 99, ledger, random.Random(1))
    for number in range(1, 1000):
        if len(ledger.join_seconds) >= ALONE_JOINS:
            break
        caller.name, caller.empires = "Alone Caller %03d" % number, {}
        caller.one_call()
    return statistics.median(ledger.join_seconds)


def run_under_load(board):
    """NODES callers calling again and again, and NITEJOB every few seconds,
    for SECONDS; returns the callers' ledger and each night's (exit code,
    seconds)."""
    ledger = Ledger()
    stop = time.monotonic() + SECONDS
    nights = []

    def night_after_night():
        rng = random.Random(7)
        while time.monotonic() < stop:
            time.sleep(rng.uniform(1, 4))
            started = time.monotonic()
            run = subprocess.run([NITEJOB, "1", "250"], cwd=board, stdout=subprocess.DEVNULL)
            nights.append((run.returncode, time.monotonic() - started))

    def node(number):
        rng = random.Random(number)
        caller = Caller(board, number, ledger, rng)
        while time.monotonic() < stop:
            hang_up = rng.randint(0, 30) if rng.random() < 0.35 else None
            caller.one_call(hang_up)

    threads = [threading.Thread(target=node, args=(n,)) for n in range(1, NODES + 1)]
    threads.append(threading.Thread(target=night_after_night))
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return ledger, nights


def report(ledger, nights, lost, alone_median):
    joins = ledger.join_seconds
    print("door load: %d nodes, %.0f s, host.exe %.1f s per game" % (NODES, SECONDS, HOST_SECONDS))
    print("  calls run:                      %d (%d hung up by the caller, %d ended otherwise, %d told the "
          "games were being updated)" % (ledger.calls, ledger.hang_ups, ledger.cut_short, ledger.told_updating))
    print("  nights run:                     %d (exit codes %s, longest %.1f s)"
          % (len(nights), sorted({c for c, _ in nights}), max((s for _, s in nights), default=0)))
    print("  turn files uploaded:            %d" % ledger.uploads)
    print("  registry changes confirmed:     %d" % len(ledger.confirmed))
    print("  confirmed and found on disk:    %d" % (len(ledger.confirmed) - len(lost)))
    print("  sent, answer unseen (hang-up):  %d" % len(ledger.in_flight))
    print("  doors that did not end:         %d" % ledger.stuck)
    if joins:
        median = statistics.median(joins)
        print("  J answered (%d): median %.1f ms, 99th percentile %.1f ms, longest %.1f ms"
              % (len(joins), 1000 * median, 1000 * percentile(joins, 99), 1000 * max(joins)))
        print("  J alone on a quiet board:       median %.1f ms (under load: %.1fx)"
              % (1000 * alone_median, median / alone_median))
    print("  longest wait for a registry answer: %.2f s" % ledger.longest_answer)
    print("  how the calls ended:")
    for outcome, count in ledger.call_ends.most_common():
        print("    %6d  %s" % (count, outcome))
    print("  what the commands did:")
    for outcome, count in sorted(ledger.commands.items()):
        print("    %6d  %s" % (count, outcome))
    for what in lost:
        print("  LOST: %r" % (what,))


def main():
    if shutil.which("sz") is None:
        sys.exit("sz (lrzsz) is needed: scripts/install-deps.sh installs it")
    board = make_board()
    try:
        quiet_board = make_board()
        try:
            alone_median = alone(quiet_board)
        finally:
            shutil.rmtree(quiet_board, ignore_errors=True)
        ledger, nights = run_under_load(board)
        lost = lost_changes(board, ledger)
        report(ledger, nights, lost, alone_median)
        return 1 if lost or ledger.stuck else 0
    finally:
        shutil.rmtree(board, ignore_errors=True)

if __name__ == "__main__":
    sys.exit(main())
