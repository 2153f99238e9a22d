"""The caller's terminal program in a test, run inside a terminal: joins
that terminal (its standard streams) to a new pseudo-terminal offered at
LINK as the door's line, as socat would, and besides copies what the door
sends into the file DUMP and types what is written into the FIFO KEYS, as
if typed on the terminal's keyboard.

    terminal_relay.py LINK DUMP KEYS"""
import os
import select
import sys
import tty


def main():
    link, dump_path, keys_path = sys.argv[1:4]
    master, slave = os.openpty()
    tty.setraw(slave)
    tty.setraw(0)
    keys = os.open(keys_path, os.O_RDONLY | os.O_NONBLOCK)
    os.open(keys_path, os.O_WRONLY)  # keeps the FIFO open between the test's writes
    os.symlink(os.ttyname(slave), link)
    with open(dump_path, "ab", buffering=0) as dump:
        while True:
            for fd in select.select([0, master, keys], [], [])[0]:
                data = os.read(fd, 65536)
                if not data:
                    return
                if fd == master:
                    os.write(1, data)
                    dump.write(data)
                else:
                    os.write(master, data)


if __name__ == "__main__":
    main()
