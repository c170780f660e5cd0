#!/usr/bin/python3
"""Build benchmark: a whole kyp build against makensis building the same files.

Copies about 200 MB of real files (shared libraries, programs and documentation under /usr, sorted
by path, none over 40 MB) into a scratch tree, then
  * builds a kyp installer of the tree (one version, normal compression: zlib or bzip2 per file,
    whichever is smaller, identical files stored once) and times the compression layer alone on
    the same files;
  * builds an NSIS installer of the tree twice, with "SetCompressor zlib" and with
    "SetCompressor bzip2" (not solid), each file its own stream as in kyp.
  * compresses every file with gzip -9 and with bzip2 -9 (each file its own stream), the peer of
    kyp's best-of-both;
  * builds the kyp installer again with one worker thread, for the gain of the worker threads.
The kyp build and the two makensis builds run --repeat times in turn (default 3) and their medians
are compared; the kyp builds run under /usr/bin/time -v, which also gives their peak memory.
Prints sizes, times, and the ratios kyp / makensis and kyp / (gzip -9 + bzip2 -9), and kyp's
time per MB against the compression alone.

Usage: bench/build/run.py [--build-dir DIR] [--mb N] [--repeat N] [--keep]

Needs the build_bench target (cmake --build DIR --target build_bench) and makensis, which the
project's dependency script does not install: apt-get install -y nsis (for this benchmark only).
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import statistics
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from benchlib import ROOT, compress_each, makensis_build, makensis_path, pick_files, time_v


def collect(total_mb):
    """(source path, path in the tree) pairs, about total_mb MB: half libraries, a third programs,
    the rest documentation."""
    limit = total_mb << 20
    plan = [("/usr/lib/x86_64-linux-gnu", "lib", lambda n: ".so" in n, limit // 2),
            ("/usr/bin", "bin", lambda n: True, limit // 3),
            ("/usr/share/doc", "doc", lambda n: True, limit - limit // 2 - limit // 3)]
    picked = []
    total = 0
    for folder, target, accept, budget in plan:
        paths, taken = pick_files(folder, accept, budget)
        picked += [(path, os.path.join(target, os.path.relpath(path, folder))) for path in paths]
        total += taken
    return picked, total


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    ap.add_argument("--mb", type=int, default=200)
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--repeat", type=int, default=3,
                    help="runs of the kyp build and of each makensis, alternately; medians are compared")
    args = ap.parse_args()

    bench = os.path.join(args.build_dir, "bench", "build_bench")
    if not os.path.exists(bench):
        sys.exit("build_bench not built: cmake --build %s --target build_bench" % args.build_dir)
    makensis_path()

    work = tempfile.mkdtemp(prefix="kyp_build_bench_")
    try:
        files, total = collect(args.mb)
        tree = os.path.join(work, "tree")
        for src, rel in files:
            dst = os.path.join(tree, rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copyfile(src, dst)
        mb = total / 1048576.0
        print("corpus: %d files, %.1f MB" % (len(files), mb))

        # The kyp build and both makensis builds in turn, so that load on the machine hits them alike.
        runs, nsis_runs = [], {"zlib": [], "bzip2": []}
        for _ in range(max(1, args.repeat)):
            runs.append(time_v([bench, tree, os.path.join(work, "kyp.exe")]))
            for compressor in nsis_runs:
                nsis_runs[compressor].append(makensis_build(tree, work, compressor))
        peak = max(r[2] for r in runs)
        kyp = json.loads(runs[-1][3])
        for key in ("build_seconds", "build_cpu", "compress_seconds", "compress_cpu"):
            kyp[key] = statistics.median(json.loads(r[3])[key] for r in runs)
        kyp["size"] = os.path.getsize(os.path.join(work, "kyp.exe"))
        kyp["peak_kb"] = peak
        nsis = {c: {"seconds": statistics.median(r[0] for r in rs), "cpu": statistics.median(r[1] for r in rs),
                    "size": rs[-1][2]} for c, rs in nsis_runs.items()}
        wall1, cpu1, peak1, out1 = time_v([bench, "--engine-only", tree, os.path.join(work, "kyp1.exe")],
                                          env=dict(os.environ, KYP_BENCH_WORKERS="1"))
        one = json.loads(out1)
        if os.path.getsize(os.path.join(work, "kyp1.exe")) != kyp["size"]:
            sys.exit("one worker and several built different installers")

        paths = [os.path.join(tree, rel) for _, rel in files]
        gz = compress_each(["gzip", "-9", "-c"], paths)
        bz = compress_each(["bzip2", "-9", "-c"], paths)

        print()
        print("%-24s %14s %10s %10s %10s" % ("", "size (bytes)", "wall s", "CPU s", "CPU s/MB"))
        rows = [("kyp build", kyp["size"], kyp["build_seconds"], kyp["build_cpu"]),
                ("kyp compression alone", kyp["compressed"], kyp["compress_seconds"], kyp["compress_cpu"])]
        rows += [("makensis " + c, nsis[c]["size"], nsis[c]["seconds"], nsis[c]["cpu"]) for c in ("zlib", "bzip2")]
        for name, size, wall, cpu in rows:
            print("%-24s %14d %10.2f %10.2f %10.4f" % (name, size, wall, cpu, cpu / mb))
        print()
        for c in ("zlib", "bzip2"):
            print("kyp / makensis %-6s size %.3f  CPU time %.2f  wall time %.2f" % (
                c, kyp["size"] / nsis[c]["size"], kyp["build_cpu"] / nsis[c]["cpu"],
                kyp["build_seconds"] / nsis[c]["seconds"]))
        peers_wall, peers_cpu = gz[1] + bz[1], gz[2] + bz[2]
        print("kyp / (gzip -9 + bzip2 -9): wall time %.2f, CPU time %.2f; size against gzip -9 %.3f, "
              "against bzip2 -9 %.3f" % (kyp["build_seconds"] / peers_wall, kyp["build_cpu"] / peers_cpu,
                                         kyp["size"] / gz[0], kyp["size"] / bz[0]))
        print("kyp build / compression alone, CPU time per MB: %.3f" % (kyp["build_cpu"] / kyp["compress_cpu"]))
        print("kyp build, several workers / one worker: wall time %.2f, CPU time %.2f" % (
            kyp["build_seconds"] / one["build_seconds"], kyp["build_cpu"] / one["build_cpu"]))
        print("kyp peak memory: %.1f MB (several workers), %.1f MB (one)" % (peak / 1024.0, peak1 / 1024.0))
        print(json.dumps({"mb": mb, "files": len(files), "kyp": kyp, "one_worker": one, "nsis": nsis,
                          "gzip9": gz, "bzip2_9": bz}))
    finally:
        if args.keep:
            print("kept in", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
