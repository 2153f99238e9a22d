#!/usr/bin/env python3
"""One Zmodem transfer with the sender and the receiver joined by two plain
pipes, nothing in between: each writes straight into the other's input, as
a caller's program and the door do on a pseudo-terminal or a socket. Prints
one JSON line in the form of zbench's (wall_s, throughput_Bps, cpu_send_s,
cpu_recv_s, sha256_ok, send_rc, recv_rc, label), so the same summary reads
both.
Usage: bench/zmodem_pipe_run.py LABEL SENDER RECEIVER FILE WORKDIR
  SENDER and RECEIVER are shell commands; {file} is FILE's path, {name} its
  base name. The receiver runs in a fresh WORKDIR/recv.
"""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import time


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def main():
    label, send, recv, path, workdir = sys.argv[1:6]
    name = os.path.basename(path)
    recvdir = os.path.join(workdir, "recv")
    shutil.rmtree(recvdir, ignore_errors=True)
    os.makedirs(recvdir)
    subst = {"file": path, "name": name}
    to_recv_r, to_recv_w = os.pipe()
    to_send_r, to_send_w = os.pipe()
    start = time.monotonic()
    sender = subprocess.Popen(["bash", "-c", "exec " + send.format(**subst)], cwd=os.path.dirname(path),
                              stdin=to_send_r, stdout=to_recv_w, stderr=subprocess.DEVNULL)
    receiver = subprocess.Popen(["bash", "-c", "exec " + recv.format(**subst)], cwd=recvdir,
                                stdin=to_recv_r, stdout=to_send_w, stderr=subprocess.DEVNULL)
    for fd in (to_recv_r, to_recv_w, to_send_r, to_send_w):
        os.close(fd)
    # wait4 blocks until each ends, so the end is seen at once
    ended = {}
    for process in (sender, receiver):
        _, status, usage = os.wait4(process.pid, 0)
        ended[process.pid] = (time.monotonic(), os.waitstatus_to_exitcode(status), usage.ru_utime + usage.ru_stime)
    wall = max(t for t, _, _ in ended.values()) - start
    got = os.path.join(recvdir, name)
    size = os.path.getsize(path)
    ok = os.path.isfile(got) and os.path.getsize(got) == size and sha256_of(got) == sha256_of(path)
    shutil.rmtree(recvdir, ignore_errors=True)
    print(json.dumps({
        "label": label, "wall_s": round(wall, 4), "size": size, "throughput_Bps": round(size / wall, 1),
        "send_rc": ended[sender.pid][1], "recv_rc": ended[receiver.pid][1], "sha256_ok": ok,
        "cpu_send_s": round(ended[sender.pid][2], 3), "cpu_recv_s": round(ended[receiver.pid][2], 3),
        "efficiency": None,
    }))


if __name__ == "__main__":
    main()
