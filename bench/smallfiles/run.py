#!/usr/bin/python3
"""Many small files: `kyp /B` against the build engine alone, and opening a project whose folder
gained the files.

For each count (default 5,000, 20,000 and 50,000) a tree of that many small real files (under
16 KB, from /usr/share, /usr/lib and /usr/include; spread over folders of 500) is made, then
  * a project over the tree is written while the tree is still empty (build_bench --save-project);
  * opening it again scans the folder that gained the files (build_bench --rescan: load + re-scan);
  * `kyp PROJECT /B /O OUT` builds it the way a user's batch run does (open, re-scan, build, log to
    standard output), timed as a whole with /usr/bin/time (wall, CPU, peak memory);
  * build_bench --engine-only builds the same project with the engine alone, a program without a
    window: it loads the project, scans its folders again and builds; its build is timed inside it
    and its whole run with /usr/bin/time; both installers must be the same bytes;
  * makensis builds the same tree with "SetCompressor bzip2" (not solid; skipped with --no-nsis).
kyp /B, the engine and makensis run --repeat times each, in turn (kyp /B and the engine taking
turns to go first, each after the earlier writes are on disk); the medians are compared.
Prints the times, two ratios per count (kyp /B against the engine's whole run, which does all the
work of kyp /B without its window, and against the engine's build alone), and the time per file of
each step, so that growth that is not linear shows as a rising time per file.

With --sizes MIN-MAX every file is cut to a size between MIN and MAX bytes (seeded; the first
bytes of its source, repeated when the source is shorter): tiny files, where the cost of handing a
file over counts more than its bytes.

With --shape the files are made, not copied: `records` gives file i the numbered record
(b"record %06d\n" % i) * 3 (all of one length, alike but for a few digits; in 100 folders), `lines`
gives it (b"line %d\n" % i) * (1 + i % 40) (tiny, forty lengths). Files of one length whose bytes
differ only a little are where finding identical data must not compare every file with every other.
The machine's load average is printed with each count: times taken on a busy machine compare only
within one run.

`--shape copies` makes a tree of each count's files in 19 sizes (4 KB to 171 KB, pieces of real
files from /usr/lib), about a third of the files (and of the bytes) exact copies of an earlier file
of their size, and the same tree without the copies. `kyp /B` builds each
tree --repeat times, taking turns (all workers): the medians of wall and CPU time (user plus
system) and the ratios of the tree with copies to the one without. Every installer of a tree must
be the same bytes: kyp /B's and the engine's (build_bench --engine-only) with one worker and with
eight, and with --baseline-build-dir another build's engine with one and eight workers too. Only
kyp /B and build_bench are needed.

Usage: bench/smallfiles/run.py [--build-dir DIR] [--counts 5000,20000,50000] [--repeat N] [--keep]
                               [--no-nsis] [--sizes MIN-MAX] [--shape real|records|lines|copies]
                               [--baseline-build-dir DIR]
Needs the build_bench and kyp targets, and makensis (apt-get install -y nsis) unless --no-nsis.
"""

import argparse
import contextlib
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


def small_files(count):
    """Paths of `count` small real files (repeated when there are fewer)."""
    found = []
    for top in ("/usr/share", "/usr/lib", "/usr/include"):
        paths, _ = pick_files(top, lambda n: True, 1 << 62, max_size=16383, max_count=count - len(found))
        found += paths
        if len(found) >= count:
            return found
    return [found[i % len(found)] for i in range(count)]


@contextlib.contextmanager
def scratch(prefix, keep):
    """A scratch folder, removed afterwards unless kept."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        yield work
    finally:
        if keep:
            print("kept in", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def print_load(load):
    print("%6s load average %.1f %.1f %.1f before, %.1f %.1f %.1f after" % (("",) + tuple(load)))
    sys.stdout.flush()


COPY_SIZES = [int(4096 * 1.23 ** k) for k in range(19)]


def corpus(size):
    """About `size` bytes of real files under /usr/lib, one after another."""
    paths, _ = pick_files("/usr/lib", lambda n: True, size, max_size=4 << 20)
    data = bytearray()
    for path in paths:
        with open(path, "rb") as f:
            data += f.read()
    return bytes(data)


def copies_trees(count, work):
    """A tree of `count` files in COPY_SIZES with copies (work/copies), and the same tree without them
    (work/nocopies): (bytes copied, bytes)."""
    rng = random.Random(19)
    blob = corpus(64 << 20)
    trees = (os.path.join(work, "copies"), os.path.join(work, "nocopies"))
    earlier = {}  # size -> pieces so far
    copied = total = 0

    def piece(size):
        at = rng.randrange(len(blob) - size)
        return blob[at:at + size]

    for i in range(count):
        size = COPY_SIZES[i % len(COPY_SIZES)]
        same_size = earlier.setdefault(size, [])
        copy = same_size and rng.random() < 1 / 3
        data = rng.choice(same_size) if copy else piece(size)
        if copy:
            copied += size
        else:
            same_size.append(data)
        total += size
        for tree in trees[:1] if copy else trees:
            folder = os.path.join(tree, "d%02d" % (i // 200))
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "%05d.bin" % i), "wb") as f:
                f.write(data)
    return copied, total


def run_copies(args, bench, kyp, env):
    """The --shape copies measurement (see the module's text)."""
    baseline = os.path.join(args.baseline_build_dir, "bench", "build_bench") if args.baseline_build_dir else None
    results = []
    for count in [int(c) for c in args.counts.split(",")]:
        with scratch("kyp_copies_bench_", args.keep) as work:
            projects, outs = {}, {}
            for name in ("copies", "nocopies"):
                projects[name] = os.path.join(work, name + ".kpj")
                outs[name] = os.path.join(work, name + ".exe")
                subprocess.run([bench, "--save-project", projects[name], os.path.join(work, name),
                                outs[name]], check=True)
            copied, total = copies_trees(count, work)
            runs = {"copies": [], "nocopies": []}
            load_before = os.getloadavg()
            for i in range(max(1, args.repeat)):
                for name in (("copies", "nocopies") if i % 2 == 0 else ("nocopies", "copies")):
                    os.sync()
                    runs[name].append(time_v([kyp, projects[name], "/O", outs[name], "/B"], env=env))
            load_after = os.getloadavg()
            same_bytes = True
            for name in ("copies", "nocopies"):
                for engine in [bench] + ([baseline] if baseline else []):
                    for workers in ("1", "8"):
                        other = os.path.join(work, "engine.exe")
                        subprocess.run([engine, "--engine-only", projects[name], other], check=True,
                                       stdout=subprocess.DEVNULL,
                                       env=dict(os.environ, KYP_BENCH_WORKERS=workers))
                        if not same(outs[name], other):
                            print("%s: %s with %s workers built other bytes" % (name, engine, workers))
                            same_bytes = False
            row = {"files": count, "mb": total / 1048576.0, "copied_mb": copied / 1048576.0,
                   "same_bytes": same_bytes, "load": [round(x, 1) for x in load_before + load_after]}
            for name in ("copies", "nocopies"):
                row[name + "_wall"] = statistics.median(r[0] for r in runs[name])
                row[name + "_cpu"] = statistics.median(r[1] for r in runs[name])
                row[name + "_walls"] = [r[0] for r in runs[name]]
                row[name + "_cpus"] = [r[1] for r in runs[name]]
            results.append(row)
            print("%6d files %6.1f MB (%.1f MB copies): with copies %.2f s wall, %.2f s CPU; without %.2f s "
                  "wall, %.2f s CPU; ratio wall %.2f, CPU %.2f; same bytes: %s" % (
                      count, row["mb"], row["copied_mb"], row["copies_wall"], row["copies_cpu"],
                      row["nocopies_wall"], row["nocopies_cpu"], row["copies_wall"] / row["nocopies_wall"],
                      row["copies_cpu"] / row["nocopies_cpu"], same_bytes))
            print_load(row["load"])
    print(json.dumps(results))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    ap.add_argument("--counts", default="5000,20000,50000")
    ap.add_argument("--repeat", type=int, default=5, help="runs of kyp /B and of the engine per count")
    ap.add_argument("--keep", action="store_true")
    ap.add_argument("--no-nsis", action="store_true", help="without makensis")
    ap.add_argument("--sizes", help="MIN-MAX: every file cut to a size in this range")
    ap.add_argument("--shape", choices=("real", "records", "lines", "copies"), default="real",
                    help="real files (default), files made as numbered records or lines, or two trees "
                    "with and without copies")
    ap.add_argument("--baseline-build-dir", help="with --shape copies: another build whose engine must "
                    "make the same bytes")
    args = ap.parse_args()
    if not args.no_nsis and args.shape != "copies":
        makensis_path()
    bench = os.path.join(args.build_dir, "bench", "build_bench")
    kyp = os.path.join(args.build_dir, "bin", "kyp")
    for path in (bench, kyp):
        if not os.path.exists(path):
            sys.exit("%s not built" % path)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="kyp_cfg_"))
    if args.shape == "copies":
        run_copies(args, bench, kyp, env)
        return

    sizes = [int(x) for x in args.sizes.split("-")] if args.sizes else None
    rng = random.Random(40)
    results = []
    for count in [int(c) for c in args.counts.split(",")]:
        with scratch("kyp_small_bench_", args.keep) as work:
            tree = os.path.join(work, "tree")
            os.makedirs(tree)
            project = os.path.join(work, "p.kpj")
            out = os.path.join(work, "batch.exe")
            subprocess.run([bench, "--save-project", project, tree, out], check=True)
            files = small_files(count) if args.shape == "real" else []
            total = 0
            for i in range(count if args.shape != "real" else 0):
                if args.shape == "records":
                    folder, data = "d%03d" % (i % 100), (b"record %06d\n" % i) * 3
                else:
                    folder, data = "d%03d" % (i // 500), (b"line %d\n" % i) * (1 + i % 40)
                os.makedirs(os.path.join(tree, folder), exist_ok=True)
                with open(os.path.join(tree, folder, "%05d.txt" % i), "wb") as f:
                    f.write(data)
                total += len(data)
            for i, src in enumerate(files):
                folder = os.path.join(tree, "d%03d" % (i // 500))
                os.makedirs(folder, exist_ok=True)
                # Names the installer's code page holds: the number and the source's ASCII extension.
                ext = os.path.splitext(src)[1]
                ext = ext if ext.isascii() and ext[1:].isalnum() else ".dat"
                dst = os.path.join(folder, "%05d%s" % (i, ext))
                if sizes:
                    with open(src, "rb") as f:
                        data = f.read(sizes[1]) or b"\0"
                    n = rng.randint(sizes[0], sizes[1])
                    with open(dst, "wb") as f:
                        f.write((data * (n // len(data) + 1))[:n])
                else:
                    shutil.copyfile(src, dst)
                total += os.path.getsize(dst)
            rescan = json.loads(subprocess.run([bench, "--rescan", project], check=True,
                                               stdout=subprocess.PIPE).stdout)
            engine_out = os.path.join(work, "engine.exe")
            kyp_runs, engine_runs, nsis_runs = [], [], []
            load_before = os.getloadavg()
            def run_kyp():
                kyp_runs.append(time_v([kyp, project, "/O", out, "/B"], env=env))

            def run_engine():
                run = time_v([bench, "--engine-only", project, engine_out])
                engine_runs.append(dict(json.loads(run[3]), run_wall=run[0]))

            for i in range(max(1, args.repeat)):
                # Each starts with the earlier runs' writes on disk, and each goes first every
                # other time, so neither pays for the other's output.
                for step in ((run_kyp, run_engine) if i % 2 == 0 else (run_engine, run_kyp)):
                    os.sync()
                    step()
                if not args.no_nsis:
                    os.sync()
                    nsis_runs.append(makensis_build(tree, work, "bzip2"))
            load_after = os.getloadavg()
            wall = statistics.median(r[0] for r in kyp_runs)
            cpu = statistics.median(r[1] for r in kyp_runs)
            peak = max(r[2] for r in kyp_runs)
            log = kyp_runs[-1][3]
            row = {"files": count, "mb": total / 1048576.0, "rescan": rescan["rescan_seconds"], "kyp_wall": wall,
                   "kyp_walls": [r[0] for r in kyp_runs], "kyp_cpu": cpu, "kyp_peak_kb": peak,
                   "engine_wall": statistics.median(e["build_seconds"] for e in engine_runs),
                   "engine_run": statistics.median(e["run_wall"] for e in engine_runs),
                   "engine_runs": [e["run_wall"] for e in engine_runs],
                   "engine_walls": [e["build_seconds"] for e in engine_runs],
                   "engine_cpu": statistics.median(e["build_cpu"] for e in engine_runs), "log_rows": log.count("\n"),
                   "same_bytes": same(out, engine_out),
                   "nsis_bzip2_wall": statistics.median(r[0] for r in nsis_runs) if nsis_runs else None,
                   "nsis_bzip2_cpu": statistics.median(r[1] for r in nsis_runs) if nsis_runs else None,
                   "nsis_bzip2_walls": [r[0] for r in nsis_runs], "shape": args.shape,
                   "load": [round(x, 1) for x in load_before + load_after],
                   "nsis_bzip2_size": nsis_runs[-1][2] if nsis_runs else None}
            results.append(row)
            print("%6d files %7.1f MB: re-scan %.2f s, kyp /B %.2f s (CPU %.2f, peak %d MB), engine %.2f s "
                  "(CPU %.2f): ratio %.2f; engine's whole run %.2f s: ratio %.2f" % (
                      count, row["mb"], row["rescan"], wall, cpu, peak // 1024, row["engine_wall"],
                      row["engine_cpu"], wall / row["engine_wall"], row["engine_run"],
                      wall / row["engine_run"]))
            if nsis_runs:
                print("%6s makensis bzip2 %.2f s (CPU %.2f), %d bytes (kyp %d): kyp /B / makensis wall %.2f" % (
                    "", row["nsis_bzip2_wall"], row["nsis_bzip2_cpu"], row["nsis_bzip2_size"],
                    os.path.getsize(out), wall / row["nsis_bzip2_wall"]))
            print_load(row["load"])
    print()
    print("%8s %12s %12s %12s %8s %12s" % ("files", "re-scan ms/k", "kyp /B ms/k", "engine ms/k", "ratio",
                                           "whole runs"))
    for r in results:
        k = r["files"] / 1000.0
        print("%8d %12.1f %12.1f %12.1f %8.2f %12.2f" % (
            r["files"], 1000 * r["rescan"] / k, 1000 * r["kyp_wall"] / k, 1000 * r["engine_wall"] / k,
            r["kyp_wall"] / r["engine_wall"], r["kyp_wall"] / r["engine_run"]))
    print(json.dumps(results))


if __name__ == "__main__":
    main()
