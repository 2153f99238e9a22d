"""A caller's light-themed xterm (dark text on white, 80 x 25, UTF-8) under
Xvfb, running terminal_relay.py: the door's line at LINK, what the door
sent in DUMP, keys for it through the FIFO KEYS."""
import os
import shutil
import subprocess
import sys
import time

from kytest import read_until

COLUMNS, ROWS = 80, 25
RELAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "terminal_relay.py")
START = 10.0  # seconds X and the terminal may take to start


class XUnavailable(Exception):
    """X cannot start here; the message says why."""


def start_xvfb():
    """Xvfb on a free display: (its process, the display's name)."""
    for name in ("Xvfb", "xterm", "xwd"):
        if not shutil.which(name):
            raise XUnavailable("%s is missing (scripts/install-deps.sh installs it)" % name)
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.close(write)
    number = read_until(read, b"\n", START)
    os.close(read)
    if not number.strip().isdigit():
        said = server.stderr.read1(4096) if server.poll() is not None else b"nothing"
        server.kill()
        server.wait()
        raise XUnavailable("Xvfb named no display (it said %r)" % said)
    return server, ":" + number.decode().strip()


def start_xterm(display, link, dump, keys):
    """The terminal, once it offers the line: (its process, its window's id)."""
    os.mkfifo(keys)
    window = dump + ".window"
    relay = "echo $WINDOWID > %s; exec %s %s %s %s %s" % (window, sys.executable, RELAY, link, dump, keys)
    env = dict(os.environ, DISPLAY=display, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    xterm = subprocess.Popen(["xterm", "-fa", "DejaVu Sans Mono", "-fs", "10", "-u8", "-bg", "white", "-fg", "black",
                              "-b", "0", "-geometry", "%dx%d+0+0" % (COLUMNS, ROWS), "-e", "sh", "-c", relay],
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.monotonic() + START
    while not os.path.exists(link):
        if time.monotonic() >= end or xterm.poll() is not None:
            xterm.kill()
            xterm.wait()
            raise RuntimeError("xterm offered no line")
        time.sleep(0.02)
    with open(window) as f:
        return xterm, f.read().strip()
