#!/usr/bin/env python3
"""What escaping everything for relays that change bytes (kyzm --escape-all,
the door's KYDOOR_ZMODEM_ESCAPE=on) costs on the line: bytes the sender puts
on the line per byte of file, on random data and on text (CR LF lines of
words), escaped and not, beside lrzsz's sz without and with its own escaping
of control characters (-e) measured in the same run. Downloads are kyzm or sz
to rz; uploads sz to kyzm (the escaping receiver asks sz to escape control
characters).
Usage: bench/zmodem_escape_bench.py [SIZE]   (bytes, default 4 MiB; needs
lrzsz and a built kyzm, KY_BIN or build/bin)
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
KYZM = os.path.abspath(os.path.join(os.environ.get("KY_BIN", os.path.join(HERE, "..", "build", "bin")), "kyzm"))


def random_file(size):
    return random.Random(1).randbytes(size)


def text_file(size):
    """Lines of words ending CR LF, as a game's result and log files are."""
    rng = random.Random(2)
    words = [b"empire", b"fleet", b"planet", b"turn", b"ships", b"battle", b"orders", b"colony", b"42", b"1988",
             b"sector", b"(3,7)", b"lost", b"won", b"transport", b"-", b"credits:"]
    out = bytearray()
    while len(out) < size:
        out += b" ".join(rng.choice(words) for _ in range(rng.randint(3, 12))) + b"\r\n"
    return bytes(out[:size])


def counted_copy(src, dst, counter):
    """Copies src to dst until src ends, adding up the bytes in counter[0]."""
    try:
        while True:
            data = os.read(src, 65536)
            if not data:
                break
            counter[0] += len(data)
            os.write(dst, data)
    except OSError:
        pass
    finally:
        os.close(dst)
        os.close(src)


def run(send_cmd, recv_cmd, folder, name, data):
    """One transfer; the bytes the sender put on the line, or None when the
    file did not arrive whole."""
    send_dir, recv_dir = os.path.join(folder, "send"), os.path.join(folder, "recv")
    for d in (send_dir, recv_dir):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    with open(os.path.join(send_dir, name), "wb") as f:
        f.write(data)
    s = subprocess.Popen(send_cmd, cwd=send_dir, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    r = subprocess.Popen(recv_cmd, cwd=recv_dir, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    forward = [0]
    threads = [threading.Thread(target=counted_copy, args=(os.dup(s.stdout.fileno()), os.dup(r.stdin.fileno()),
                                                           forward)),
               threading.Thread(target=counted_copy, args=(os.dup(r.stdout.fileno()), os.dup(s.stdin.fileno()),
                                                           [0]))]
    for p in (s, r):
        for f in (p.stdin, p.stdout):
            f.close()
    for t in threads:
        t.start()
    rcs = [p.wait(300) for p in (s, r)]
    for t in threads:
        t.join(10)
    got = os.listdir(recv_dir)
    ok = rcs == [0, 0] and len(got) == 1 and open(os.path.join(recv_dir, got[0]), "rb").read() == data
    return forward[0] if ok else None


def main():
    size = int(sys.argv[1]) if len(sys.argv) > 1 else 4 << 20
    if not shutil.which("sz") or not os.path.exists(KYZM):
        sys.exit("needs lrzsz's sz and rz and a built kyzm")
    rows = [
        ("download", "kyzm", [KYZM, "send", "f"], ["rz", "-q", "-y"]),
        ("download", "kyzm --escape-all", [KYZM, "--escape-all", "send", "f"], ["rz", "-q", "-y"]),
        ("download", "sz", ["sz", "-q", "f"], ["rz", "-q", "-y"]),
        ("download", "sz -e", ["sz", "-q", "-e", "f"], ["rz", "-q", "-y"]),
        ("upload", "sz to kyzm", ["sz", "-q", "f"], [KYZM, "recv", "g"]),
        ("upload", "sz to kyzm --escape-all", ["sz", "-q", "f"], [KYZM, "--escape-all", "recv", "g"]),
    ]
    folder = tempfile.mkdtemp(prefix="kyescape-")
    try:
        print("bytes on the line per byte of file (%d-byte files)" % size)
        print("%-9s %-26s %10s %10s" % ("", "sender", "random", "text"))
        figures = {}
        for kind, label, send_cmd, recv_cmd in rows:
            cells = []
            for content, data in (("random", random_file(size)), ("text", text_file(size))):
                sent = run(send_cmd, recv_cmd, folder, "f", data)
                figures[(label, content)] = sent / size if sent else None
                cells.append("%10.4f" % (sent / size) if sent else "%10s" % "failed")
            print("%-9s %-26s %s %s" % (kind, label, *cells))
        print("ratios")
        for escaped, plain in (("kyzm --escape-all", "kyzm"), ("kyzm --escape-all", "sz -e"), ("sz -e", "sz"),
                               ("sz to kyzm --escape-all", "sz to kyzm")):
            cells = []
            for content in ("random", "text"):
                a, b = figures[(escaped, content)], figures[(plain, content)]
                cells.append("%10.4f" % (a / b) if a and b else "%10s" % "-")
            print("%-36s %s %s" % ("%s / %s" % (escaped, plain), *cells))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
