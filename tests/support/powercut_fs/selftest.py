#!/usr/bin/env python3
"""The power-cut file system's model, checked natively: mounts it on a fresh backing folder,
writes, fsyncs, renames and truncates files, cuts, and compares what every file reads back with
what the model says a cut leaves (see powercut_fs.c).

    python3 selftest.py PATH/TO/powercut_fs

Needs /dev/fuse usable by the caller (scripts/setup.sh sees to it). Exits non-zero on the first
file that reads back otherwise, naming it."""
import os
import subprocess
import sys
import tempfile
import time


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise SystemExit(f"powercut_fs selftest: waited {seconds} s for {what}")
        time.sleep(0.02)


def write(path, data, flags=os.O_WRONLY | os.O_CREAT | os.O_TRUNC, offset=None, fsync=False):
    fd = os.open(path, flags, 0o644)
    try:
        if offset is None:
            os.write(fd, data)
        else:
            os.pwrite(fd, data, offset)
        if fsync:
            os.fsync(fd)
    finally:
        os.close(fd)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def command(mnt, word):
    with open(os.path.join(mnt, ".powercut"), "w") as f:
        f.write(word + "\n")


def counters(mnt):
    with open(os.path.join(mnt, ".powercut")) as f:
        return dict((k, int(v)) for k, v in (line.split() for line in f))


def main():
    binary = sys.argv[1]
    root = tempfile.mkdtemp(prefix="tsv-powercut-selftest.")
    backing, mnt = os.path.join(root, "backing"), os.path.join(root, "mnt")
    os.mkdir(backing)
    os.mkdir(mnt)
    subprocess.run([binary, backing, mnt], check=True, timeout=30)
    failures = []

    def expect(name, got, want):
        if got != want:
            failures.append(f"{name}: read {got[:40]!r} ({len(got)} bytes), expected {want[:40]!r} ({len(want)} bytes)")

    try:
        wait_for(lambda: os.path.ismount(mnt), 10, "the mount")
        p = lambda *names: os.path.join(mnt, *names)
        old = b"O" * 5000

        # The state before the cut: these files are lasting.
        write(p("overwritten"), old, fsync=True)
        write(p("retruncated"), old, fsync=True)
        write(p("grown"), old, fsync=True)
        write(p("shrunk"), old, fsync=True)
        write(p("synced-by-command"), b"s" * 100)
        command(mnt, "sync")
        os.mkdir(p("staged"))

        # What a run does before the cut.
        write(p("new-unflushed"), b"n" * 3000)
        write(p("new-flushed"), b"f" * 3000, fsync=True)
        write(p("staged", "copy"), b"c" * 700)
        os.rename(p("staged"), p("renamed"))
        write(p("overwritten"), b"N" * 5000, flags=os.O_WRONLY, offset=0)
        write(p("retruncated"), b"T" * 200)
        write(p("grown"), b"G" * 1000, flags=os.O_WRONLY, offset=5000)
        write(p("shrunk"), b"S" * 5000, flags=os.O_WRONLY, offset=0)
        os.truncate(p("shrunk"), 1234)
        # An fsync of another handle flushes what the first wrote.
        fd = os.open(p("two-handles"), os.O_WRONLY | os.O_CREAT, 0o644)
        os.write(fd, b"h" * 64)
        fd2 = os.open(p("two-handles"), os.O_RDONLY)
        os.fsync(fd2)
        os.close(fd2)
        os.close(fd)
        # A file unlinked with bytes pending takes them with it.
        write(p("unlinked"), b"u" * 300)
        os.unlink(p("unlinked"))
        write(p("after-unlink"), b"a" * 300)
        # Before the cut a read sees every write.
        expect("new-unflushed before the cut", read(p("new-unflushed")), b"n" * 3000)
        expect("overwritten before the cut", read(p("overwritten")), b"N" * 5000)
        c = counters(mnt)
        if c["pending_files"] != 7:
            failures.append(f"pending files before the cut: {c['pending_files']}, expected 7")

        command(mnt, "cut")

        expect("new-unflushed", read(p("new-unflushed")), b"\0" * 3000)
        expect("new-flushed", read(p("new-flushed")), b"f" * 3000)
        expect("renamed/copy", read(p("renamed", "copy")), b"\0" * 700)
        if os.path.exists(p("staged")):
            failures.append("staged: the rename did not last")
        expect("overwritten in place", read(p("overwritten")), old)
        expect("truncated and rewritten", read(p("retruncated")), b"\0" * 200)
        expect("grown", read(p("grown")), old + b"\0" * 1000)
        expect("shrunk after an overwrite", read(p("shrunk")), old[:1234])
        expect("two-handles", read(p("two-handles")), b"h" * 64)
        expect("synced-by-command", read(p("synced-by-command")), b"s" * 100)
        expect("after-unlink", read(p("after-unlink")), b"\0" * 300)
        c = counters(mnt)
        if c["pending_files"] != 0 or c["cuts"] != 1:
            failures.append(f"counters after the cut: {c}")
        # What the mount showed is what the backing folder holds: nothing lives only in memory.
        expect("backing of new-flushed", read(os.path.join(backing, "new-flushed")), b"f" * 3000)
    finally:
        subprocess.run(["fusermount3", "-u", mnt], timeout=30)
        wait_for(lambda: not os.path.ismount(mnt), 10, "the unmount")
        subprocess.run(["rm", "-rf", root], timeout=60)

    for f in failures:
        print("powercut_fs selftest: FAILED", f)
    if failures:
        return 1
    print("powercut_fs selftest: every file reads back as the model says after the cut (12 files)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
