#!/usr/bin/python3
"""The patch builder on many small files of which a fifth were removed: the comparison alone
(kyp_fnsmake writes the settings after comparing the folders) and `Fennick /B` (the comparison
when the settings open, then the build), in folders of 100 files and in one flat folder. Time per
file shows whether the work is linear in files.

Usage: bench/patch/manyfiles.py [--build-dir DIR] [--files N ...] [--repeat R] [--keep DIR]
"""

import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from benchlib import ROOT, time_v  # noqa: E402


def make_pair(work, files, flat):
    """Old folder of `files` small files; the new one holds the same files but every fifth."""
    name = "%d-%s" % (files, "flat" if flat else "tree")
    old, new = os.path.join(work, name, "old"), os.path.join(work, name, "new")
    if os.path.isdir(new):
        return old, new
    rng = random.Random(files)
    for i in range(files):
        rel = ("f%06d.dat" % i) if flat else os.path.join("d%03d" % (i // 100), "f%06d.dat" % i)
        data = rng.randbytes(rng.randint(50, 400)) * 3
        for side in (old, new) if i % 5 else (old,):
            path = os.path.join(side, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    return old, new


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    ap.add_argument("--files", type=int, nargs="+", default=[20000, 40000])
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--keep", help="folder for the pairs (kept; pairs there are reused)")
    args = ap.parse_args()
    fnsmake = os.path.join(args.build_dir, "tools", "kyp_fnsmake")
    fennick = os.path.join(args.build_dir, "bin", "Fennick")
    work = args.keep or tempfile.mkdtemp(prefix="patch-manyfiles-")
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    try:
        print("%-14s %10s %12s %12s %12s %10s" % ("pair", "removed", "compare s", "Fennick /B s",
                                                   "ms per file", "peak MB"))
        for files in args.files:
            for flat in (False, True):
                old, new = make_pair(work, files, flat)
                settings = os.path.join(work, "s.fns")
                out = os.path.join(work, "patch.exe")
                compare, whole, peak = [], [], 0
                for _ in range(args.repeat):
                    wall, _, _, _ = time_v([fnsmake, settings, "--new", new, "--old", old, "--output", out])
                    compare.append(wall)
                    wall, _, kb, _ = time_v([fennick, "/B", settings], env=env)
                    whole.append(wall)
                    peak = max(peak, kb)
                c, w = statistics.median(compare), statistics.median(whole)
                print("%-14s %10d %12.2f %12.2f %12.3f %10.1f" % (
                    "%d %s" % (files, "flat" if flat else "tree"), files // 5, c, w, 1000 * w / files,
                    peak / 1024))
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
