#!/usr/bin/python3
"""Two large files among many: `kyp /B` against makensis (bzip2 and zlib) on about 200 MB of real
files, 520 files of which two are about 31.6 MB.

A file's zlib pass and its bzip2 pass run on one core each; a large file's passes take seconds,
so a build whose other files are done waits for them alone unless they started early. The tree
holds 518 real files (32 KB to 8 MB, from /usr/lib, /usr/bin and /usr/share, a seeded pick) in
folders a/ and c/, and the two large files (real files concatenated up to the size, as
bigtree.py makes its files) as b/large1.dat, in the middle of the build's order, and
d/large2.dat, its last file. The tree and a project over it are made once in --data (default: a
scratch folder removed afterwards) and reused when there.

Each round runs `kyp PROJECT /O OUT /B`, makensis with "SetCompressor bzip2" and makensis with
"SetCompressor zlib" (not solid), the order turning each round, each under /usr/bin/time -v;
with --baseline-build-dir the kyp of that build folder runs in each round too and must build the
same bytes. Prints the medians of wall and CPU time, the ratios kyp / makensis, and the load
average before and after.

Usage: bench/build/largefiles.py [--build-dir DIR] [--baseline-build-dir DIR] [--data DIR]
                                 [--repeat N] [--no-nsis]
Needs the kyp and build_bench targets, /usr/bin/time and makensis (apt-get install -y nsis).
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
from benchlib import ROOT, makensis_build, makensis_path, pick_files, same, time_v  # noqa: E402

SMALL_FILES = 518
SMALL_BYTES = 137 << 20
LARGE_SIZE = int(31.6 * (1 << 20))


def small_files(rng):
    """SMALL_FILES real files of 32 KB to 8 MB adding up to about SMALL_BYTES, a seeded pick."""
    found = []
    for top in ("/usr/lib/x86_64-linux-gnu", "/usr/bin", "/usr/share"):
        paths, _ = pick_files(top, lambda n: True, 1 << 62, max_size=8 << 20)
        found += [p for p in paths if os.path.getsize(p) >= 32 << 10]
    rng.shuffle(found)
    picked, total = [], 0
    for path in found:
        left = SMALL_FILES - len(picked)
        if left == 0:
            break
        # A file near the average the files still to pick need, so that they reach the total.
        size = os.path.getsize(path)
        need = (SMALL_BYTES - total) / left
        if need / 3 <= size <= need * 3:
            picked.append(path)
            total += size
    return picked


def concatenated(path, size, sources, start):
    """Writes real files one after another into path until it holds size bytes."""
    with open(path, "wb") as f:
        left, k = size, start
        while left > 0:
            with open(sources[k % len(sources)], "rb") as r:
                chunk = r.read(left)
            f.write(chunk)
            left -= len(chunk)
            k += 1


def make_tree(tree):
    rng = random.Random(31)
    small = small_files(rng)
    half = len(small) // 2
    for k, src in enumerate(small):
        folder = os.path.join(tree, "a" if k < half else "c")
        os.makedirs(folder, exist_ok=True)
        shutil.copyfile(src, os.path.join(folder, "%03d-%s" % (k, os.path.basename(src))))
    large, _ = pick_files("/usr/lib/x86_64-linux-gnu", lambda n: ".so" in n, 400 << 20, max_size=16 << 20)
    for folder, name, start in (("b", "large1.dat", 0), ("d", "large2.dat", len(large) // 2)):
        os.makedirs(os.path.join(tree, folder), exist_ok=True)
        concatenated(os.path.join(tree, folder, name), LARGE_SIZE, large, start)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    ap.add_argument("--baseline-build-dir", help="a build folder whose kyp runs in each round too")
    ap.add_argument("--data", help="folder of the tree and its project (made once, kept)")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--no-nsis", action="store_true")
    args = ap.parse_args()
    bench = os.path.join(args.build_dir, "bench", "build_bench")
    kyps = {"kyp": os.path.join(args.build_dir, "bin", "kyp")}
    if args.baseline_build_dir:
        kyps["baseline kyp"] = os.path.join(args.baseline_build_dir, "bin", "kyp")
    for path in [bench] + list(kyps.values()):
        if not os.path.exists(path):
            sys.exit("%s not built" % path)
    if not args.no_nsis:
        makensis_path()

    work = tempfile.mkdtemp(prefix="kyp_largefiles_")
    data = args.data or os.path.join(work, "data")
    try:
        tree = os.path.join(data, "tree")
        project = os.path.join(data, "tree.kpj")
        if not os.path.exists(project):
            shutil.rmtree(tree, ignore_errors=True)
            os.makedirs(tree)
            make_tree(tree)
            subprocess.run([bench, "--save-project", project, tree, os.path.join(data, "unused.exe")], check=True,
                           stdout=subprocess.DEVNULL)
        sizes = [os.path.getsize(os.path.join(d, n)) for d, _, names in os.walk(tree) for n in names]
        print("tree: %d files, %.1f MB, the largest %s bytes" % (
            len(sizes), sum(sizes) / 1048576.0, " and ".join(str(s) for s in sorted(sizes)[-2:])))

        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="kyp_cfg_"))
        load_before = os.getloadavg()
        steps = {name: (lambda kyp=kyp, name=name: time_v(
            [kyp, project, "/O", os.path.join(work, name.replace(" ", "_") + ".exe"), "/B"], env=env)[:2])
            for name, kyp in kyps.items()}
        if not args.no_nsis:
            for c in ("bzip2", "zlib"):
                steps["makensis " + c] = lambda c=c: makensis_build(tree, work, c)[:2]
        names = list(steps)
        runs = {name: [] for name in names}
        for k in range(max(1, args.repeat)):
            order = names[k % len(names):] + names[:k % len(names)]
            for name in order:
                runs[name].append(steps[name]())
                print("%-16s %6.2f s wall %7.2f s CPU" % ((name,) + runs[name][-1]))
                sys.stdout.flush()
            first = os.path.join(work, "kyp.exe")
            if args.baseline_build_dir and not same(first, os.path.join(work, "baseline_kyp.exe")):
                sys.exit("kyp and the baseline kyp built different installers")
        load_after = os.getloadavg()

        medians = {name: {"wall": statistics.median(r[0] for r in rs), "cpu": statistics.median(r[1] for r in rs)}
                   for name, rs in runs.items()}
        print()
        print("medians of %d runs:" % max(1, args.repeat))
        for name in names:
            print("%-16s %6.2f s wall %7.2f s CPU" % (name, medians[name]["wall"], medians[name]["cpu"]))
        for name in kyps:
            for c in ("bzip2", "zlib"):
                peer = medians.get("makensis " + c)
                if peer:
                    print("%s / makensis %-5s wall %.2f  CPU %.2f" % (
                        name, c, medians[name]["wall"] / peer["wall"], medians[name]["cpu"] / peer["cpu"]))
        print("installer %d bytes; load average before %.1f, after %.1f (1 min), %d cores" % (
            os.path.getsize(os.path.join(work, "kyp.exe")), load_before[0], load_after[0], os.cpu_count()))
        print(json.dumps({"files": len(sizes), "bytes": sum(sizes), "runs": runs, "medians": medians,
                          "load": [load_before, load_after]}))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
