#!/usr/bin/python3
"""Benchmark of the patch builder's deflate-variant compressor against gzip -9.

Builds a corpus of real files (programs and shared libraries from /usr/bin and
/usr/lib/x86_64-linux-gnu, and text from /usr/include and /usr/share/perl, sorted by path, none
over 40 MB), compresses each file on its own with both tools (as a patch stores whole files), and
prints sizes, ratios and times. gzip's sizes are shown as written and without its 18 bytes of
header and trailer per file, which the variant stream does not have.

Usage: bench/patch_compress/run.py [--build-dir DIR] [--mb N]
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
    """Half binaries, half text, in path order."""
    picked, size = [], 0
    sources = [("/usr/bin", lambda n: True, 0.25),
               ("/usr/lib/x86_64-linux-gnu", lambda n: ".so" in n, 0.25),
               ("/usr/include", lambda n: True, 0.25),
               ("/usr/share/perl", lambda n: True, 0.25)]
    for folder, accept, share in sources:
        budget = int((total_mb << 20) * share)
        paths, taken = pick_files(folder, accept, budget)
        picked += paths
        size += taken
    return picked, size


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    ap.add_argument("--mb", type=int, default=100)
    args = ap.parse_args()

    subprocess.run(["cmake", "--build", args.build_dir, "--target", "patch_compress_bench"], check=True,
                   stdout=subprocess.DEVNULL)
    files, total = collect(args.mb)
    print("corpus: %d files, %.1f MB" % (len(files), total / 1e6))
    with tempfile.NamedTemporaryFile("w", suffix=".list", delete=False) as f:
        f.write("\n".join(files) + "\n")
        listfile = f.name
    try:
        r = subprocess.run([os.path.join(args.build_dir, "bench", "patch_compress_bench"), listfile],
                           check=True, capture_output=True, text=True)
    finally:
        os.unlink(listfile)
    ours = json.loads(r.stdout)
    assert ours["in"] == total, "the corpus changed while running"
    gz_out, gz_sec, _ = compress_each(["gzip", "-9", "-n", "-c"], files)
    gz_payload = gz_out - 18 * len(files)

    rows = [("deflate variant", ours["out"], ours["seconds"]),
            ("gzip -9", gz_out, gz_sec),
            ("gzip -9 without headers", gz_payload, gz_sec)]
    print("%-26s %14s %8s %9s %9s" % ("tool", "bytes", "ratio", "seconds", "MB/s"))
    for name, size, secs in rows:
        print("%-26s %14d %7.2f%% %9.2f %9.2f" % (name, size, 100.0 * size / total, secs, total / 1e6 / secs))
    print("size  variant/gzip %.4f  variant/gzip-payload %.4f" % (ours["out"] / gz_out, ours["out"] / gz_payload))
    print("time  variant/gzip %.2f" % (ours["seconds"] / gz_sec))


if __name__ == "__main__":
    main()
