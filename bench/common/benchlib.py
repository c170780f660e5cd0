"""Pieces the benchmark scripts share: the corpus of real files, the peers, timing of child
processes and byte comparison."""

import os
import re
import resource
import shutil
import stat
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAX_FILE = 40 << 20


def pick_files(folder, accept, budget, max_size=MAX_FILE, max_count=None):
    """Regular, readable, non-empty files below folder (none over max_size bytes) in path order, taken
    while they fit in budget bytes; stops once 99% of it is taken or max_count files are. Returns
    (paths, bytes)."""
    picked, taken = [], 0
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
            if st.st_size > max_size or not os.access(path, os.R_OK):
                continue
            if taken + st.st_size > budget:
                continue
            picked.append(path)
            taken += st.st_size
            if max_count is not None and len(picked) >= max_count:
                return picked, taken
        if taken >= budget * 0.99:
            break
    return picked, taken


def children_cpu():
    """CPU seconds (user + system) of the finished child processes."""
    u = resource.getrusage(resource.RUSAGE_CHILDREN)
    return u.ru_utime + u.ru_stime


def compress_each(argv, files):
    """Runs a compressor that writes to standard output over the files in batches (each file its
    own stream); returns (bytes written, wall-clock seconds, CPU seconds)."""
    out, wall, cpu = 0, 0.0, 0.0
    for i in range(0, len(files), 200):
        start, start_cpu = time.monotonic(), children_cpu()
        p = subprocess.Popen(argv + files[i:i + 200], stdout=subprocess.PIPE)
        while True:
            chunk = p.stdout.read(1 << 20)
            if not chunk:
                break
            out += len(chunk)
        if p.wait() != 0:
            sys.exit("%s failed" % argv[0])
        wall += time.monotonic() - start
        cpu += children_cpu() - start_cpu
    return out, wall, cpu


def ensure_delta_peers():
    """Installs xdelta3 and bsdiff when they are missing (benchmarks only)."""
    missing = [p for p in ("xdelta3", "bsdiff") if not shutil.which(p)]
    if missing:
        subprocess.run(["apt-get", "install", "-y", "--no-install-recommends"] + missing, check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), stdout=subprocess.DEVNULL)


def same(a, b):
    """True when the two files hold the same bytes."""
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def time_v(argv, **kw):
    """Runs argv under /usr/bin/time -v: (wall s, CPU s, peak resident KB, standard output)."""
    p = subprocess.run(["/usr/bin/time", "-v"] + argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True, **kw)
    if p.returncode != 0:
        sys.exit("%s failed:\n%s" % (argv[0], p.stderr[:3000]))

    def field(name):
        return re.search(re.escape(name) + r":\s*(.+)", p.stderr).group(1).strip()
    wall = field("Elapsed (wall clock) time (h:mm:ss or m:ss)").split(":")
    seconds = sum(float(x) * 60 ** i for i, x in enumerate(reversed(wall)))
    cpu = float(field("User time (seconds)")) + float(field("System time (seconds)"))
    return seconds, cpu, int(field("Maximum resident set size (kbytes)")), p.stdout


NSIS_SCRIPT = """Unicode true
SetCompressor {compressor}
OutFile "{out}"
Name "Bench"
InstallDir "$PROGRAMFILES\\Bench"
RequestExecutionLevel user
Section
  SetOutPath "$INSTDIR"
  File /r "{tree}/*"
SectionEnd
"""


def makensis_path():
    """makensis, or exit with how to install it (apt-get install -y nsis)."""
    path = shutil.which("makensis")
    if not path:
        sys.exit("makensis not found (apt-get install -y --no-install-recommends nsis)")
    return path


def makensis_build(tree, work, compressor):
    """Builds an NSIS installer of every file below tree (not solid: each file its own stream) with
    "SetCompressor compressor" in folder work: (wall s, CPU s, installer bytes)."""
    script = os.path.join(work, "bench_%s.nsi" % compressor)
    target = os.path.join(work, "nsis_%s.exe" % compressor)
    with open(script, "w") as f:
        f.write(NSIS_SCRIPT.format(compressor=compressor, out=target, tree=tree))
    start, cpu = time.monotonic(), children_cpu()
    subprocess.run([makensis_path(), "-V1", script], check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - start, children_cpu() - cpu, os.path.getsize(target)
