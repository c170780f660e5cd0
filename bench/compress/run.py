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
import resource
import stat
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def collect(total_mb):
    limit = total_mb << 20
    picked, size = [], 0
    sources = [("/usr/bin", lambda n: True),
               ("/usr/lib/x86_64-linux-gnu", lambda n: ".so" in n)]
    for folder, accept in sources:
        budget = limit // len(sources) if folder == "/usr/bin" else limit - size
        taken = 0
        for dirpath, dirnames, filenames in os.walk(folder):
            dirnames.sort()
            for name in sorted(filenames):
                path = os.path.join(dirpath, name)
                try:
                    st = os.lstat(path)
                except OSError:
                    continue
                if not stat.S_ISREG(st.st_mode) or not accept(name) or st.st_size == 0:
                    continue
                if st.st_size > (40 << 20) or not os.access(path, os.R_OK):
                    continue
                if taken + st.st_size > budget:
                    continue
                picked.append(path)
                taken += st.st_size
            if taken >= budget * 0.99:
                break
        size += taken
    return picked, size


def run_peer(argv, files):
    """Runs a compressor over every file in batches, each file its own stream; returns bytes and
    CPU seconds."""
    def cpu():
        r = resource.getrusage(resource.RUSAGE_CHILDREN)
        return r.ru_utime + r.ru_stime

    out, seconds = 0, 0.0
    for i in range(0, len(files), 200):
        start = cpu()
        p = subprocess.Popen(argv + files[i:i + 200], stdout=subprocess.PIPE)
        while True:
            chunk = p.stdout.read(1 << 20)
            if not chunk:
                break
            out += len(chunk)
        if p.wait() != 0:
            sys.exit("%s failed" % argv[0])
        seconds += cpu() - start
    return out, seconds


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
    gz = run_peer(["gzip", "-9", "-n", "-c"], files)
    bz = run_peer(["bzip2", "-9", "-c"], files)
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
