#!/usr/bin/python3
"""Delta benchmark: CDeltaEncoder (128 KB window, as the build stores deltas) against xdelta3 -9
and bsdiff on version pairs, with delta size, encoding time and peak memory (/usr/bin/time -v).

Pairs: two builds of a small and of a larger C program with a one-line source change; a
4.7 MB library with 200 KB inserted, with 200 KB deleted and with a block moved; a table of
small integers with edits and moved rows; the
source tree of this repository as a tar at an older commit and at HEAD; this repository's
platform_tests program built at those two commits (with debug information and stripped); a
large shared library with patched, inserted and deleted regions; and a small file cut from that
library (a reference far larger than the target). Every delta is applied again and compared.

With --installers, each pair (and files replaced by unrelated data of about their size) is also
built as an installer of two versions, the reference in the first and the target in the second
under the same name, and the installer's size is printed (build_bench --versions).

Usage: bench/delta/run.py [--build-dir DIR] [--old-commit REV] [--shift N] [--keep DIR] [--quick]
                          [--bench PROGRAM] [--installers [--build-bench PROGRAM]]
Installs xdelta3 and bsdiff with apt-get when they are missing (as root).
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from benchlib import ROOT, ensure_delta_peers, same
READER = os.path.join(ROOT, "tests", "readers", "delta.py")
BIG_LIBRARY = "/usr/lib/x86_64-linux-gnu/libz3.so.4"
MID_LIBRARY = "/usr/lib/x86_64-linux-gnu/libcrypto.so.3"


def c_program(functions, variant):
    lines = ["#include <stdio.h>", "#include <string.h>", "#include <stdlib.h>"]
    for i in range(functions):
        lines.append("int f%d(const char* s, int n) { int h = %d; for (int i = 0; i < n; ++i) "
                     "h = h * %d + s[i %% (int)strlen(s)]; if (h %% %d == 0) printf(\"f%d %%d\\n\", h); "
                     "return h ^ %d; }" % (i, i * 7 + 1, 31 + i % 17, 97 + i, i, i * 13))
    calls = " + ".join("f%d(argv[0], argc + %d)" % (i, i) for i in range(functions))
    lines.append("int main(int argc, char** argv) {")
    lines.append("  int total = %s;" % calls)
    lines.append('  puts("one");' if variant == 1 else '  puts("version two of the program"); fflush(stdout);')
    lines.append('  printf("%d\\n", total);')
    lines.append("  return 0;\n}")
    return "\n".join(lines) + "\n"


def compile_pair(work, name, functions):
    paths = []
    for v in (1, 2):
        src = os.path.join(work, "%s%d.c" % (name, v))
        exe = os.path.join(work, "%s%d" % (name, v))
        with open(src, "w") as f:
            f.write(c_program(functions, v))
        subprocess.run(["cc", "-O2", "-o", exe, src], check=True)
        paths.append(exe)
    return paths


def build_at(work, rev, label):
    """platform_tests built from the tree at rev (engines only, RelWithDebInfo)."""
    src = os.path.join(work, "src-" + label)
    os.makedirs(src)
    archive = subprocess.run(["git", "-C", ROOT, "archive", rev], check=True, capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", src], input=archive, check=True)
    bld = os.path.join(src, "build")
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["cmake", "-S", src, "-B", bld, "-G", "Ninja", "-DKYP_ENGINES_ONLY=ON",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True, **quiet)
    subprocess.run(["cmake", "--build", bld, "--target", "platform_tests"], check=True, **quiet)
    exe = os.path.join(work, "platform_tests-" + label)
    shutil.copy(os.path.join(bld, "tests", "platform_tests"), exe)
    stripped = exe + ".stripped"
    subprocess.run(["strip", "-o", stripped, exe], check=True)
    return exe, stripped


def tar_at(work, rev, label):
    path = os.path.join(work, "source-%s.tar" % label)
    with open(path, "wb") as f:
        subprocess.run(["git", "-C", ROOT, "archive", "--format=tar", rev], stdout=f, check=True)
    return path


def edited_library(work):
    data = bytearray(open(BIG_LIBRARY, "rb").read())
    rng = random.Random(7)
    for at in range(4096, len(data), 65536):  # scattered byte edits, as relinked addresses
        data[at:at + 4] = rng.randbytes(4)
    third = len(data) // 3
    data[third:third] = rng.randbytes(65536)                  # an inserted region
    del data[2 * third:2 * third + 32768]                     # a deleted region
    ref = os.path.join(work, "lib.old")
    new = os.path.join(work, "lib.new")
    shutil.copy(BIG_LIBRARY, ref)
    open(new, "wb").write(data)
    cut = os.path.join(work, "lib.cut")
    src = open(BIG_LIBRARY, "rb").read()
    n = len(src)
    open(cut, "wb").write(src[n // 10:n // 10 + 65536] + src[n // 2:n // 2 + 65536] + src[n - 70000:n - 4464])
    return ref, new, cut


def moved_data(work):
    """A library of about 4.7 MB with 200 KB inserted, with 200 KB deleted and with a 300 KB block
    moved, and a table of small integers (2.4 MB) with scattered edits and a moved run of rows."""
    lib = open(MID_LIBRARY, "rb").read()
    rng = random.Random(11)
    n = len(lib)
    third = n // 3
    cases = {
        "inserted": lib[:third] + rng.randbytes(200 * 1024) + lib[third:],
        "deleted": lib[:third] + lib[third + 200 * 1024:],
        "moved": lib[:third] + lib[2 * third:2 * third + 300 * 1024] + lib[third:2 * third] + lib[2 * third + 300 * 1024:],
    }
    ref = os.path.join(work, "mid.old")
    shutil.copy(MID_LIBRARY, ref)
    pairs = []
    for name, data in cases.items():
        path = os.path.join(work, "mid." + name)
        open(path, "wb").write(data)
        pairs.append(("%s (%.1f MB), 200 KB %s" % (os.path.basename(MID_LIBRARY), n / 1e6, name)
                      if name != "moved" else "%s, 300 KB block moved" % os.path.basename(MID_LIBRARY), ref, path))
    rows = [[rng.randrange(16) for _ in range(8)] for _ in range(76800)]  # 76,800 rows of 8 u32
    table_old = b"".join(v.to_bytes(4, "little") for row in rows for v in row)
    for i in range(0, len(rows), 97):
        rows[i][rng.randrange(8)] = rng.randrange(16)
    rows[20000:20000] = rows[60000:61000]
    del rows[61000:62000]
    table_new = b"".join(v.to_bytes(4, "little") for row in rows for v in row)
    old = os.path.join(work, "table.old")
    new = os.path.join(work, "table.new")
    open(old, "wb").write(table_old)
    open(new, "wb").write(table_new)
    pairs.append(("table of small integers (2.4 MB), edited", old, new))
    return pairs


def timed(argv):
    """Runs argv under /usr/bin/time -v; returns (seconds, peak resident kB, stdout)."""
    start = time.monotonic()
    r = subprocess.run(["/usr/bin/time", "-v"] + argv, capture_output=True, text=True)
    seconds = time.monotonic() - start
    if r.returncode != 0:
        sys.exit("%s failed:\n%s" % (argv[0], r.stderr))
    peak = 0
    for line in r.stderr.splitlines():
        if "Maximum resident set size" in line:
            peak = int(line.split(":")[1])
    return seconds, peak, r.stdout


def measure(work, bench, shift, name, ref, new):
    out = {}
    d = os.path.join(work, "d")
    rebuilt = os.path.join(work, "rebuilt")
    runs = {
        "ours": ([bench, new, ref, d + ".ours", str(shift)],
                 [sys.executable, READER, "apply", ref, d + ".ours", rebuilt]),
        "xdelta3": (["xdelta3", "-9", "-e", "-f", "-s", ref, new, d + ".xd"],
                    ["xdelta3", "-d", "-f", "-s", ref, d + ".xd", rebuilt]),
        "bsdiff": (["bsdiff", ref, new, d + ".bs"], ["bspatch", ref, rebuilt, d + ".bs"]),
    }
    for tool, (encode, decode) in runs.items():
        seconds, peak, _ = timed(encode)
        delta = encode[3] if tool == "ours" else encode[-1]
        subprocess.run(decode, check=True, stdout=subprocess.DEVNULL)
        if not same(rebuilt, new):
            sys.exit("%s: %s did not rebuild the target" % (name, tool))
        out[tool] = {"bytes": os.path.getsize(delta), "seconds": seconds, "peak_kb": peak}
    return out


def installer_sizes(work, build_bench, pairs):
    """Installer bytes of two versions per pair: the reference, then the target under its name."""
    rng = random.Random(5)
    replaced = []
    for name, ref in (("C program", pairs[0][2]), (os.path.basename(MID_LIBRARY), pairs[2][1])):
        path = os.path.join(work, "replaced.%d" % len(replaced))
        open(path, "wb").write(rng.randbytes(os.path.getsize(ref)))
        replaced.append(("%s replaced by random bytes" % name, ref, path))
    # Source text replaced by other source text: short shared fragments make a poor delta.
    texts = []
    for folder in ("common", os.path.join("installer", "build")):
        texts.append(b"".join(open(os.path.join(ROOT, folder, f), "rb").read()
                              for f in sorted(os.listdir(os.path.join(ROOT, folder))) if f.endswith(".cpp")))
    n = min(len(t) for t in texts)
    for k, t in enumerate(texts):
        open(os.path.join(work, "text.%d" % k), "wb").write(t[:n])
    replaced.append(("C++ source replaced by other source", os.path.join(work, "text.0"), os.path.join(work, "text.1")))
    rows = []
    for name, ref, new in pairs + replaced:
        folders = []
        for v, path in enumerate((ref, new)):
            folder = os.path.join(work, "inst", "v%d" % (v + 1))
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            shutil.copy(path, os.path.join(folder, "file.bin"))
            folders.append(folder)
        out = os.path.join(work, "inst", "setup.exe")
        r = subprocess.run([build_bench, "--versions", out] + folders, check=True, capture_output=True, text=True)
        rows.append((name, os.path.getsize(ref), os.path.getsize(new), json.loads(r.stdout)))
    print()
    print("%-46s %10s %10s | %10s %8s" % ("installer of two versions", "reference", "target", "installer", "s build"))
    for name, rs, ts, r in rows:
        print("%-46s %10d %10d | %10d %8.2f" % (name, rs, ts, r["installer"], r["build_seconds"]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    ap.add_argument("--old-commit", default="HEAD~15")
    ap.add_argument("--shift", type=int, default=3)
    ap.add_argument("--keep", help="folder for the pairs and deltas (kept)")
    ap.add_argument("--quick", action="store_true",
                    help="only the C programs, the moved-data pairs and the table (no builds of this tree)")
    ap.add_argument("--bench", help="delta_bench program to measure (default: the one in the build folder)")
    ap.add_argument("--installers", action="store_true", help="also build a two-version installer of each pair")
    ap.add_argument("--build-bench", help="build_bench program for --installers (default: the build folder's)")
    args = ap.parse_args()

    ensure_delta_peers()
    subprocess.run(["cmake", "--build", args.build_dir, "--target", "delta_bench"], check=True,
                   stdout=subprocess.DEVNULL)
    bench = args.bench or os.path.join(args.build_dir, "bench", "delta_bench")
    work = args.keep or tempfile.mkdtemp(prefix="delta-bench-")
    os.makedirs(work, exist_ok=True)
    try:
        pairs = []
        pairs.append(("C program, one-line change",) + tuple(compile_pair(work, "small", 4)))
        pairs.append(("C program of 400 functions, one-line change",) + tuple(compile_pair(work, "large", 400)))
        pairs += moved_data(work)
        if not args.quick:
            pairs.append(("source tar, %s vs HEAD" % args.old_commit, tar_at(work, args.old_commit, "old"),
                          tar_at(work, "HEAD", "new")))
            old_exe, old_stripped = build_at(work, args.old_commit, "old")
            new_exe, new_stripped = build_at(work, "HEAD", "new")
            pairs.append(("platform_tests, two commits", old_exe, new_exe))
            pairs.append(("platform_tests stripped, two commits", old_stripped, new_stripped))
            lib_old, lib_new, lib_cut = edited_library(work)
            pairs.append(("libz3 (22 MB) edited", lib_old, lib_new))
            pairs.append(("192 KB cut from libz3 (reference 118x larger)", lib_old, lib_cut))

        results = []
        for name, ref, new in pairs:
            r = measure(work, bench, args.shift, name, ref, new)
            results.append((name, os.path.getsize(ref), os.path.getsize(new), r))

        hdr = "%-46s %10s | %10s %10s %10s | %7s %7s %7s | %7s %7s %7s"
        print(hdr % ("pair", "target", "ours", "xdelta3", "bsdiff", "s ours", "s xd3", "s bsd",
                     "MB ours", "MB xd3", "MB bsd"))
        tot = {t: [0, 0.0] for t in ("ours", "xdelta3", "bsdiff")}
        for name, rs, ts, r in results:
            print("%-46s %10d | %10d %10d %10d | %7.2f %7.2f %7.2f | %7.1f %7.1f %7.1f" % (
                name, ts, r["ours"]["bytes"], r["xdelta3"]["bytes"], r["bsdiff"]["bytes"],
                r["ours"]["seconds"], r["xdelta3"]["seconds"], r["bsdiff"]["seconds"],
                r["ours"]["peak_kb"] / 1024, r["xdelta3"]["peak_kb"] / 1024, r["bsdiff"]["peak_kb"] / 1024))
            for t in tot:
                tot[t][0] += r[t]["bytes"]
                tot[t][1] += r[t]["seconds"]
        print()
        print("%-46s %10s %10s %10s %10s" % ("ratios (ours / peer)", "size/xd3", "size/bsd", "time/xd3", "time/bsd"))
        for name, rs, ts, r in results:
            o, x, b = r["ours"], r["xdelta3"], r["bsdiff"]
            print("%-46s %10.2f %10.2f %10.2f %10.2f" % (name, o["bytes"] / x["bytes"], o["bytes"] / b["bytes"],
                                                       o["seconds"] / x["seconds"], o["seconds"] / b["seconds"]))
        print("%-46s %10.2f %10.2f %10.2f %10.2f" % (
            "all pairs (sums)", tot["ours"][0] / tot["xdelta3"][0], tot["ours"][0] / tot["bsdiff"][0],
            tot["ours"][1] / tot["xdelta3"][1], tot["ours"][1] / tot["bsdiff"][1]))
        print(json.dumps([{"pair": n, "reference": rs, "target": ts, **r} for n, rs, ts, r in results]),
              file=open(os.path.join(work, "results.json"), "w"))
        if args.installers:
            if not args.build_bench:
                subprocess.run(["cmake", "--build", args.build_dir, "--target", "build_bench"], check=True,
                               stdout=subprocess.DEVNULL)
            installer_sizes(work, args.build_bench or os.path.join(args.build_dir, "bench", "build_bench"), pairs)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
