#!/usr/bin/python3
"""Compression benchmark: CompressBest (best-of and fast) against gzip -9 and bzip2 -9.

Builds a corpus of about 200 MB of real programs and shared libraries (regular files under
/usr/bin and /usr/lib/x86_64-linux-gnu, sorted by path, none over 40 MB), compresses each file
on its own with every tool (as an installer stores files), and prints sizes, ratios and CPU
times (user + system, so that other work on the machine disturbs them less).

Usage: bench/compress/run.py [--build-dir DIR] [--mb N]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from benchlib import ROOT, compress_each, pick_files


def collect(total_mb):
    limit = total_mb << 20
    picked, size = [], 0
    sources = [("/usr/bin", lambda n: True),
               ("/usr/lib/x86_64-linux-gnu", lambda n: ".so" in n)]
    for folder, accept in sources:
        budget = limit // len(sources) if folder == "/usr/bin" else limit - size
        paths, taken = pick_files(folder, accept, budget)
        picked += paths
        size += taken
    return picked, size


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    ap.add_argument("--mb", type=int, default=200)
    args = ap.parse_args()

    subprocess.run(["cmake", "--build", args.build_dir, "--target", "compress_bench"], check=True,
                   stdout=subprocess.DEVNULL)
    files, total = collect(args.mb)
    print("corpus: %d files, %.1f MB" % (len(files), total / 1e6))
    with tempfile.NamedTemporaryFile("w", suffix=".list", delete=False) as f:
        f.write("\n".join(files) + "\n")
        listfile = f.name
    try:
        r = subprocess.run([os.path.join(args.build_dir, "bench", "compress_bench"), listfile],
                           check=True, capture_output=True, text=True)
    finally:
        os.unlink(listfile)
    ours = json.loads(r.stdout)
    assert ours["best"]["in"] == total, "the corpus changed while running"

    rows = [("CompressBest best-of", ours["best"]["out"], ours["best"]["seconds"]),
            ("CompressBest fast (zlib)", ours["fast"]["out"], ours["fast"]["seconds"])]
    gz_out, _, gz_cpu = compress_each(["gzip", "-9", "-n", "-c"], files)
    bz_out, _, bz_cpu = compress_each(["bzip2", "-9", "-c"], files)
    gz, bz = (gz_out, gz_cpu), (bz_out, bz_cpu)
    rows += [("gzip -9", gz[0], gz[1]), ("bzip2 -9", bz[0], bz[1])]

    print("%-26s %14s %8s %9s %9s" % ("tool", "bytes", "ratio", "CPU s", "MB/s"))
    for name, size, secs in rows:
        print("%-26s %14d %7.2f%% %9.2f %9.2f" % (name, size, 100.0 * size / total, secs, total / 1e6 / secs))
    print("best-of picked zlib for %d files, bzip2 for %d" %
          (ours["best"]["zlib_files"], ours["best"]["bzip2_files"]))
    best, fast = ours["best"], ours["fast"]
    print("size  best/gzip %.3f  best/bzip2 %.3f  fast/gzip %.3f" %
          (best["out"] / gz[0], best["out"] / bz[0], fast["out"] / gz[0]))
    print("time  best/gzip %.2f  best/bzip2 %.2f  fast/gzip %.2f" %
          (best["seconds"] / gz[1], best["seconds"] / bz[1], fast["seconds"] / gz[1]))


if __name__ == "__main__":
    main()
