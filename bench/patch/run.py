#!/usr/bin/python3
"""Patch build benchmark: one Fennick patch build over an old/new folder pair against xdelta3 -9
and bsdiff run file by file on the same pairs, with sizes, wall and CPU seconds.

Pairs of folders:
  * this project's programs built twice: the engines and their test programs are built from a
    scratch copy of HEAD (git archive), then rebuilt after a one-line change of a string in one
    source file (--change-file); the executables and static libraries of both builds, as built
    (with debug information) and stripped;
  * a tree of shared libraries: about --mb MB of /usr/lib/x86_64-linux-gnu *.so files (sorted by
    path, none over 24 MB) and the same tree with bytes changed at several places in every file,
    a region inserted and one deleted in every other file, a few files removed and a few added.

Ours: patch_bench builds one patch executable over the whole pair with the stand-in applier and
dialog sets the program carries; its size minus the applier's is compared (the size of a patch of
one added byte is shown too: the part that does not depend on the files). Every patch is applied to a
copy of the old folder by the independent reader tests/readers/patch.py and compared with the
new folder (--no-verify skips it). The peers: xdelta3 -9 -e -s OLD NEW and bsdiff OLD NEW for each
file that differs (an added file against a one-byte file; removed and identical files cost them
nothing), summed; every peer delta is decoded again and compared.

CPU seconds are user + system of the process (ours) or of the peers' processes, shown besides
wall time because the machine may be shared.

Usage: bench/patch/run.py [--build-dir DIR] [--mb N] [--fastest] [--no-verify] [--keep DIR]
                          [--change-file PATH] [--only programs|libraries] [--show RESULTS_JSON]
With --keep the pairs and results.json stay in DIR, and pairs already there are used again;
--show DIR/results.json prints the figures of such a run again.
xdelta3 and bsdiff are needed for this benchmark only (they are not part of
scripts/install-deps.sh): when missing they are installed with apt-get (as root).
"""

import argparse
import json
import os
import random
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from benchlib import ROOT, children_cpu, ensure_delta_peers, same
READER = os.path.join(ROOT, "tests", "readers", "patch.py")
LIBDIR = "/usr/lib/x86_64-linux-gnu"
QUIET = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def files_below(folder):
    out = []
    for dirpath, dirnames, filenames in os.walk(folder):
        dirnames.sort()
        for name in sorted(filenames):
            out.append(os.path.relpath(os.path.join(dirpath, name), folder))
    return out


def tree_size(folder):
    return sum(os.path.getsize(os.path.join(folder, f)) for f in files_below(folder))


# ---------------------------------------------------------------------------------------------
# Pair 1: the project's programs built twice

def one_line_change(path):
    """Appends " (2)" inside the first string literal of the file outside preprocessor lines."""
    lines = open(path, encoding="utf-8").read().split("\n")
    for i, line in enumerate(lines):
        if line.lstrip().startswith(("#", "//")):
            continue
        m = re.search(r'"((?:[^"\\]|\\.)+)"', line)
        if m:
            lines[i] = line[:m.end() - 1] + ' (2)' + line[m.end() - 1:]
            open(path, "w", encoding="utf-8").write("\n".join(lines))
            return i + 1
    sys.exit("%s holds no string literal to change" % path)


def collect_outputs(bld, dest, strip):
    """Executables and static libraries of a build tree, by their path in the tree."""
    os.makedirs(dest)
    for rel in files_below(bld):
        if "CMakeFiles" in rel.split(os.sep) or rel.endswith("_autogen"):
            continue
        src = os.path.join(bld, rel)
        st = os.stat(src)
        is_exe = st.st_mode & stat.S_IXUSR and open(src, "rb").read(4) == b"\x7fELF"
        if not (is_exe or rel.endswith(".a")):
            continue
        out = os.path.join(dest, rel)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        if strip and is_exe:
            subprocess.run(["strip", "-o", out, src], check=True)
        elif strip:
            subprocess.run(["strip", "--strip-debug", "-o", out, src], check=True)
        else:
            shutil.copy(src, out)


def project_pairs(work, change_file):
    pairs = [("project programs, one-line change (debug info)",
              os.path.join(work, "prog-debug-old"), os.path.join(work, "prog-debug-new")),
             ("project programs, one-line change (stripped)",
              os.path.join(work, "prog-stripped-old"), os.path.join(work, "prog-stripped-new"))]
    if all(os.path.isdir(p) for _, old, new in pairs for p in (old, new)):
        return pairs  # kept from an earlier run
    src = os.path.join(work, "src")
    os.makedirs(src)
    archive = subprocess.run(["git", "-C", ROOT, "archive", "HEAD"], check=True, capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", src], input=archive, check=True)
    bld = os.path.join(src, "build")
    subprocess.run(["cmake", "-S", src, "-B", bld, "-G", "Ninja", "-DKYP_ENGINES_ONLY=ON",
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo"], check=True, **QUIET)
    print("building the project's engines and tests (first build) ...", flush=True)
    subprocess.run(["cmake", "--build", bld, "--parallel", str(os.cpu_count())], check=True, **QUIET)
    for strip, label in ((False, "debug"), (True, "stripped")):
        collect_outputs(bld, os.path.join(work, "prog-%s-old" % label), strip)
    line = one_line_change(os.path.join(src, change_file))
    print("rebuilding after a change of %s line %d ..." % (change_file, line), flush=True)
    subprocess.run(["cmake", "--build", bld, "--parallel", str(os.cpu_count())], check=True, **QUIET)
    for strip, label in ((False, "debug"), (True, "stripped")):
        collect_outputs(bld, os.path.join(work, "prog-%s-new" % label), strip)
    shutil.rmtree(src)
    return pairs


# ---------------------------------------------------------------------------------------------
# Pair 2: a tree of shared libraries with edits

def pick_libraries(total_mb, extra):
    """Regular *.so files in path order, about total_mb MB, then `extra` more for the new tree."""
    picked, spare, size = [], [], 0
    limit = total_mb << 20
    for rel in files_below(LIBDIR):
        path = os.path.join(LIBDIR, rel)
        try:
            st = os.lstat(path)
        except OSError:
            continue
        if not stat.S_ISREG(st.st_mode) or ".so" not in os.path.basename(rel) or st.st_size < 16384:
            continue
        if st.st_size > (24 << 20) or not os.access(path, os.R_OK):
            continue
        if size + st.st_size <= limit:
            picked.append(rel)
            size += st.st_size
        elif len(spare) < extra and st.st_size < (4 << 20):
            spare.append(rel)
    return picked, spare


def edit(data, rng, shift):
    """Bytes changed at several places; with `shift` a region inserted and one deleted."""
    n = len(data)
    for _ in range(rng.randint(4, 10)):
        at = rng.randrange(n)
        length = rng.choice((1, 4, 8, 32, 256))
        data[at:at + length] = rng.randbytes(min(length, n - at))
    if shift:
        at = rng.randrange(n)
        data[at:at] = rng.randbytes(rng.choice((16, 512, 4096)))
        at = rng.randrange(len(data) - 8192)
        del data[at:at + rng.choice((8, 1024, 8192))]
    return data


def library_pair(work, total_mb):
    removed_count, added_count = 4, 4
    picked, spare = pick_libraries(total_mb, added_count)
    old, new = os.path.join(work, "lib-old"), os.path.join(work, "lib-new")
    name = "shared libraries, %d files edited, %d removed, %d added" % (
        len(picked) - removed_count, removed_count, len(spare))
    if os.path.isdir(old) and os.path.isdir(new):
        return name, old, new  # kept from an earlier run
    rng = random.Random(11)
    removed = set(rng.sample(range(len(picked)), removed_count))
    for i, rel in enumerate(picked):
        data = open(os.path.join(LIBDIR, rel), "rb").read()
        for folder, content in ((old, data), (new, None)):
            if folder == new and i in removed:
                continue
            out = os.path.join(folder, rel)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            if content is None:
                content = bytes(edit(bytearray(data), rng, i % 2 == 1))
            open(out, "wb").write(content)
    for rel in spare:
        out = os.path.join(new, rel)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        shutil.copy(os.path.join(LIBDIR, rel), out)
    return name, old, new


# ---------------------------------------------------------------------------------------------
# Measuring

def run_ours(bench, old, new, out, fastest, verify, work):
    argv = [bench, old, new, out] + (["--fastest"] if fastest else [])
    r = subprocess.run(argv, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("patch_bench failed:\n%s" % r.stderr)
    res = json.loads(r.stdout)
    res["bytes"] = res["file_size"] - res["applier"]
    if verify:
        copy = os.path.join(work, "applied")
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(old, copy)
        start = time.monotonic()
        v = subprocess.run([sys.executable, READER, "apply", out, copy, new], capture_output=True, text=True)
        if v.returncode != 0:
            sys.exit("the patch of %s did not rebuild the new folder:\n%s" % (new, v.stderr))
        res["verify_seconds"] = time.monotonic() - start
        shutil.rmtree(copy)
    os.unlink(out)
    return res


def run_peers(old, new, work):
    """xdelta3 -9 and bsdiff on each differing file; sums of bytes, wall and CPU seconds."""
    empty = os.path.join(work, "empty")  # one byte: bsdiff refuses an empty old file
    with open(empty, "wb") as f:
        f.write(b"\0")
    delta, rebuilt = os.path.join(work, "peer.delta"), os.path.join(work, "peer.rebuilt")
    tools = {
        "xdelta3": (lambda ref, target: ["xdelta3", "-9", "-e", "-f", "-s", ref, target, delta],
                    lambda ref: ["xdelta3", "-d", "-f", "-s", ref, delta, rebuilt]),
        "bsdiff": (lambda ref, target: ["bsdiff", ref, target, delta],
                   lambda ref: ["bspatch", ref, rebuilt, delta]),
    }
    totals = {t: {"bytes": 0, "seconds": 0.0, "cpu": 0.0, "files": 0, "update_packed": 0, "add_packed": 0}
              for t in tools}
    for rel in files_below(new):
        target = os.path.join(new, rel)
        ref = os.path.join(old, rel)
        if not os.path.exists(ref):
            ref = empty
        elif same(ref, target):
            continue
        for tool, (encode, decode) in tools.items():
            cpu0, start = children_cpu(), time.monotonic()
            subprocess.run(encode(ref, target), check=True, **QUIET)
            totals[tool]["seconds"] += time.monotonic() - start
            totals[tool]["cpu"] += children_cpu() - cpu0
            totals[tool]["bytes"] += os.path.getsize(delta)
            totals[tool]["add_packed" if ref == empty else "update_packed"] += os.path.getsize(delta)
            totals[tool]["files"] += 1
            subprocess.run(decode(ref), check=True, **QUIET)
            if not same(rebuilt, target):
                sys.exit("%s did not rebuild %s" % (tool, target))
    for p in (empty, delta, rebuilt):
        if os.path.exists(p):
            os.unlink(p)
    return totals


def built_patch_bench(build_dir):
    """The patch_bench program of the build folder, brought up to date."""
    subprocess.run(["cmake", "--build", build_dir, "--target", "patch_bench"], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "bench", "patch_bench")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    ap.add_argument("--mb", type=int, default=150, help="size of the shared-library tree")
    ap.add_argument("--fastest", action="store_true", help="also build each patch with the fastest flag")
    ap.add_argument("--no-verify", action="store_true", help="do not apply our patches again")
    ap.add_argument("--change-file", default="platform/exceptions.cpp")
    ap.add_argument("--only", choices=("programs", "libraries"))
    ap.add_argument("--keep", help="folder for the pairs and results (kept; pairs there are reused)")
    ap.add_argument("--show", metavar="RESULTS_JSON", help="only print the figures of an earlier run")
    args = ap.parse_args()
    if args.show:
        results = json.load(open(args.show))
        report(results, all("fastest" in r for r in results))
        return

    ensure_delta_peers()
    bench = built_patch_bench(args.build_dir)
    work = args.keep or tempfile.mkdtemp(prefix="patch-bench-")
    os.makedirs(work, exist_ok=True)
    try:
        pairs = []
        if args.only != "libraries":
            pairs += project_pairs(work, args.change_file)
        if args.only != "programs":
            pairs.append(library_pair(work, args.mb))

        results = []
        for name, old, new in pairs:
            print("measuring: %s ..." % name, flush=True)
            r = {"ours": run_ours(bench, old, new, os.path.join(work, "patch.exe"), False,
                                  not args.no_verify, work)}
            if args.fastest:
                r["fastest"] = run_ours(bench, old, new, os.path.join(work, "patch.exe"), True,
                                        not args.no_verify, work)
            r.update(run_peers(old, new, work))
            print("  " + ", ".join("%s %d bytes %.1f s (CPU %.1f s)" % (t, v["bytes"], v["seconds"], v["cpu"])
                                   for t, v in r.items()), flush=True)
            results.append({"pair": name, "old": tree_size(old), "new": tree_size(new), **r})
            with open(os.path.join(work, "results.json"), "w") as f:
                json.dump(results, f, indent=1)
        report(results, args.fastest)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


def report(results, fastest):
    ours = ["ours"] + (["fastest"] if fastest else [])
    tools = ours + ["xdelta3", "bsdiff"]
    print()
    for r in results:
        o = r["ours"]
        print("%s: old %.1f MB, new %.1f MB; %d files: %d updated, %d added, %d removed, %d unchanged"
              % (r["pair"], r["old"] / 1e6, r["new"] / 1e6, o["files"], o["updated"], o["added"], o["removed"],
                 o["unchanged"]))
        print("  %-10s %12s %9s %9s %14s %14s" % ("tool", "bytes", "wall s", "CPU s", "changed files", "added files"))
        for t in tools:
            print("  %-10s %12d %9.2f %9.2f %14s %14s" % (
                t, r[t]["bytes"], r[t]["seconds"], r[t]["cpu"], r[t].get("update_packed", "-"),
                r[t].get("add_packed", "-")))
        print("  ours: patch %d bytes with the %d-byte applier (a patch of one added byte: %d bytes); CPU %.2f s"
              " on updated files, %.2f s on added ones; %d progress updates" % (
                  o["file_size"], o["applier"], o["fixed_part"], o["update_cpu"], o["add_cpu"],
                  o["progress_updates"]))
        if "verify_seconds" in o:
            print("  applied again by the reader and compared (%.1f s)" % o["verify_seconds"])
        print("  slowest files (ours): " + "; ".join("%s %.1f MB %.2f s" % (s["name"], s["size"] / 1e6, s["seconds"])
                                                  for s in o["slowest"]))
    print()
    cols = [(a, b) for a in ours for b in ("xdelta3", "bsdiff")]
    print("%-58s " % "ratios ours / peer" + " ".join("%28s" % ("%s/%s" % c) for c in cols))
    print("%-58s " % "" + " ".join("%28s" % "size  -fixed  wall   CPU" for _ in cols))
    for r in results:
        fixed = r["ours"]["fixed_part"] - r["ours"]["applier"]
        print("%-58s " % r["pair"] + " ".join(
            "%28s" % ("%5.2f %7.2f %5.2f %5.2f" % (
                r[a]["bytes"] / r[b]["bytes"], (r[a]["bytes"] - fixed) / r[b]["bytes"],
                r[a]["seconds"] / r[b]["seconds"], r[a]["cpu"] / r[b]["cpu"])) for a, b in cols))
    print("(-fixed: our size without the part of a patch of one added byte beyond the applier)")
    print()
    print("%-58s %14s %14s" % ("data of the changed files only, ours / peer", "xdelta3", "bsdiff"))
    for r in results:
        if "update_packed" in r["ours"] and all(r[b].get("update_packed") for b in ("xdelta3", "bsdiff")):
            print("%-58s %14.2f %14.2f" % (r["pair"], r["ours"]["update_packed"] / r["xdelta3"]["update_packed"],
                                           r["ours"]["update_packed"] / r["bsdiff"]["update_packed"]))

if __name__ == "__main__":
    main()
