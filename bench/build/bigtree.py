#!/usr/bin/python3
"""A kyp build of a large tree: wall time, CPU time, peak memory and the average number of busy
cores (CPU time / wall time) of `kyp PROJECT /O OUT /B`.

The tree (about --gb GB; default 2) holds files of 4 KB to 80 MB, their sizes spread evenly on a
logarithmic scale (47 sizes, each at least once: 0.4 GB or more): every other file random bytes (seeded, so the tree is the same on every
machine), the others real files from /usr/lib, /usr/bin and /usr/share/doc concatenated up to the
size. It is made once in --data (default kyp-bench/tree2g in the user's cache folder,
$XDG_CACHE_HOME or ~/.cache; kept and reused; about 2 GB) and a project over it is saved there.
Each run builds the installer into a scratch folder; the installers of every run must be the same
bytes.

Usage: bench/build/bigtree.py [--build-dir DIR] [--data DIR] [--gb N] [--repeat N]
Needs the kyp and build_bench targets and /usr/bin/time (apt-get install -y time).
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from benchlib import ROOT, pick_files, same, time_v

SMALLEST = 4 << 10
LARGEST = 80 << 20


def sizes(total):
    """File sizes from SMALLEST to LARGEST, evenly on a log scale, repeated until they add up to total."""
    steps = 47
    ladder = [int(SMALLEST * (LARGEST / SMALLEST) ** (i / (steps - 1))) for i in range(steps)]
    out = []
    while sum(out) < total:
        out += ladder
    return out


def make_tree(tree, total):
    real, _ = pick_files("/usr/lib/x86_64-linux-gnu", lambda n: True, 600 << 20)
    real += pick_files("/usr/bin", lambda n: True, 200 << 20)[0]
    real += pick_files("/usr/share/doc", lambda n: True, 100 << 20)[0]
    rng = random.Random(2)
    made = 0
    source = 0
    for i, size in enumerate(sizes(total)):
        folder = os.path.join(tree, "d%02d" % (i % 12))
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "f%04d.%s" % (i, "bin" if i % 2 == 0 else "dat"))
        with open(path, "wb") as f:
            left = size
            while left > 0:
                if i % 2 == 0:
                    chunk = rng.randbytes(min(left, 1 << 20))
                else:
                    with open(real[source % len(real)], "rb") as r:
                        chunk = r.read(left)
                    source += 1
                f.write(chunk)
                left -= len(chunk)
        made += size
    return made


def cache_folder():
    """The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else ~/.cache."""
    cache = os.environ.get("XDG_CACHE_HOME", "")
    return cache if os.path.isabs(cache) else os.path.join(os.path.expanduser("~"), ".cache")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    ap.add_argument("--data", default=os.path.join(cache_folder(), "kyp-bench", "tree2g"),
                    help="folder of the tree (made once, reused)")
    ap.add_argument("--gb", type=float, default=2.0)
    ap.add_argument("--repeat", type=int, default=1)
    args = ap.parse_args()
    bench = os.path.join(args.build_dir, "bench", "build_bench")
    kyp = os.path.join(args.build_dir, "bin", "kyp")
    for path in (bench, kyp):
        if not os.path.exists(path):
            sys.exit("%s not built" % path)

    tree = os.path.join(args.data, "tree")
    project = os.path.join(args.data, "tree.kpj")
    if not os.path.exists(project):
        shutil.rmtree(tree, ignore_errors=True)  # a half-made tree; nothing else of --data
        os.makedirs(tree)
        print("making the tree in %s ..." % tree)
        sys.stdout.flush()
        make_tree(tree, int(args.gb * (1 << 30)))
        subprocess.run([bench, "--save-project", project, tree, os.path.join(args.data, "unused.exe")], check=True,
                       stdout=subprocess.DEVNULL)
    files = sum(len(names) for _, _, names in os.walk(tree))
    total = sum(os.path.getsize(os.path.join(d, n)) for d, _, names in os.walk(tree) for n in names)
    print("tree: %d files, %.2f GB" % (files, total / (1 << 30)))

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="kyp_cfg_"))
    work = tempfile.mkdtemp(prefix="kyp_bigtree_")
    try:
        runs = []
        for k in range(max(1, args.repeat)):
            out = os.path.join(work, "setup%d.exe" % k)
            wall, cpu, peak, _ = time_v([kyp, project, "/O", out, "/B"], env=env)
            runs.append({"wall": wall, "cpu": cpu, "peak_mb": peak / 1024.0, "busy_cores": cpu / wall,
                         "installer": os.path.getsize(out)})
            print("kyp /B: %.1f s wall, %.1f s CPU, %.0f MB peak, %.2f cores busy on average, installer %d bytes" % (
                wall, cpu, peak / 1024.0, cpu / wall, runs[-1]["installer"]))
            sys.stdout.flush()
            if k > 0:
                if not same(os.path.join(work, "setup0.exe"), out):
                    sys.exit("the runs built different installers")
                os.remove(out)
        median = {key: statistics.median(r[key] for r in runs) for key in ("wall", "cpu", "busy_cores")}
        median["peak_mb"] = max(r["peak_mb"] for r in runs)
        print("median of %d: %.1f s wall, %.1f s CPU, %.2f cores busy; peak memory %.0f MB" % (
            len(runs), median["wall"], median["cpu"], median["busy_cores"], median["peak_mb"]))
        print(json.dumps({"files": files, "bytes": total, "runs": runs, "median": median}))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
