#!/usr/bin/python3
"""Independent reader of patch executables: parses the applier stub, the blocks, the file table and
the data area (with its volumes), and applies the patch to an installed folder as the applier does.

Usage:
  patch.py dump PATCH [--dialogs SET]      print the blocks, the wizard texts and the file table as JSON; with
                                           --dialogs, block 0x1241 must hold the bytes of SET
  patch.py apply PATCH FOLDER NEWFOLDER    patch FOLDER in place, then compare it with NEWFOLDER
Block 0x1241 must decode to the applier's dialog set: eleven u32 offsets, then eleven dialog
templates (DLGTEMPLATEEX) that each parse to their end.
Errors go to stderr with exit status 1.
"""

import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deflatevariant  # noqa: E402  (independent decoder of the compressed streams)


class PatchError(Exception):
    pass


DATA_TAG = b"gT)H"
KEY_TAG = b"kF9q"
DEFAULT_KEY = 0x5EC7A1D3


def rotadd(data, seed=0):
    s = seed
    n = len(data) // 4
    for (w,) in struct.iter_unpack("<I", data[:4 * n]):
        s = (((s << 1) | (s >> 31)) + w) & 0xFFFFFFFF
    for b in data[4 * n:]:
        s = (((s << 1) | (s >> 31)) + b) & 0xFFFFFFFF
    return s


def inflate_block(body):
    (n,) = struct.unpack_from("<I", body, 0)
    out, _, _ = deflatevariant.decode(body, 4)
    if len(out) != n:
        raise PatchError("block decodes to %d bytes, expected %d" % (len(out), n))
    return out


def parse(path):
    buf = open(path, "rb").read()
    at = buf.find(b"\x77\x77" + DATA_TAG)
    if at < 0:
        raise PatchError("no data marker")
    (pos,) = struct.unpack_from("<I", buf, at + 6)
    key = DEFAULT_KEY
    raw = {}
    k = buf.find(b"\x77\x77" + KEY_TAG, 0, pos)
    if k >= 0:
        (key,) = struct.unpack_from("<I", buf, k + 6)
    blocks = []
    while True:
        if pos + 8 > len(buf):
            raise PatchError("truncated block header at %d" % pos)
        bid, flags, length = struct.unpack_from("<HHI", buf, pos)
        pos += 8
        if bid == 0x7F7F:
            break
        body = buf[pos:pos + length]
        if len(body) != length:
            raise PatchError("truncated block %#x" % bid)
        pos += length
        data = inflate_block(body) if flags == 1 else body
        blocks.append((bid, flags, data))
        raw[bid] = body
    data_size = length
    data = b""
    volumes = []
    if data_size:
        (n,) = struct.unpack_from("<I", buf, pos)
        data = buf[pos + 4:pos + 4 + n]
        if len(data) != n or pos + 4 + n != len(buf):
            raise PatchError("patch file holds %d data bytes, count says %d" % (len(buf) - pos - 4, n))
        number = 1
        while len(data) < data_size:
            base, name = os.path.split(path)
            stem = name[:name.rfind(".")] if "." in name else name
            vpath = os.path.join(base, "%s.D%02d" % (stem, number))
            v = open(vpath, "rb").read()
            (n,) = struct.unpack_from("<I", v, 0)
            if n + 4 != len(v) or n == 0:
                raise PatchError("volume %s: count %d, size %d" % (vpath, n, len(v)))
            data += v[4:]
            volumes.append({"name": os.path.basename(vpath), "bytes": n})
            number += 1
        if len(data) != data_size:
            raise PatchError("data area %d bytes, end block says %d" % (len(data), data_size))
    elif pos != len(buf):
        raise PatchError("bytes after an empty data area")
    for bid, _, body in blocks:
        if bid == 0x1235 or bid == 0x1238:
            key = rotadd(body.rstrip(b"\0"), key)
    table = None
    dialogs = None
    texts = None
    for bid, flags, body in blocks:
        if bid == 0x1239:
            texts = parse_texts(body)
        elif bid == 0x1242:
            table = parse_table(body, key)
        elif bid == 0x1241:
            if flags != 1:
                raise PatchError("the dialog set is not stored compressed")
            dialogs = parse_dialog_set(body)
    return {"stub_length": struct.unpack_from("<I", buf, at + 6)[0], "key": key, "blocks": blocks,
            "table": table, "data": data, "data_size": data_size, "volumes": volumes,
            "dialogs": dialogs, "texts": texts, "raw": raw}


DIALOG_COUNT = 11
DS_SETFONT = 0x40


def sz_or_ord(b, pos, end):
    """A name-or-ordinal field: 0 (none), 0xFFFF + ordinal, or a zero-terminated UTF-16 text."""
    if pos + 2 > end:
        raise PatchError("dialog template ends inside a name")
    (first,) = struct.unpack_from("<H", b, pos)
    if first == 0xFFFF:
        if pos + 4 > end:
            raise PatchError("dialog template ends inside an ordinal")
        return struct.unpack_from("<H", b, pos + 2)[0], pos + 4
    units = []
    while True:
        if pos + 2 > end:
            raise PatchError("unterminated text in a dialog template")
        (u,) = struct.unpack_from("<H", b, pos)
        pos += 2
        if u == 0:
            break
        units.append(u)
    return struct.pack("<%dH" % len(units), *units).decode("utf-16-le"), pos


def parse_dialog(b, pos, end):
    """One DLGTEMPLATEEX with its items; returns a summary and the end of its last item."""
    if pos + 26 > end:
        raise PatchError("dialog template too short")
    ver, sig, _help, _ex, style, count, x, y, cx, cy = struct.unpack_from("<HHIIIHhhhh", b, pos)
    if ver != 1 or sig != 0xFFFF:
        raise PatchError("not an extended dialog template (version %d, signature %#x)" % (ver, sig))
    p = pos + 26
    _menu, p = sz_or_ord(b, p, end)
    _cls, p = sz_or_ord(b, p, end)
    title, p = sz_or_ord(b, p, end)
    font = None
    if style & DS_SETFONT:
        if p + 6 > end:
            raise PatchError("dialog template ends inside its font")
        points = struct.unpack_from("<H", b, p)[0]
        face, p = sz_or_ord(b, p + 6, end)
        font = [face, points]
    controls = []
    for _ in range(count):
        p = (p + 3) & ~3
        if p + 24 > end:
            raise PatchError("dialog template ends inside an item")
        _h, _e, _s, _x, _y, _cx, _cy, cid = struct.unpack_from("<IIIhhhhI", b, p)
        p += 24
        cls, p = sz_or_ord(b, p, end)
        _text, p = sz_or_ord(b, p, end)
        if p + 2 > end:
            raise PatchError("dialog template ends inside an item")
        (extra,) = struct.unpack_from("<H", b, p)
        p += 2 + extra
        if p > end:
            raise PatchError("item data past the template")
        controls.append([cid, cls])
    return {"title": title, "size": [cx, cy], "font": font, "controls": controls}, p


def parse_dialog_set(s):
    """Eleven u32 offsets, then the eleven templates, each on a 4-byte boundary, in order."""
    if len(s) < 4 * DIALOG_COUNT:
        raise PatchError("dialog set of %d bytes" % len(s))
    offsets = list(struct.unpack_from("<%dI" % DIALOG_COUNT, s, 0))
    bounds = offsets + [len(s)]
    dialogs = []
    for i in range(DIALOG_COUNT):
        start, end = bounds[i], bounds[i + 1]
        if start % 4 or start < 4 * DIALOG_COUNT or end <= start or end > len(s):
            raise PatchError("dialog %d at %d..%d" % (i, start, end))
        d, used = parse_dialog(s, start, end)
        slack = end - used
        if slack < 0 or slack > (3 if i + 1 < DIALOG_COUNT else 0):
            raise PatchError("dialog %d leaves %d bytes unused" % (i, end - used))
        dialogs.append(d)
    return dialogs


def parse_texts(body):
    """Block 0x1239, the wizard texts: u16 group count; per group a u32 length and a compressed
    stream of that many bytes: u16 text count, then the zero-terminated code page 936 texts."""
    (groups,) = struct.unpack_from("<H", body, 0)
    pos = 2
    out = []
    for g in range(groups):
        (n,) = struct.unpack_from("<I", body, pos)
        data, _, pos = deflatevariant.decode(body, pos + 4)
        if len(data) != n:
            raise PatchError("text group %d decodes to %d bytes, expected %d" % (g, len(data), n))
        (count,) = struct.unpack_from("<H", data, 0)
        p = 2
        texts = []
        for _ in range(count):
            end = data.find(b"\0", p)
            if end < 0:
                raise PatchError("unterminated text in group %d" % g)
            texts.append(data[p:end].decode("gbk"))
            p = end + 1
        if p != len(data):
            raise PatchError("%d bytes after the texts of group %d" % (len(data) - p, g))
        out.append(texts)
    if pos != len(body):
        raise PatchError("%d bytes after the text groups" % (len(body) - pos))
    return out


def cstr(b, pos):
    end = b.index(b"\0", pos)
    return b[pos:end].decode("gbk"), end + 1


def parse_table(t, key):
    (count,) = struct.unpack_from("<I", t, 0)
    pos = 4
    entries = []
    for _ in range(count):
        (length,) = struct.unpack_from("<I", t, pos)
        e = t[pos:pos + length]
        if len(e) != length:
            raise PatchError("truncated entry")
        options = list(e[4:8])
        flags, size, checksum, v, z0, voff, z1, zoff, z = struct.unpack_from("<HIIHHHHHH", e, 8)
        if z0 or z1 or flags & ~0x73:
            raise PatchError("reserved bits set")
        p = 30
        version = None
        times = None
        if flags & 0x10:
            version = list(struct.unpack_from("<4I", e, p))
            p += 16
        if flags & 0x20:
            times = list(struct.unpack_from("<3Q", e, p))
            p += 24
        name, p = cstr(e, p)
        media, p = cstr(e, p)
        versions = []
        if v:
            if voff != p:
                raise PatchError("version records at %d, expected %d" % (voff, p))
            for i in range(v):
                c, s, o, n = struct.unpack_from("<IIII", e, p)
                versions.append({"checksum": c ^ key, "size": s, "offset": o, "length": n})
                p += 16
        zones = []
        if z:
            if zoff != p:
                raise PatchError("zone records misplaced")
            for i in range(z):
                zs, start, copy, plen = struct.unpack_from("<IIHH", e, p)
                zones.append({"size": zs, "start": start, "copy": copy, "pattern": e[p + 12:p + 12 + plen]})
                p += 12 + plen
        if p != length:
            raise PatchError("entry length %d, fields end at %d" % (length, p))
        entries.append({"name": name, "options": options, "flags": flags, "size": size, "checksum": checksum,
                        "media": media, "versions": versions, "zones": zones, "version_info": version,
                        "times": times})
        pos += length
    if pos != len(t):
        raise PatchError("bytes after the file table")
    return entries


def resolve_zones(zones, data):
    out = []
    for zn in zones:
        if zn["start"] == 0xFFFFFFFF:
            at = data.find(zn["pattern"]) if zn["pattern"] else -1
            out.append((at, zn["size"]) if at >= 0 else None)
        else:
            out.append((zn["start"], zn["size"]) if zn["start"] < len(data) else None)
    return out


def masked(zones, data):
    b = bytearray(data)
    for r in resolve_zones(zones, data):
        if r:
            s, n = r
            e = min(len(b), s + n)
            b[s:e] = bytes(e - s)
    return bytes(b)


def read_stored(buf, pos):
    flags = buf[pos]
    pos += 1
    wide = 4 if flags & 2 else 2
    ulen = int.from_bytes(buf[pos:pos + wide], "little")
    pos += wide
    if not flags & 1:
        return buf[pos:pos + ulen], pos + ulen
    swide = 4 if flags & 4 else 2
    slen = int.from_bytes(buf[pos:pos + swide], "little")
    pos += swide
    out, _, _ = deflatevariant.decode(buf[pos:pos + slen], 0)
    if len(out) != ulen:
        raise PatchError("stream decodes to %d bytes, expected %d" % (len(out), ulen))
    return out, pos + slen


def signed(v, bits):
    return v - (1 << bits) if v & (1 << (bits - 1)) else v


def bias(d, step):
    return d + step if d >= 0 else d - step


def apply_delta(ref, blob):
    cmd, pos = read_stored(blob, 0)
    lit, pos = read_stored(blob, pos)
    if pos != len(blob):
        raise PatchError("delta has %d bytes after its streams" % (len(blob) - pos))
    out = bytearray()
    li = 0
    prev = 0
    i = 0

    def read_off():
        nonlocal i
        c = cmd[i]
        if c >= 0x80 and c < 0xC0:
            i += 1
            return signed(c & 0x3F, 6)
        if c < 0x80:
            v = signed(((c << 8) | cmd[i + 1]) & 0x7FFF, 15)
            i += 2
            return bias(v, 32)
        if c == 0xD0 and cmd[i + 1] == 0 and cmd[i + 2] == 0:
            w = signed(int.from_bytes(cmd[i + 3:i + 7], "big"), 32)
            i += 7
            return bias(bias(w, 0x4000), 32)
        v = signed(((c & 0x3F) << 16) | (cmd[i + 1] << 8) | cmd[i + 2], 22)
        i += 3
        return bias(bias(v, 0x4000), 32)

    def copy(n):
        nonlocal prev
        src = prev + read_off()
        if src < 0 or src + n > len(ref):
            raise PatchError("copy outside the reference")
        out.extend(ref[src:src + n])
        prev = src + n

    while i < len(cmd):
        c = cmd[i]
        i += 1
        if 1 <= c <= 0x7F:
            copy(c + 1)
        elif c == 0:
            n = 129 + cmd[i] + (cmd[i + 1] << 8)
            i += 2
            copy(n)
        elif c <= 0x9F:
            n = (c & 0x1F) + 1
            out.extend(lit[li:li + n])
            li += n
        else:
            n = (c >> 5) & 3
            out.extend(lit[li:li + n])
            li += n
            copy((c & 0x1F) + 2)
    if li != len(lit):
        raise PatchError("literals left over")
    return bytes(out)


def find_nocase(folder, name):
    path = folder
    for part in name.split("\\"):
        cand = os.path.join(path, part)
        if not os.path.exists(cand) and os.path.isdir(path):
            hits = sorted(n for n in os.listdir(path) if n.lower() == part.lower())
            if hits:
                cand = os.path.join(path, hits[0])
        path = cand
    return path


def apply(patch, folder):
    actions = []
    data = patch["data"]
    for e in patch["table"]:
        path = find_nocase(folder, e["name"])
        have = os.path.isfile(path)
        if not e["flags"] & 3:
            if e["versions"] or e["zones"]:
                raise PatchError("delete entry with versions or zones")
            if have:
                os.remove(path)
            actions.append((e["name"], "deleted" if have else "absent"))
            continue
        old = open(path, "rb").read() if have else None
        if old is not None and len(old) == e["size"] and rotadd(masked(e["zones"], old)) == e["checksum"]:
            actions.append((e["name"], "up to date"))
            continue
        rec = None
        for r in e["versions"]:
            if old is None and r["size"] == 0 and r["checksum"] == 0:
                rec = r
            elif old is not None and r["size"] == len(old) and r["checksum"] == rotadd(masked(e["zones"], old)):
                rec = r
        if rec is None:
            if old is None and e["flags"] & 2 and e["options"][1] == 1:
                rec = e["versions"][0]
            elif old is None:
                actions.append((e["name"], "not installed"))
                continue
            elif e["flags"] & 2 and e["options"][2] == 3:
                rec = e["versions"][0]  # an unknown version replaced by the whole file
            else:
                raise PatchError("%s: installed version unknown" % e["name"])
        blob = data[rec["offset"]:rec["offset"] + rec["length"]]
        if e["flags"] & 2:
            new, _, _ = deflatevariant.decode(blob, 0)
            how = "whole"
        else:
            new = apply_delta(masked(e["zones"], old), blob)
            how = "delta"
        if len(new) != e["size"] or rotadd(masked(e["zones"], new)) != e["checksum"]:
            raise PatchError("%s: result fails its checksum" % e["name"])
        if old is not None:
            nz, oz = resolve_zones(e["zones"], new), resolve_zones(e["zones"], old)
            b = bytearray(new)
            for zn, rn, ro in zip(e["zones"], nz, oz):
                if zn["copy"] and rn and ro:
                    n = min(zn["size"], len(b) - rn[0], len(old) - ro[0])
                    b[rn[0]:rn[0] + n] = old[ro[0]:ro[0] + n]
            new = bytes(b)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, "wb").write(new)
        actions.append((e["name"], how))
    return actions


def fixed_version(data):
    """File and product versions (high, low, high, low) of the first VS_FIXEDFILEINFO in a PE
    file: the signature on a 4-byte boundary followed by the structure version 1.0."""
    at = 0
    while True:
        at = data.find(struct.pack("<II", 0xFEEF04BD, 0x10000), at)
        if at < 0:
            return None
        if at % 4 == 0:
            return list(struct.unpack_from("<4I", data, at + 8))
        at += 1


def filetime(ns):
    return ns // 100 + 11644473600 * 10000000


def check_recorded(e, path):
    """The version information and times an entry records are those of the new file."""
    if e["version_info"] is not None:
        got = fixed_version(open(path, "rb").read())
        if got != e["version_info"]:
            raise PatchError("%s: version information %s, the file has %s" % (e["name"], e["version_info"], got))
    if e["times"] is not None and e["times"][2] != filetime(os.stat(path).st_mtime_ns):
        raise PatchError("%s: last-write time differs from the file's" % e["name"])


def compare(patch, folder, newfolder):
    """Every entry's file in the folder equals the new folder's (zones masked when they are copied
    from the installed file); deleted files are gone; recorded versions and times are the new
    file's."""
    for e in patch["table"]:
        if e["flags"] & 3:
            check_recorded(e, find_nocase(newfolder, e["name"]))
        path = find_nocase(folder, e["name"])
        if not e["flags"] & 3:
            if os.path.exists(path):
                raise PatchError("%s: still present" % e["name"])
            continue
        if not os.path.exists(path):
            continue
        got = open(path, "rb").read()
        want = open(find_nocase(newfolder, e["name"]), "rb").read()
        if any(z["copy"] for z in e["zones"]):
            got, want = masked(e["zones"], got), masked(e["zones"], want)
        if got != want:
            raise PatchError("%s differs from the new version" % e["name"])


def _summary(p):
    return {"stub_length": p["stub_length"], "key": p["key"], "data_size": p["data_size"],
            "volumes": p["volumes"], "blocks": [[b, f, len(d)] for b, f, d in p["blocks"]],
            "dialogs": p["dialogs"], "texts": p["texts"],
            "table": [{k: (v.hex() if isinstance(v, bytes) else v) for k, v in e.items()
                       if k != "zones"} | {"zones": [{k: (v.hex() if isinstance(v, bytes) else v)
                                                      for k, v in z.items()} for z in e["zones"]]}
                      for e in (p["table"] or [])]}


def main(argv):
    try:
        if argv[1:2] == ["dump"] and (len(argv) == 3 or (len(argv) == 5 and argv[3] == "--dialogs")):
            p = parse(argv[2])
            if len(argv) == 5:
                want = open(argv[4], "rb").read()
                if p["raw"].get(0x1241) != want:
                    raise PatchError("block 0x1241 does not hold the bytes of %s" % argv[4])
            print(json.dumps(_summary(p), ensure_ascii=False))
        elif len(argv) == 5 and argv[1] == "apply":
            p = parse(argv[2])
            actions = apply(p, argv[3])
            compare(p, argv[3], argv[4])
            print(json.dumps({"actions": actions}, ensure_ascii=False))
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except (PatchError, deflatevariant.FormatError, OSError, struct.error, IndexError, ValueError) as e:
        print("error: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
