#!/usr/bin/python3
"""Independent reader of kyp installers.

Reads an installer written by the build: the setup stub (a PE image), the 6-byte magic
"wwgT)H", the blocks (u16 id, u16 compressed flag, u32 length, body; a compressed body is u32
uncompressed length + a tagged stream: method byte 1 zlib / 2 bzip2), the file table of every
version (block 0x143A), the end block (0x7F7F, length = data size) and the data section (u32 count
+ data, continued in the part files NAME.D01, NAME.D02, ...). Every file entry's data is rebuilt
(tagged streams, deltas against the referenced entry's file, download packages) and compared with
the stored checksum and size and, when given, with the source file.

Usage:
  installer.py INSTALLER [--source V=FOLDER]... [--packages FOLDER] [--pages] [--quiet]

  --source V=FOLDER  a source folder of version V (repeat for several folders and versions)
  --packages FOLDER  where the download packages N.bin are
  --pages            also check that every page a version shows has its page record with
                     controls, and that the button bar has buttons
  --quiet            print only problems and the verdict

Prints the stub size, the blocks, every entry with its rebuilt data's verdict, the data layout,
and "OK" (exit 0) or the problems (exit 1). Exit 2 when the file cannot be read as an installer.
The payloads of global and version blocks are decoded by installer_blocks.py.

Standard library only; shares nothing with the C++ code.
"""

import bz2
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import delta as deltareader  # noqa: E402
import installer_blocks  # noqa: E402

MAGIC = b"\x77\x77gT)H"
END_BLOCK = 0x7F7F
FILE_TABLE = 0x143A
UNINSTALLER = 0x143F
TEST_START = 0x143B
XOR_BLOCKS = (0x1440, 0x1441, 0x1442)
NO_OFFSET = 0xFFFFFFFF

FLAG_KEEP_EXTERNAL = 0x20
FLAG_DO_NOT_INSTALL = 0x100
FLAG_FOLDER_ONLY = 0x200
FLAG_DOWNLOAD = 0x200000

GLOBAL_ORDER = [0x1435, 0x1436, 0x1438, 0x143D, 0x1444, 0x1437]
VERSION_ORDER = [0x143E, 0x1440, 0x1441, 0x1442, 0x1445]


class FormatError(Exception):
    pass


def u16(b, p):
    return struct.unpack_from("<H", b, p)[0]


def u32(b, p):
    return struct.unpack_from("<I", b, p)[0]


# --- Checksum and streams -----------------------------------------------------------------------

def checksum(data):
    c = 0
    for byte in data:
        c = (((c << 1) | (c >> 31)) & 0xFFFFFFFF)
        c = (c + byte) & 0xFFFFFFFF
    return c


def untag(stream):
    """Decodes a tagged stream (method byte, then a zlib or bzip2 stream). Returns the bytes and
    how many input bytes the stream used."""
    if not stream:
        raise FormatError("empty tagged stream")
    method = stream[0]
    if len(stream) == 1 and method in (1, 2):
        return b"", 1  # an empty input: the method byte alone
    if method == 1:
        d = zlib.decompressobj()
        out = d.decompress(stream[1:])
        if not d.eof:
            raise FormatError("zlib stream ends early")
        return out, len(stream) - len(d.unused_data)
    if method == 2:
        d = bz2.BZ2Decompressor()
        out = d.decompress(stream[1:])
        if not d.eof:
            raise FormatError("bzip2 stream ends early")
        return out, len(stream) - len(d.unused_data)
    raise FormatError("unknown method byte %d" % method)


def untag_exact(stream, what):
    if len(stream) == 0:
        return b""
    out, used = untag(stream)
    if used != len(stream):
        raise FormatError("%s: %d bytes after the compressed stream" % (what, len(stream) - used))
    return out


# --- Delta decoding -----------------------------------------------------------------------------

def apply_delta(delta, reference):
    """Rebuilds a file from its reference and its delta (two stored streams, nothing after them),
    with the delta reader's decoder."""
    try:
        commands, literals, end, _ = deltareader.read_delta(delta)
        if end != len(delta):
            raise FormatError("%d bytes after the delta streams" % (len(delta) - end))
        return deltareader.apply_streams(reference, commands, literals)
    except deltareader.DeltaError as e:
        raise FormatError("delta: %s" % e)


# --- The installer ------------------------------------------------------------------------------

def pe_end(data):
    """End of the stub: the end of its last section's file data (or of its headers)."""
    if len(data) < 64 or data[:2] != b"MZ":
        raise FormatError("the file does not start with a program")
    pe = u32(data, 60)
    if pe + 24 > len(data) or data[pe:pe + 4] != b"PE\0\0":
        raise FormatError("no PE header")
    nsect = u16(data, pe + 6)
    opt_size = u16(data, pe + 20)
    opt = pe + 24
    end = u32(data, opt + 60)  # SizeOfHeaders
    table = opt + opt_size
    for i in range(nsect):
        s = table + 40 * i
        raw_size, raw_ptr = u32(data, s + 16), u32(data, s + 20)
        if raw_size:
            end = max(end, raw_ptr + raw_size)
    return end


def read_block_body(data, p, block_id, flag, length):
    body = data[p:p + length]
    if len(body) != length:
        raise FormatError("block 0x%04X runs past the end of the file" % block_id)
    if flag == 1:
        if length < 4:
            raise FormatError("compressed block 0x%04X shorter than its length field" % block_id)
        ulen = u32(body, 0)
        plain = untag_exact(body[4:], "block 0x%04X" % block_id)
        if len(plain) != ulen:
            raise FormatError("block 0x%04X inflates to %d bytes, says %d" % (block_id, len(plain), ulen))
    elif flag == 0:
        plain = body
    else:
        raise FormatError("block 0x%04X has compressed flag %d" % (block_id, flag))
    if block_id in XOR_BLOCKS:
        plain = bytes(b ^ ((block_id + i) & 0xFF) for i, b in enumerate(plain))
    return plain


def parse_entries(table, version):
    if len(table) < 4:
        raise FormatError("file table of version %d shorter than its count" % version)
    count = u32(table, 0)
    entries = []
    p = 4
    for n in range(count):
        if p + 44 > len(table):
            raise FormatError("version %d entry %d past the end of the table" % (version, n))
        size = u16(table, p)
        e = {
            "version": version, "index": n, "size": size,
            "kind": u16(table, p + 2), "icon": u16(table, p + 4),
            "offset": u32(table, p + 6), "stored": u32(table, p + 10),
            "reserved1": u32(table, p + 14), "source_size": u32(table, p + 18),
            "checksum": u32(table, p + 22), "flags": u32(table, p + 26),
            "flags2": u32(table, p + 30), "reserved2": u32(table, p + 34),
            "ref_version": u16(table, p + 38), "ref_entry": u16(table, p + 40),
            "dest": u16(table, p + 42),
        }
        q = p + 44
        if e["flags"] & 6:
            e["version_data"] = table[q:q + 20]
            q += 20
        if e["flags"] & 8:
            e["times"] = struct.unpack_from("<3Q", table, q)
            q += 24
        names = ["name", "menu_folder", "menu_name", "menu_args", "icon_file", "shortcut_name",
                 "shortcut_args", "shortcut_icon", "command_line"]
        if e["dest"] == 8:
            names.append("custom_dest")
        for key in names:
            z = table.find(b"\0", q, p + size)
            if z < 0:
                raise FormatError("version %d entry %d: string %s not terminated within the entry"
                                  % (version, n, key))
            e[key] = table[q:z].decode("gbk")
            q = z + 1
        if q != p + size:
            raise FormatError("version %d entry %d: size %d, fields take %d" % (version, n, size, q - p))
        if e["reserved1"] or e["reserved2"]:
            raise FormatError("version %d entry %d: reserved fields not zero" % (version, n))
        entries.append(e)
        p += size
    if p != len(table):
        raise FormatError("version %d: %d bytes after the last entry" % (version, len(table) - p))
    return entries


def check_order(ids):
    """Global blocks, the uninstaller, then per version its blocks and its file table, then the
    end block. A test installer has the version blocks without file tables and no uninstaller,
    then the test start block 0x143B."""
    if not ids or ids[0] != 0x1435:
        raise FormatError("the blocks do not start with the global header 0x1435")
    i = 0
    last = -1
    while i < len(ids) and ids[i] in GLOBAL_ORDER:
        k = GLOBAL_ORDER.index(ids[i])
        if k < last or (k == last and ids[i] != 0x1437):
            raise FormatError("global block 0x%04X out of order" % ids[i])
        last = k
        i += 1
    test = TEST_START in ids
    if i < len(ids) and ids[i] == UNINSTALLER and not test:
        i += 1
    while i < len(ids) and ids[i] not in (END_BLOCK, TEST_START):
        start = i
        last = -1
        while i < len(ids) and ids[i] in VERSION_ORDER:
            if ids[i] == 0x143E and last >= 0:
                break  # the next version (test installers have no file table between)
            k = VERSION_ORDER.index(ids[i])
            if k <= last:
                raise FormatError("version block 0x%04X out of order" % ids[i])
            last = k
            i += 1
        if last < 0 or ids[start] != 0x143E or ids[i - 1] != 0x1445:
            raise FormatError("a version without its header 0x143E and settings 0x1445")
        if test:
            continue
        if i >= len(ids) or ids[i] != FILE_TABLE:
            raise FormatError("block 0x%04X where a file table belongs" % ids[i])
        i += 1
    if test:
        if ids[i] != TEST_START:
            raise FormatError("test installer without its start block")
        i += 1
    if i != len(ids) - 1:
        raise FormatError("blocks after the end block")


class Reader:
    def __init__(self, path, sources, packages, quiet, pages=False):
        self.path = path
        self.sources = sources
        self.packages = packages
        self.quiet = quiet
        self.pages = pages
        self.decoded = []
        self.problems = []
        self.context = {"versions": 0}

    def say(self, text):
        if not self.quiet:
            print(text)

    def problem(self, text):
        self.problems.append(text)
        print("PROBLEM: " + text)

    def read(self):
        data = open(self.path, "rb").read()
        stub = pe_end(data)
        if data[stub:stub + 6] != MAGIC:
            raise FormatError("no magic behind the stub (at %d)" % stub)
        self.say("stub %d bytes" % stub)
        p = stub + 6
        ids = []
        tables = []
        data_length = None
        while True:
            if p + 8 > len(data):
                raise FormatError("block stream ends without the end block")
            block_id, flag, length = struct.unpack_from("<HHI", data, p)
            p += 8
            ids.append(block_id)
            if block_id == END_BLOCK:
                if flag != 0:
                    raise FormatError("end block with compressed flag %d" % flag)
                data_length = length
                self.say("block 0x7F7F data %d" % length)
                break
            plain = read_block_body(data, p, block_id, flag, length)
            p += length
            self.say("block 0x%04X flag %d length %d plain %d" % (block_id, flag, length, len(plain)))
            if block_id == FILE_TABLE:
                tables.append(parse_entries(plain, len(tables)))
            elif block_id == UNINSTALLER:
                self.check_uninstaller(plain)
            else:
                if block_id == 0x143E:
                    self.context["versions"] += 1
                try:
                    self.decoded.append(installer_blocks.parse_block(block_id, plain, self.context))
                except installer_blocks.BlockError as e:
                    self.problem("block 0x%04X: %s" % (block_id, e))
        check_order(ids)
        if TEST_START not in ids and self.context["versions"] not in (0, len(tables)):
            self.problem("%d version headers for %d file tables" % (self.context["versions"], len(tables)))
        if self.pages:
            self.check_pages()
        payload = self.read_data_section(data, p, data_length)
        self.tables = tables
        self.payload = payload
        self.rebuilt = {}
        for v, entries in enumerate(tables):
            self.say("version %d entries %d" % (v, len(entries)))
        for entries in tables:
            for e in entries:
                self.check_entry(e)
        self.check_coverage()

    def check_pages(self):
        """Every page kind in a version's page sequence has a page record with controls in the
        global block, and the button bar has buttons."""
        glob = next((b for b in self.decoded if b["id"] == 0x1435), None)
        if glob is None:
            self.problem("no readable global block to check the pages against")
            return
        if not glob["buttons"]:
            self.problem("the button bar has no buttons")
        versions = [b for b in self.decoded if b["id"] == 0x143E]
        for v, block in enumerate(versions):
            sequence = block["page_sequence"]
            if not sequence:
                self.problem("version %d shows no page" % v)
            for kind in sequence:
                page = glob["pages"].get(str(kind))
                if page is None:
                    self.problem("version %d shows page %d, which has no page record" % (v, kind))
                elif not page["controls"]:
                    self.problem("version %d shows page %d, whose record has no controls" % (v, kind))
            self.say("version %d pages %s" % (v, " ".join(str(k) for k in sequence)))
        self.say("page records %s, buttons %d" % (" ".join(str(k) for k in glob["page_kinds"]), len(glob["buttons"])))

    def check_uninstaller(self, program):
        at = program.find(MAGIC)
        if at < 0:
            self.problem("uninstaller program without the magic")
        elif u32(program, at + 6) != len(program):
            self.problem("uninstaller length field %d, program %d bytes" % (u32(program, at + 6), len(program)))
        else:
            self.say("uninstaller program %d bytes" % len(program))

    def read_data_section(self, data, p, data_length):
        if p + 4 > len(data):
            raise FormatError("no data section count")
        count = u32(data, p)
        if p + 4 + count != len(data):
            raise FormatError("installer data section: count %d, file holds %d" % (count, len(data) - p - 4))
        payload = bytearray(data[p + 4:])
        self.say("data section installer %d" % count)
        stem, _ = os.path.splitext(self.path)
        part = 1
        while len(payload) < data_length:
            name = "%s.D%02d" % (stem, part)
            if not os.path.exists(name):
                raise FormatError("data ends at %d of %d; no part %s" % (len(payload), data_length, name))
            pdata = open(name, "rb").read()
            if len(pdata) < 4 or u32(pdata, 0) != len(pdata) - 4:
                raise FormatError("part %s: count does not match its length" % name)
            self.say("data section part %d %d" % (part, len(pdata) - 4))
            payload += pdata[4:]
            part += 1
        if os.path.exists("%s.D%02d" % (stem, part)):
            self.problem("part file %s.D%02d beyond the data" % (stem, part))
        if len(payload) != data_length:
            raise FormatError("data sections hold %d bytes, end block says %d" % (len(payload), data_length))
        self.say("parts %d" % (part - 1))
        return bytes(payload)

    def source_of(self, e):
        rel = e["name"].replace("\\", "/")
        for folder in self.sources.get(e["version"], []):
            path = os.path.join(folder, rel)
            if os.path.isfile(path):
                return path
        return None

    def entry_data(self, e):
        """The stored bytes of an entry with data (from the data or its download package)."""
        if e["flags"] & FLAG_DOWNLOAD:
            name = os.path.join(self.packages or ".", "%d.bin" % e["offset"])
            if not os.path.exists(name):
                raise FormatError("package %s missing" % name)
            pkg = open(name, "rb").read()
            if len(pkg) != e["stored"]:
                raise FormatError("package %s holds %d bytes, entry says %d" % (name, len(pkg), e["stored"]))
            return pkg
        if e["offset"] + e["stored"] > len(self.payload):
            raise FormatError("data %d + %d outside the data (%d)" % (e["offset"], e["stored"], len(self.payload)))
        return self.payload[e["offset"]:e["offset"] + e["stored"]]

    def rebuild(self, e, depth=0):
        key = (e["version"], e["index"])
        if key in self.rebuilt:
            return self.rebuilt[key]
        stored = self.entry_data(e)
        if e["kind"] == 0:
            out = untag_exact(stored, "entry %d/%d" % key)
        elif e["kind"] == 1:
            ref = self.entry(e["ref_version"], e["ref_entry"])
            if ref is None or ref["kind"] != 0 or ref["offset"] == NO_OFFSET or depth > 0:
                raise FormatError("delta reference %d/%d is not a stored file" % (e["ref_version"], e["ref_entry"]))
            out = apply_delta(stored, self.rebuild(ref, depth + 1))
        else:
            raise FormatError("data kind %d" % e["kind"])
        self.rebuilt[key] = out
        return out

    def entry(self, v, n):
        if v < len(self.tables) and n < len(self.tables[v]):
            return self.tables[v][n]
        return None

    def check_entry(self, e):
        tag = "entry v%d #%d %s" % (e["version"], e["index"], e["name"])
        fields = [("v", e["version"]), ("n", e["index"]), ("name", e["name"]), ("kind", e["kind"]),
                  ("offset", e["offset"] if e["offset"] != NO_OFFSET else -1), ("stored", e["stored"]),
                  ("size", e["source_size"]), ("checksum", "0x%08X" % e["checksum"]),
                  ("ref", "%d/%d" % (e["ref_version"], e["ref_entry"])),
                  ("flags", "0x%X" % e["flags"]), ("flags2", "0x%X" % e["flags2"]),
                  ("icon", e["icon"]), ("dest", e["dest"]),
                  ("menu_folder", e["menu_folder"]), ("menu_name", e["menu_name"]),
                  ("menu_args", e["menu_args"]), ("icon_file", e["icon_file"]),
                  ("shortcut_name", e["shortcut_name"]), ("shortcut_args", e["shortcut_args"]),
                  ("shortcut_icon", e["shortcut_icon"]), ("command_line", e["command_line"])]
        if "custom_dest" in e:
            fields.append(("custom_dest", e["custom_dest"]))
        if "version_data" in e:
            fields.append(("version_data", e["version_data"].hex()))
        if "times" in e:
            fields.append(("times", "%d,%d,%d" % e["times"]))
        desc = "entry|" + "|".join("%s=%s" % kv for kv in fields)
        try:
            verdict = self.verify_entry(e)
        except (FormatError, zlib.error, OSError, ValueError) as err:
            self.problem("%s: %s" % (tag, err))
            verdict = "bad"
        self.say("%s|data=%s" % (desc, verdict))

    def verify_entry(self, e):
        flags = e["flags"]
        if e["kind"] == 2:
            return self.verify_uninstaller_entry(e)
        if flags & (FLAG_DO_NOT_INSTALL | FLAG_FOLDER_ONLY):
            if e["offset"] or e["stored"] or e["source_size"] or e["checksum"] or e["ref_version"] or e["ref_entry"]:
                raise FormatError("an entry without data carries numbers")
            return "none"
        source = self.source_of(e)
        if flags & FLAG_KEEP_EXTERNAL and e["kind"] == 0:
            if e["offset"] != NO_OFFSET or e["stored"] != 0:
                raise FormatError("external file with data")
            if source is not None:
                self.compare(e, open(source, "rb").read(), source)
            return "external"
        if e["offset"] == NO_OFFSET:
            raise FormatError("entry without data offset")
        ref = self.entry(e["ref_version"], e["ref_entry"])
        if ref is None:
            raise FormatError("reference %d/%d does not exist" % (e["ref_version"], e["ref_entry"]))
        if e["kind"] == 0 and (ref["offset"], ref["stored"], ref["flags"] & FLAG_DOWNLOAD) != \
                (e["offset"], e["stored"], e["flags"] & FLAG_DOWNLOAD):
            raise FormatError("shares data with %d/%d, which is stored elsewhere" % (e["ref_version"], e["ref_entry"]))
        out = self.rebuild(e)
        self.compare(e, out, source)
        return "ok"

    def compare(self, e, out, source):
        if len(out) != e["source_size"]:
            raise FormatError("rebuilt %d bytes, size says %d" % (len(out), e["source_size"]))
        if checksum(out) != e["checksum"]:
            raise FormatError("checksum 0x%08X, stored 0x%08X" % (checksum(out), e["checksum"]))
        if source is not None and open(source, "rb").read() != out:
            raise FormatError("differs from %s" % source)

    def verify_uninstaller_entry(self, e):
        if e["stored"] == 0:
            if e["offset"] or e["source_size"]:
                raise FormatError("uninstaller entry without data carries numbers")
            return "none"
        item = untag_exact(self.entry_data(e), "uninstaller texts")
        if len(item) != e["source_size"]:
            raise FormatError("uninstaller texts %d bytes, size says %d" % (len(item), e["source_size"]))
        block_id, flag, length = struct.unpack_from("<HHI", item, 0)
        if block_id != 0x1234 or flag != 0 or 8 + length + 8 != len(item):
            raise FormatError("uninstaller texts block header")
        body = item[8:8 + length]
        if u16(body, 0) != 1:
            raise FormatError("uninstaller texts: %d groups" % u16(body, 0))
        n = u16(body, 2)
        q = 4
        for _ in range(n):
            q += 2 + u16(body, q)
        if q != len(body):
            raise FormatError("uninstaller texts: body length")
        if struct.unpack_from("<HHI", item, 8 + length) != (END_BLOCK, 0, 0):
            raise FormatError("uninstaller texts without end block")
        return "texts(%d)" % n

    def check_coverage(self):
        """Every byte of the data belongs to some entry, and no two stored items overlap."""
        spans = set()
        for entries in self.tables:
            for e in entries:
                if e["flags"] & FLAG_DOWNLOAD or e["offset"] == NO_OFFSET or e["stored"] == 0:
                    continue
                if e["flags"] & (FLAG_DO_NOT_INSTALL | FLAG_FOLDER_ONLY) and e["kind"] != 2:
                    continue
                spans.add((e["offset"], e["stored"]))
        pos = 0
        for offset, stored in sorted(spans):
            if offset != pos:
                self.problem("data bytes %d..%d belong to no entry or overlap" % (min(pos, offset), max(pos, offset)))
            pos = max(pos, offset + stored)
        if pos != len(self.payload):
            self.problem("data bytes %d..%d belong to no entry" % (pos, len(self.payload)))
        self.say("data items %d bytes %d" % (len(spans), len(self.payload)))


def main(argv):
    args = argv[1:]
    sources = {}
    packages = None
    quiet = False
    pages = False
    path = None
    i = 0
    while i < len(args):
        a = args[i]
        if a == "--source":
            v, _, folder = args[i + 1].partition("=")
            sources.setdefault(int(v), []).append(folder)
            i += 2
        elif a == "--packages":
            packages = args[i + 1]
            i += 2
        elif a == "--quiet":
            quiet = True
            i += 1
        elif a == "--pages":
            pages = True
            i += 1
        elif path is None:
            path = a
            i += 1
        else:
            print(__doc__)
            return 2
    if path is None:
        print(__doc__)
        return 2
    reader = Reader(path, sources, packages, quiet, pages)
    try:
        reader.read()
    except (FormatError, OSError, struct.error, IndexError, zlib.error, ValueError) as e:
        print("FORMAT ERROR: %s" % e)
        return 2
    if reader.problems:
        print("FAIL: %d problems" % len(reader.problems))
        return 1
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
