"""NITEJOB with the sysop's guide's DOSBox wrapper (docs/examples) as
cplayer.exe and host.exe, running tiny DOS programs assembled here with nasm
in real DOSBox without a display: one that writes a file, one that ends with
an exit code, one that waits for a key; a missing one; NITEJOB killed while
DOSBox runs."""
import os
import shutil
import signal
import subprocess
import time
import unittest

from kytest import SOURCE, program, wait_until
from nitejob_board import NitejobBoard

WRAPPER = os.path.join(SOURCE, "docs", "examples", "dos-wrapper.sh")

# Writes its whole command tail to NAME in the directory named by its first
# word ("GAME1\PLAYER1.RST"), then exits with code 0.
WRITES_ITS_TAIL = r"""
org 100h
        mov si, 81h
        mov di, path
skip:   lodsb
        cmp al, ' '
        je skip
first:  cmp al, ' '
        je named
        cmp al, 0Dh
        je named
        stosb
        lodsb
        jmp first
named:  mov al, '\'
        stosb
        mov si, file
copy:   lodsb
        stosb
        test al, al
        jnz copy
        mov ah, 3Ch
        xor cx, cx
        mov dx, path
        int 21h
        jc failed
        mov bx, ax
        mov ah, 40h
        xor ch, ch
        mov cl, [80h]
        mov dx, 81h
        int 21h
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h
        int 21h
failed: mov ax, 4C01h
        int 21h
file    db NAME, 0
path    times 80 db 0
"""
EXITS_WITH = "org 100h\n        mov ax, 4C00h + CODE\n        int 21h\n"
# What a host does on a file it does not expect: asks, and waits for a key
# (having made ASKED.TXT, so a test knows it is waiting); the key's code is
# its exit code.
ASKS = r"""
org 100h
        mov ah, 3Ch
        xor cx, cx
        mov dx, asked
        int 21h
        mov bx, ax
        mov ah, 3Eh
        int 21h
        mov dx, question
        mov ah, 9
        int 21h
        xor ah, ah
        int 16h
        mov ah, 4Ch
        int 21h
asked    db 'ASKED.TXT', 0
question db 'Unexpected file GAME1\PLAYER12.TRN. Delete it (Y/N)? $'
"""


def processes_in(directory):
    """Pids of the processes whose working directory is `directory`."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink("/proc/%s/cwd" % entry) == directory:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def command(pid):
    """The program name of a process ("dosbox"), or "" once it is gone."""
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


class NitejobDosTest(NitejobBoard):
    @classmethod
    def setUpClass(cls):
        for tool in ("dosbox", "nasm"):
            if shutil.which(tool) is None:
                raise AssertionError("%s is needed: scripts/install-deps.sh installs it" % tool)

    def setUp(self):
        super().setUp()
        self.dir = os.path.realpath(self.dir)
        os.mkdir(self.path("dos"))
        for name in ("cplayer.exe", "host.exe"):
            shutil.copy(WRAPPER, self.path(name))
            os.chmod(self.path(name), 0o755)
        self.players(1, range(1, 12), entries={3: (1, 0), 10: (1, 0)})  # empires 3 and 10 by computer
        self.players(2, range(1, 3))

    def dos_program(self, name, source, **defines):
        """Assembles `source` into dos/NAME (a .COM image: DOS runs it by its content)."""
        with open(self.path("dos", "source.asm"), "w") as f:
            f.write(source)
        subprocess.run(["nasm", "-f", "bin", "-o", self.path("dos", name), self.path("dos", "source.asm")]
                       + ["-D%s=%s" % item for item in defines.items()], check=True)
        os.remove(self.path("dos", "source.asm"))

    def night(self, **env):
        started = time.monotonic()
        run = subprocess.run([program("nitejob"), "9"], cwd=self.dir, capture_output=True, timeout=120,
                             env=dict(os.environ, **env))
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertNotIn(b"ALSA", run.stdout + run.stderr)
        self.assertEqual(processes_in(self.dir), [])  # no DOSBox left behind
        return run, time.monotonic() - started

    def test_a_night_of_dos_programs_writes_their_files(self):
        self.dos_program("CPLAYER.EXE", WRITES_ITS_TAIL, NAME='"CPLAYER.TXT"')
        self.dos_program("HOST.EXE", WRITES_ITS_TAIL, NAME='"PLAYER1.RST"')
        run, seconds = self.night()
        self.assertNotIn(b"the night goes on", run.stdout)
        self.assertEqual(run.stderr, b"")
        self.assertEqual(self.read("GAME1/CPLAYER.TXT"), b" GAME1 /3a")
        self.assertEqual(self.read("GAME1/PLAYER1.RST"), b" GAME1")
        self.assertEqual(self.missed(1), [1] * 11)
        print("a night with one game of two DOS programs in DOSBox: %.2f s" % seconds)

    def test_a_failed_or_missing_dos_program_is_named(self):
        self.dos_program("HOST.EXE", EXITS_WITH, CODE=3)
        run, _ = self.night()
        self.assertIn(b"GAME1: cplayer.exe ended with exit status 127; the night goes on.\n", run.stdout)
        self.assertIn(b"GAME1: host.exe ended with exit status 3; the night goes on.\n", run.stdout)
        self.assertEqual(run.stderr, b"cplayer.exe: the DOS program dos\\CPLAYER.EXE is missing\n")
        self.assertEqual(self.missed(1), [1] * 11)  # written back all the same

        for code in (1, 200, 255):
            with self.subTest(code=code):
                self.dos_program("CPLAYER.EXE", EXITS_WITH, CODE=0)
                self.dos_program("HOST.EXE", EXITS_WITH, CODE=code)
                run, _ = self.night()
                self.assertNotIn(b"cplayer.exe", run.stdout)
                self.assertIn(b"GAME1: host.exe ended with exit status %d; the night goes on.\n" % code, run.stdout)

    def test_a_dos_program_waiting_for_a_key_is_stopped_at_the_limit(self):
        self.dos_program("CPLAYER.EXE", EXITS_WITH, CODE=0)
        self.dos_program("HOST.EXE", ASKS)
        run, seconds = self.night(NITEJOB_TIME_LIMIT="3")
        self.assertIn(b"GAME1: host.exe took longer than 3 seconds and was stopped; the night goes on.\n", run.stdout)
        self.assertIn(b"GAME2 does not have enough players yet", run.stdout)
        self.assertEqual(self.missed(1), [1] * 11)
        print("a night whose DOS host waits for a key, with a limit of 3 s: %.2f s" % seconds)

    def test_the_check_by_hand_shows_the_program_in_a_window_and_takes_its_keys(self):
        display = self.x_server()
        self.dos_program("HOST.EXE", ASKS)
        os.mkdir(self.path("tmp"))
        env = dict(os.environ, DISPLAY=display, TMPDIR=self.path("tmp"))
        by_hand = self.show_until_asked(env)
        window = subprocess.run(["xdotool", "search", "--sync", "--name", "DOSBox"], env=env, capture_output=True,
                                timeout=20).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True, timeout=20)
        subprocess.run(["xdotool", "key", "--window", window, "y"], env=env, check=True, timeout=20)

        def exit_code_written():
            return any(name.upper() == "ERRLEVEL.TXT" for _, _, names in os.walk(self.path("tmp")) for name in names)
        wait_until(self, exit_code_written, 30, "the DOS program never ended")
        self.assertIsNone(by_hand.poll())  # DOSBox stays open at its prompt for the sysop to read the screen
        for keys in (["type", "--delay", "50", "exit"], ["key", "Return"]):
            subprocess.run(["xdotool", *keys], env=env, check=True, timeout=20)
        self.assertEqual(by_hand.wait(timeout=30), ord("y"))
        self.assertEqual(by_hand.stderr.read(), b"")
        by_hand.stderr.close()

    def show_until_asked(self, env):
        """The wrapper with --show, running until the DOS program has asked.
        DOSBox in a window on a loaded machine now and then never gets its
        program going: it is then started once more, and what DOSBox logged
        goes into the failure."""
        asked = self.path("ASKED.TXT")
        for _ in range(2):
            by_hand = subprocess.Popen(["./host.exe", "--show", "GAME1"], cwd=self.dir, env=env,
                                       stderr=subprocess.PIPE, start_new_session=True)
            end = time.monotonic() + 30
            while not os.path.exists(asked) and time.monotonic() < end:
                time.sleep(0.05)
            if os.path.exists(asked):
                self.addCleanup(lambda: by_hand.poll() is None and os.killpg(by_hand.pid, signal.SIGKILL))
                return by_hand
            os.killpg(by_hand.pid, signal.SIGKILL)
            by_hand.wait()
            by_hand.stderr.close()
        logs = [os.path.join(top, name) for top, _, names in os.walk(self.path("tmp")) for name in names
                if name == "dosbox.log"]
        self.fail("the DOS program never asked; DOSBox logged: %r" % [open(log, "rb").read()[-2000:] for log in logs])

    def x_server(self):
        """A display of its own (Xvfb) for this test: its DISPLAY."""
        for tool in ("Xvfb", "xdotool"):
            if shutil.which(tool) is None:
                raise AssertionError("%s is needed: scripts/install-deps.sh installs it" % tool)
        ready, told = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(told), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                                  pass_fds=(told,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(told)
        self.addCleanup(server.wait, timeout=10)
        self.addCleanup(server.terminate)
        with os.fdopen(ready) as f:
            number = f.readline().strip()
        self.assertTrue(number.isdigit(), "Xvfb did not start")
        return ":" + number

    def test_the_screen_for_a_check_by_hand_needs_a_display(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        run = subprocess.run(["./host.exe", "--show", "GAME1"], cwd=self.dir, capture_output=True, env=env, timeout=20)
        self.assertEqual(run.returncode, 2)
        self.assertEqual(run.stderr, b"host.exe: --show needs a display for the DOSBox window (the board's desktop, "
                                     b"or ssh -X)\n")

    def test_killed_nitejob_leaves_no_dosbox(self):
        self.dos_program("CPLAYER.EXE", EXITS_WITH, CODE=0)
        self.dos_program("HOST.EXE", ASKS)
        for sig in (signal.SIGKILL, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                night = subprocess.Popen([program("nitejob"), "9"], cwd=self.dir, stdout=subprocess.DEVNULL)
                self.addCleanup(lambda: night.poll() is None and night.kill())

                wait_until(self, lambda: "dosbox" in map(command, processes_in(self.dir)), 30, "DOSBox never started")
                night.send_signal(sig)
                killed = time.monotonic()
                self.assertEqual(night.wait(timeout=30), -sig)
                wait_until(self, lambda: processes_in(self.dir) == [], 15, "DOSBox outlived NITEJOB")
                print("NITEJOB %s during a DOS host waiting for a key: DOSBox gone after %.2f s"
                      % (sig.name, time.monotonic() - killed))
        self.dos_program("HOST.EXE", EXITS_WITH, CODE=0)
        run, _ = self.night()  # the next night takes the lock and runs
        self.assertNotIn(b"the night goes on", run.stdout)


if __name__ == "__main__":
    unittest.main()
