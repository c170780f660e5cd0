#!/usr/bin/python3
"""Patch build with one worker thread against one per core: wall and CPU seconds, peak memory,
and a check that both patches are the same bytes.

The pair is run.py's tree of shared libraries (about --mb MB of /usr/lib/x86_64-linux-gnu *.so
files and the same tree with bytes changed, regions inserted and deleted, a few files removed and
added).

Usage: bench/patch/workers.py [--build-dir DIR] [--mb N] [--fastest] [--keep DIR]
"""

import argparse
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
sys.path.insert(0, HERE)
from benchlib import ROOT, same, time_v  # noqa: E402
import run as patch_run  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    ap.add_argument("--mb", type=int, default=150, help="size of the shared-library tree")
    ap.add_argument("--fastest", action="store_true", help="build with the fastest flag")
    ap.add_argument("--keep", help="folder for the pair (kept; a pair there is reused)")
    args = ap.parse_args()
    bench = patch_run.built_patch_bench(args.build_dir)
    work = args.keep or tempfile.mkdtemp(prefix="patch-workers-")
    os.makedirs(work, exist_ok=True)
    try:
        name, old, new = patch_run.library_pair(work, args.mb)
        print("%s: old %.1f MB, new %.1f MB, %d cores" % (name, patch_run.tree_size(old) / 1e6,
                                                          patch_run.tree_size(new) / 1e6, os.cpu_count()))
        flags = ["--fastest"] if args.fastest else []
        results = {}
        for label, workers in (("1 worker", "1"), ("all workers", "0")):
            out = os.path.join(work, "patch-%s.exe" % workers)
            results[label] = time_v([bench, old, new, out] + flags, env=dict(os.environ, KYP_BENCH_WORKERS=workers))
            results[label] += (out,)
        if not same(results["1 worker"][4], results["all workers"][4]):
            sys.exit("one worker and several built different patches")
        print("%-12s %9s %9s %12s" % ("", "wall s", "CPU s", "peak MB"))
        for label, (wall, cpu, peak, _, _) in results.items():
            print("%-12s %9.2f %9.2f %12.1f" % (label, wall, cpu, peak / 1024))
        print("wall time, all workers / 1 worker: %.2f (patches identical, %d bytes)" % (
            results["all workers"][0] / results["1 worker"][0], os.path.getsize(results["1 worker"][4])))
        for _, _, _, _, out in results.values():
            os.unlink(out)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
