#!/usr/bin/env python3
"""Writes the benchmark's installations straight into a Wine prefix's drive, from the Linux side.

Creating tens of thousands of files through Wine is slow (each new name is checked against the
whole folder, case-insensitively), so the big fixtures are written here and only measured there.

    make_fixture.py ROOT TESSIVAL_EXE [--scale 0.1]

ROOT is a Unix folder inside the prefix's drive_c; it is emptied first. Four installations go
below it, each a program folder "prog" (with its own copy of the tool) and a Drawing folder
"draw"; the benchmark driver points the registry at one of them at a time:

    switch   a map of SWITCH rows, every old-look and installed bitmap present, and a complete
             backup of the installed bitmaps in place (with their times, and the record of what
             the tool wrote that a new backup starts with), so a switch copies 2 x SWITCH files and
             nothing into the backup; "native" holds the old-look bitmaps linked under the
             installed names, for cp to copy the same pairs; "maps" holds the one-to-one map
             and two of the same size whose rows share installed bitmaps
    small    the same with a tenth of the rows, for the memory comparison
    restore  a backup of RESTORE bitmaps per size, and installed bitmaps of the same names with
             other contents, so a restore copies 2 x RESTORE files over existing ones; "native"
             holds those other contents, put back before each restore of the tool
    backup   BACKUP bitmaps per size and a map of BACKUP rows, with no backup yet
    aftersw  RESTORE bitmaps per size, a map of a tenth as many rows, and the complete backup and
             record a switch of this version leaves beside it (the backup's files with the
             installed ones' last-write times, as its copies keep them): a switch there, and then
             the restore that writes back what the switch wrote

Each backup folder holds the list of its files (sizes and checksums) that this version of the tool
writes with a backup, so the runs read and check it as they do a backup the tool took itself.
"fixture.txt" lists the counts for the driver.
"""
import argparse
import multiprocessing
import os
import shutil
import struct

VERSION = "5.0"
FULL = {"switch": 40000, "restore": 20000, "backup": 4000}


def bmp(size, seed, look):
    """A 24-bit BMP of size x size pixels whose pixels depend on seed and look."""
    row_bytes = (size * 3 + 3) & ~3
    image = row_bytes * size
    header = b"BM" + struct.pack("<IHHI", 14 + 40 + image, 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, image, 2835, 2835, 0, 0)
    colour = bytes(((seed * 37 + look * 101) & 0xFF, (seed >> 3) & 0xFF, (seed >> 11) & 0xFF | look << 7))
    row = (colour * size).ljust(row_bytes, b"\0")
    # The seed's own bytes in the first row, so no two bitmaps of one fixture are alike.
    first = struct.pack("<II", seed, look) + row[8:]
    return header + first + row * (size - 1)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def fnv1a64(data):
    h = 14695981039346656037
    for b in data:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def bitmaps(folder, names, size, look, seeds, pool=None):
    """The bitmaps; with a pool, also the folder's backup list (TessivalBackup.lst)."""
    os.makedirs(folder, exist_ok=True)
    files = [(name + ".bmp", bmp(size, seed, look)) for name, seed in zip(names, seeds)]
    for name, data in files:
        write(os.path.join(folder, name), data)
    if pool is None:
        return
    sums = pool.map(fnv1a64, [data for _, data in files], chunksize=256)
    # The tool writes its lines in the order of the names folded to upper case; any order reads.
    lines = ["TessivalBackupList 1"]
    lines += [f"{len(data)}\t{h:016x}\t{name}" for (name, data), h in zip(files, sums)]
    lines.append(f"end\t{len(files)}")
    write(os.path.join(folder, "TessivalBackup.lst"), ("\r\n".join(lines) + "\r\n").encode("ascii"))


def old_ids(n):
    return [str(100000 + i) for i in range(n)]


def new_ids(n):
    # Five digits or more: the map's new IDs need no padding, so the map names the files as is.
    return [str(200000 + i) for i in range(n)]


def icon_map(path, n, targets=None):
    lines = ["旧ID,旧名称,新ID,新名称"]
    for i, (old, new) in enumerate(zip(old_ids(n), targets or new_ids(n))):
        lines.append(f"{old},旧コマンド{i},{new},新コマンド{i}")
    write(path, ("\r\n".join(lines) + "\r\n").encode("cp932"))


def shared_maps(folder, n):
    """Maps of n rows beside the one-to-one one, which the driver puts in place in turn: "repeat",
    in which one row in a thousand names the installed bitmap of the row before it, and
    "shared40", in which every installed bitmap named is named by 40 rows, in turn."""
    os.makedirs(folder)
    icon_map(os.path.join(folder, "one.csv"), n)
    repeat = new_ids(n)
    for i in range(999, n, 1000):
        repeat[i] = repeat[i - 1]
    icon_map(os.path.join(folder, "repeat.csv"), n, repeat)
    named = new_ids(max(1, n // 40))
    icon_map(os.path.join(folder, "shared40.csv"), n, [named[i % len(named)] for i in range(n)])


def program_folder(root, exe):
    prog = os.path.join(root, "prog")
    os.makedirs(prog)
    shutil.copyfile(exe, os.path.join(prog, "Tessival.exe"))
    return prog


def same_times(installed, backup, names):
    """The backup's files get the installed ones' last-write times, as the tool's copies keep them."""
    for name in names:
        st = os.stat(os.path.join(installed, name + ".bmp"))
        os.utime(os.path.join(backup, name + ".bmp"), ns=(st.st_atime_ns, st.st_mtime_ns))


def write_record(prog):
    """The record of what the tool wrote that a backup of this version starts with: nothing yet."""
    record = "TessivalWritten 1\r\nstate\tdone\r\ncomplete\tyes\r\nend\t0\r\n"
    write(os.path.join(prog, "KELO2", f"v{VERSION}_Written.lst"), record.encode("ascii"))


def switch_installation(root, exe, n, pool, maps=False):
    prog = program_folder(root, exe)
    icon_map(os.path.join(prog, "IconIDMap.csv"), n)
    if maps:
        shared_maps(os.path.join(root, "maps"), n)
    for size in (16, 24):
        bitmaps(os.path.join(prog, "KELO", f"ICON{size}"), old_ids(n), size, 0, range(n))
        bitmaps(os.path.join(root, "draw", f"ICON{size}"), new_ids(n), size, 1, range(n))
        if pool is not None:
            backup = os.path.join(prog, "KELO2", f"v{VERSION}_ICON{size}")
            bitmaps(backup, new_ids(n), size, 1, range(n), pool)
            same_times(os.path.join(root, "draw", f"ICON{size}"), backup, new_ids(n))
            write_record(prog)
        # For cp: each old-look bitmap linked under the name of the installed bitmap its row
        # overwrites, so one cp of this folder copies the switch's pairs.
        native = os.path.join(root, "native", f"ICON{size}")
        os.makedirs(native)
        for old, new in zip(old_ids(n), new_ids(n)):
            os.link(os.path.join(prog, "KELO", f"ICON{size}", old + ".bmp"), os.path.join(native, new + ".bmp"))


def restore_installation(root, exe, n, pool):
    prog = program_folder(root, exe)
    names = new_ids(n)
    for size in (16, 24):
        bitmaps(os.path.join(prog, "KELO2", f"v{VERSION}_ICON{size}"), names, size, 1, range(n), pool)
        bitmaps(os.path.join(root, "draw", f"ICON{size}"), names, size, 0, range(n))
        # The same other contents again, which the driver puts back before each restore: a restore
        # writes only bitmaps that differ from the backup's, so each one needs them all to differ.
        bitmaps(os.path.join(root, "native", f"ICON{size}"), names, size, 0, range(n))


def after_switch_installation(root, exe, n, rows, pool):
    prog = program_folder(root, exe)
    icon_map(os.path.join(prog, "IconIDMap.csv"), rows)
    for size in (16, 24):
        installed = os.path.join(root, "draw", f"ICON{size}")
        backup = os.path.join(prog, "KELO2", f"v{VERSION}_ICON{size}")
        bitmaps(os.path.join(prog, "KELO", f"ICON{size}"), old_ids(rows), size, 0, range(rows))
        bitmaps(installed, new_ids(n), size, 1, range(n))
        bitmaps(backup, new_ids(n), size, 1, range(n), pool)
        same_times(installed, backup, new_ids(n))
    write_record(prog)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("exe")
    parser.add_argument("--scale", type=float, default=1.0)
    args = parser.parse_args()
    counts = {k: max(1, round(v * args.scale)) for k, v in FULL.items()}
    counts["small"] = max(1, counts["switch"] // 10)
    counts["aftersw"] = counts["restore"]
    counts["aftersw_rows"] = max(1, counts["restore"] // 10)

    shutil.rmtree(args.root, ignore_errors=True)
    os.makedirs(os.path.join(args.root, "trash"))
    # The checksums are a pure-Python loop over every byte: spread over the cores.
    with multiprocessing.Pool() as pool:
        switch_installation(os.path.join(args.root, "switch"), args.exe, counts["switch"], pool, maps=True)
        switch_installation(os.path.join(args.root, "small"), args.exe, counts["small"], pool)
        restore_installation(os.path.join(args.root, "restore"), args.exe, counts["restore"], pool)
        switch_installation(os.path.join(args.root, "backup"), args.exe, counts["backup"], None)
        after_switch_installation(os.path.join(args.root, "aftersw"), args.exe, counts["aftersw"],
                                  counts["aftersw_rows"], pool)
    with open(os.path.join(args.root, "fixture.txt"), "w") as f:
        f.write(f"version={VERSION}\n")
        for key in ("switch", "small", "restore", "backup", "aftersw", "aftersw_rows"):
            f.write(f"{key}={counts[key]}\n")


if __name__ == "__main__":
    main()
