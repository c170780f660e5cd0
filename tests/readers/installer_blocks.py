#!/usr/bin/python3
"""Payloads of the installer's global, version and uninstaller-settings blocks.

Used by installer.py, which walks the block stream itself (headers, compressed bodies, the
XOR of 0x1440..0x1442 undone, file tables 0x143A, the end block and the data section) and hands
every other block's plain payload to parse_block. Standard library only; shares nothing with the
C++ code.

Interface:
  parse_block(block_id, payload, context) -> dict
      block_id: the u16 id; payload: bytes, decompressed, XOR undone; context: a dict shared
      across one installer's blocks (installer.py puts 'versions' = number of 0x143E blocks seen
      so far and may read what this module stores there). Returns the decoded fields as a dict
      (always with 'id' and 'size'). Raises BlockError for a payload that does not hold up.
  BLOCK_NAMES: id -> short name, for listings.

Every payload is checked whole: each offset points where its field must start, strings and
records follow one another without gaps, reserved fields are zero, texts decode as code page 936
(GBK), and no byte is left over.

Command line (test installers and block listings):
  installer_blocks.py FILE [--offset N]
      Reads the blocks that follow the installer magic "wwgT)H" (or start at offset N), prints
      one JSON object per block (decoded fields; texts as UTF-8), then checks the layout:
      for a test installer (block 0x143B) the global blocks, the blocks of every version without
      file tables, 0x143B, the end block with length 0 and a u32 0 that ends the file. Prints
      "OK" (exit 0), or "PROBLEM: ..." lines (exit 1); exit 2 when the file cannot be read.
"""

import json
import os
import struct
import sys

BLOCK_NAMES = {
    0x1435: "global",
    0x1436: "page-bitmaps",
    0x1437: "background-picture",
    0x1438: "background-text",
    0x143D: "background-text-style",
    0x1444: "picture-sizes",
    0x143F: "uninstaller",
    0x143E: "version-header",
    0x1440: "ini-writes",
    0x1441: "registry-writes",
    0x1442: "file-strings",
    0x1445: "uninstall-settings",
    0x143B: "test-start",
}

GLOBAL_HEADER = 182
VERSION_HEADER = 146
PAGE_RECORD = 56
CONTROL_RECORD = 32
PAGE_KINDS = 13
ROOTS = (0x80000000, 0x80000001, 0x80000002, 0x80000003)


class BlockError(Exception):
    pass


# --- Byte helpers ---------------------------------------------------------------------------------

def u16(b, p):
    if p + 2 > len(b):
        raise BlockError("u16 at %d past the end (%d bytes)" % (p, len(b)))
    return struct.unpack_from("<H", b, p)[0]


def u32(b, p):
    if p + 4 > len(b):
        raise BlockError("u32 at %d past the end (%d bytes)" % (p, len(b)))
    return struct.unpack_from("<I", b, p)[0]


def s32(b, p):
    v = u32(b, p)
    return v - (1 << 32) if v & 0x80000000 else v


def gbk(raw, what):
    try:
        return raw.decode("gbk")
    except UnicodeDecodeError as e:
        raise BlockError("%s is not code page 936 text: %s" % (what, e))


def sz(b, p, what):
    """The zero-terminated text at p; returns (text, position behind its zero byte)."""
    if p >= len(b):
        raise BlockError("%s at %d past the end (%d bytes)" % (what, p, len(b)))
    z = b.find(b"\0", p)
    if z < 0:
        raise BlockError("%s at %d not terminated" % (what, p))
    return gbk(b[p:z], what), z + 1


def zero(b, start, end, what):
    if any(b[start:end]):
        raise BlockError("%s (bytes %d..%d) not zero" % (what, start, end - 1))


def strings_in_order(b, fields, start, what):
    """fields: [(name, offset)]; offsets 0 mean absent. The present strings must follow one
    another from `start` on. Returns (dict name -> text or None, position behind the last)."""
    out = {}
    pos = start
    for name, offset in fields:
        if offset == 0:
            out[name] = None
            continue
        if offset != pos:
            raise BlockError("%s: %s at %d, expected at %d" % (what, name, offset, pos))
        out[name], pos = sz(b, offset, "%s %s" % (what, name))
    return out, pos


def logfont(b, p):
    if p + 60 > len(b):
        raise BlockError("LOGFONT at %d past the end" % p)
    h, w, esc, ori, weight = struct.unpack_from("<5i", b, p)
    rest = b[p + 20:p + 28]
    face = b[p + 28:p + 60]
    z = face.find(b"\0")
    if z < 0:
        raise BlockError("font face name not terminated")
    zero(face, z, 32, "font face name padding")
    return {"height": h, "width": w, "escapement": esc, "orientation": ori, "weight": weight,
            "italic": rest[0], "underline": rest[1], "strikeout": rest[2], "charset": rest[3],
            "out_precision": rest[4], "clip_precision": rest[5], "quality": rest[6],
            "pitch_family": rest[7], "face": gbk(face[:z], "font face name")}


def control(b, p):
    t, i = struct.unpack_from("<hh", b, p)
    style, exstyle, extra = struct.unpack_from("<III", b, p + 4)
    rect = list(struct.unpack_from("<4i", b, p + 16))
    return {"type": t, "id": i, "style": style, "exstyle": exstyle, "extra": extra, "rect": rect}


def controls(b, p, n, what):
    if p + CONTROL_RECORD * n > len(b):
        raise BlockError("%s: %d control records at %d past the end" % (what, n, p))
    return [control(b, p + CONTROL_RECORD * i) for i in range(n)]


def registry_root(v, what):
    if v != 0 and v not in ROOTS:
        raise BlockError("%s: registry root 0x%08X" % (what, v))
    return v


# --- Global blocks --------------------------------------------------------------------------------

WINDOW_BITS = {
    "general0": 0x1, "full_screen": 0x2, "gradient": 0x4, "maximised": 0x8, "caption": 0x10,
    "stretch": 0x20, "tile": 0x40, "halign1": 0x100, "halign2": 0x200, "valign1": 0x1000,
    "valign2": 0x2000, "silent": 0x4000, "restart_dialog": 0x8000, "silent_old_uninstaller": 0x10000,
}


def parse_global(b, context):
    if len(b) < GLOBAL_HEADER:
        raise BlockError("global header of %d bytes" % len(b))
    word = u32(b, 0)
    known = 0x1000000
    for bit in WINDOW_BITS.values():
        known |= bit
    if not word & 0x1000000 or word & ~known:
        raise BlockError("window word 0x%08X" % word)
    if word & 0x2 and word & 0x4000:
        raise BlockError("window word 0x%08X is full screen and silent" % word)
    r = {
        "window_word": word,
        "window": {k: bool(word & v) for k, v in WINDOW_BITS.items()},
        "window_kind": 1 if word & 0x2 else 2 if word & 0x4000 else 0,
        "background_color": u32(b, 4), "background_color2": u32(b, 8),
        "width": s32(b, 12), "height": s32(b, 16), "template_flags": u32(b, 20),
        "font": logfont(b, 24),
        "button_bar_color": u32(b, 84), "button_bar_height": s32(b, 88),
    }
    n_buttons = u32(b, 92)
    if u32(b, 96) != GLOBAL_HEADER:
        raise BlockError("button-bar records at %d" % u32(b, 96))
    root = registry_root(u32(b, 100), "skip condition")
    subkey_at, required_at, download_at = u32(b, 104), u32(b, 108), u32(b, 112)
    if (root == 0) != (subkey_at == 0):
        raise BlockError("skip condition: root 0x%08X with subkey offset %d" % (root, subkey_at))
    zero(b, 116, 126, "reserved header bytes")
    page_at = [u32(b, 126 + 4 * k) for k in range(PAGE_KINDS)]
    zero(b, 178, 182, "reserved header word")
    r["skip_root"] = root
    r["buttons"] = controls(b, GLOBAL_HEADER, n_buttons, "button bar")

    # Page records follow the buttons in kind order; the strings follow the pages.
    pos = GLOBAL_HEADER + CONTROL_RECORD * n_buttons
    string_fields = [("skip_subkey", subkey_at), ("required_file", required_at),
                     ("download_address", download_at)]
    first_string = min([o for _, o in string_fields if o] or [len(b)])
    written = [k for k in range(PAGE_KINDS) if page_at[k]]
    bounds = [page_at[k] for k in written] + [first_string]
    pages = {}
    bitmap_max = 0
    for i, k in enumerate(written):
        at = page_at[k]
        if at != pos:
            raise BlockError("page %d record at %d, expected at %d" % (k, at, pos))
        pages[k], pos, bitmap_max = parse_page(b, at, bounds[i + 1], k, bitmap_max)
    r["pages"] = {str(k): v for k, v in pages.items()}
    r["page_kinds"] = written
    r["bitmaps"] = bitmap_max
    strings, pos = strings_in_order(b, string_fields, pos, "global header")
    r.update(strings)
    if pos != len(b):
        raise BlockError("%d bytes after the global header's strings" % (len(b) - pos))
    if r["download_address"] is not None and not r["download_address"].endswith("/"):
        raise BlockError("download address without its final slash")
    context["page_bitmaps"] = bitmap_max
    context["page_kinds"] = written
    return r


def parse_page(b, at, end, kind, bitmap_max):
    if at + PAGE_RECORD > end:
        raise BlockError("page %d record runs into the next section" % kind)
    f = struct.unpack_from("<IIIIiIIiIII", b, at)
    n_main, n_top = struct.unpack_from("<HH", b, at + 44)
    main_at, top_at = u32(b, at + 48), u32(b, at + 52)
    page = {"flags": f[0], "background_color": f[1], "text_color": f[2], "edit_color": f[3],
            "left_width": f[4], "left_color": f[5], "left_bitmap": f[6], "top_height": f[7],
            "top_background_color": f[8], "top_text_color": f[9], "top_bitmap": f[10]}
    what = "page %d" % kind
    if main_at != PAGE_RECORD:
        raise BlockError("%s: main controls at %d" % (what, main_at))
    if page["top_height"]:
        if top_at != PAGE_RECORD + CONTROL_RECORD * n_main:
            raise BlockError("%s: top controls at %d" % (what, top_at))
    elif top_at or n_top:
        raise BlockError("%s: no top row but top controls %d at %d" % (what, n_top, top_at))
    if page["left_width"] == 0 and page["left_bitmap"]:
        raise BlockError("%s: left bitmap without a left column" % what)
    if page["top_height"] == 0 and page["top_bitmap"]:
        raise BlockError("%s: top bitmap without a top row" % what)
    for key in ("left_bitmap", "top_bitmap"):
        n = page[key]
        if n > bitmap_max + 1:
            raise BlockError("%s: %s number %d after %d numbers" % (what, key, n, bitmap_max))
        bitmap_max = max(bitmap_max, n)
    page["controls"] = controls(b, at + PAGE_RECORD, n_main, what)
    pos = at + PAGE_RECORD + CONTROL_RECORD * n_main
    # The top row's records are written in every case; counted only with a top row.
    rest = end - pos
    if rest < 0 or rest % CONTROL_RECORD or (page["top_height"] and rest != CONTROL_RECORD * n_top):
        raise BlockError("%s: %d bytes of top controls for %d records" % (what, rest, n_top))
    page["top_controls"] = controls(b, pos, rest // CONTROL_RECORD, what)
    page["top_counted"] = n_top
    return page, end, bitmap_max


def bitmap_info(b, p, what):
    if p + 40 > len(b):
        raise BlockError("%s: info header past the end" % what)
    size, width, height, planes, bits = struct.unpack_from("<IiiHH", b, p)
    if size != 40 or width <= 0 or height <= 0:
        raise BlockError("%s: info header size %d, %d x %d" % (what, size, width, height))
    return {"width": width, "height": height, "planes": planes, "bit_count": bits}


def parse_page_bitmaps(b, context):
    n = u32(b, 0)
    if 4 + 4 * n > len(b):
        raise BlockError("offset table of %d entries past the end" % n)
    offsets = [u32(b, 4 + 4 * i) for i in range(n)]
    want = context.get("page_bitmaps")
    if want is not None and n != want:
        raise BlockError("%d bitmaps, the page records number %d" % (n, want))
    present = [o for o in offsets if o]
    if present != sorted(present) or len(set(present)) != len(present):
        raise BlockError("bitmap offsets out of order")
    if present and present[0] != 4 + 4 * n:
        raise BlockError("first bitmap at %d, table ends at %d" % (present[0], 4 + 4 * n))
    if not present and len(b) != 4 + 4 * n:
        raise BlockError("%d bytes after the offset table" % (len(b) - 4 - 4 * n))
    bitmaps = []
    for i, o in enumerate(offsets):
        if not o:
            bitmaps.append(None)
            continue
        end = ([p for p in present if p > o] + [len(b)])[0]
        info = bitmap_info(b, o, "bitmap %d" % (i + 1))
        info["size"] = end - o
        bitmaps.append(info)
    return {"count": n, "offsets": offsets, "bitmaps": bitmaps}


def parse_picture_sizes(b, context):
    n = u32(b, 0)
    if len(b) != 4 + 8 * n or n == 0:
        raise BlockError("size table of %d entries in %d bytes" % (n, len(b)))
    context["picture_sizes"] = n
    context["pictures"] = 0
    return {"count": n, "sizes": [list(struct.unpack_from("<ii", b, 4 + 8 * i)) for i in range(n)]}


def parse_background_picture(b, context):
    if len(b) < 54 or b[:2] != b"BM":
        raise BlockError("background picture is not a bitmap file")
    r = bitmap_info(b, 14, "background picture")
    context["pictures"] = context.get("pictures", 0) + 1
    if context["pictures"] > context.get("picture_sizes", 0):
        raise BlockError("background picture %d without a size table entry" % context["pictures"])
    r["index"] = context["pictures"] - 1
    return r


def parse_background_text(b, context):
    text, pos = sz(b, 0, "background text")
    if pos != len(b):
        raise BlockError("%d bytes after the background text" % (len(b) - pos))
    return {"text": text}


def parse_background_style(b, context):
    if len(b) != 72:
        raise BlockError("background text style of %d bytes" % len(b))
    right = u32(b, 8)
    if right not in (0, 1):
        raise BlockError("right-aligned flag %d" % right)
    return {"shadow_color": u32(b, 0), "text_color": u32(b, 4), "right_aligned": right,
            "font": logfont(b, 12)}


# --- Version blocks -------------------------------------------------------------------------------

VERSION_BITS = {"view_at_finish": 0x40, "run_at_finish": 0x80, "all_users": 0x1000,
                "dir_ends_with_title": 0x2000, "software64": 0x4000}


def parse_version(b, context):
    if len(b) < VERSION_HEADER:
        raise BlockError("version header of %d bytes" % len(b))
    word = u16(b, 0)
    zero(b, 2, 4, "reserved u16")
    for at in (8, 20, 28, 52):
        zero(b, at, at + 4, "reserved u32 at %d" % at)
    zero(b, 138, 146, "reserved tail")
    markers = (u32(b, 16), u32(b, 36))
    if markers[0] == markers[1]:
        raise BlockError("the two markers are equal")
    if context.setdefault("markers", markers) != markers:
        raise BlockError("markers 0x%08X 0x%08X differ from the first version's" % markers)
    r = {"version_word": word,
         "word": {k: bool(word & v) for k, v in VERSION_BITS.items()},
         "page_hide_mask": u32(b, 4), "markers": list(markers)}
    root, key_at, value_at = u32(b, 40), u32(b, 44), u32(b, 48)
    if key_at == 0 and (root or value_at):
        raise BlockError("directory source root %d or value without a key" % root)
    if root > 4:
        raise BlockError("directory source root %d" % root)
    ini = [u32(b, 56), u32(b, 60), u32(b, 64)]
    if any(ini) and not all(ini):
        raise BlockError("directory source INI offsets %s: all or none" % ini)
    r["dir_source_root"] = root
    fields = [("title", u32(b, 12)), ("name", u32(b, 24)), ("install_dir", u32(b, 32)),
              ("dir_source_key", key_at), ("dir_source_value", value_at),
              ("dir_source_ini_file", ini[0]), ("dir_source_ini_section", ini[1]),
              ("dir_source_ini_entry", ini[2])]
    strings, pos = strings_in_order(b, fields, VERSION_HEADER, "version header")
    r.update(strings)

    seq = b[68:86]
    end = seq.find(b"\xff")
    if end < 0:
        raise BlockError("page sequence without 0xFF")
    zero(seq, end + 1, len(seq), "page sequence padding")
    for k in seq[:end]:
        if k >= PAGE_KINDS:
            raise BlockError("page kind %d in the sequence" % k)
    r["page_sequence"] = list(seq[:end])

    texts = []
    for g in range(PAGE_KINDS):
        at = u32(b, 86 + 4 * g)
        if at != pos:
            raise BlockError("text group %d at %d, expected at %d" % (g, at, pos))
        n = u16(b, at)
        if g == 9 and n:
            raise BlockError("text group 9 holds %d texts" % n)
        pos = at + 2
        group = []
        for j in range(n):
            t, pos = sz(b, pos, "text %d of group %d" % (j, g))
            group.append(t)
        texts.append(group)
    if pos != len(b):
        raise BlockError("%d bytes after the texts" % (len(b) - pos))
    r["texts"] = texts
    return r


def parse_file_strings(b, context):
    n = u16(b, 0)
    pos = 2
    items = []
    for i in range(n):
        if pos + 13 > len(b):
            raise BlockError("file string %d past the end" % i)
        offset, plen, extra = struct.unpack_from("<III", b, pos)
        flags = b[pos + 12]
        file_name, pos = sz(b, pos + 13, "file string %d file" % i)
        text, pos = sz(b, pos, "file string %d text" % i)
        if pos + plen > len(b):
            raise BlockError("file string %d pattern past the end" % i)
        pattern = b[pos:pos + plen]
        pos += plen
        items.append({"offset": offset, "extra": extra, "flags": flags, "file": file_name,
                      "text": text, "pattern": pattern.hex()})
    if pos != len(b):
        raise BlockError("%d bytes after the file strings" % (len(b) - pos))
    return {"count": n, "items": items}


def parse_items(b, head, head_keys, text_keys, what):
    """u16 count, then per item the fixed fields `head` (struct format) and zero-terminated texts."""
    n = u16(b, 0)
    pos = 2
    size = struct.calcsize(head)
    items = []
    for i in range(n):
        if pos + size > len(b):
            raise BlockError("%s %d past the end" % (what, i))
        item = dict(zip(head_keys, struct.unpack_from(head, b, pos)))
        pos += size
        for key in text_keys:
            item[key], pos = sz(b, pos, "%s %d %s" % (what, i, key))
        items.append(item)
    if pos != len(b):
        raise BlockError("%d bytes after the last %s" % (len(b) - pos, what))
    return {"count": n, "items": items}


def parse_ini_writes(b, context):
    return parse_items(b, "<B", ("flags",), ("file", "section", "entry", "value"), "INI entry")


def parse_registry_writes(b, context):
    return parse_items(b, "<iB", ("root", "flags"), ("key", "name", "data"), "registry value")


def parse_uninstall_settings(b, context):
    pos = 0
    seen = []
    r = {"run_before": None, "url_after": None, "registry_keys": None, "other_files": None}
    while pos < len(b):
        if pos + 8 > len(b):
            raise BlockError("inner block header at %d past the end" % pos)
        inner, flag, length = struct.unpack_from("<HHI", b, pos)
        body = b[pos + 8:pos + 8 + length]
        if flag != 0 or len(body) != length:
            raise BlockError("inner block 0x%04X: flag %d, %d of %d bytes" % (inner, flag, len(body), length))
        order = (0x123A, 0x1237, 0x1239)
        if inner not in order or (seen and order.index(inner) <= order.index(seen[-1])):
            raise BlockError("inner block 0x%04X after %s" % (inner, ["0x%04X" % s for s in seen]))
        if not seen and inner != 0x123A:
            raise BlockError("inner block 0x%04X before 0x123A" % inner)
        seen.append(inner)
        if inner == 0x123A:
            if length < 12:
                raise BlockError("uninstaller settings of %d bytes" % length)
            r["flags"] = u32(body, 0)
            strings, end = strings_in_order(body, [("run_before", u32(body, 4)), ("url_after", u32(body, 8))],
                                            12, "uninstaller settings")
            if end != length:
                raise BlockError("%d bytes after the uninstaller settings" % (length - end))
            r.update(strings)
        elif inner == 0x1237:
            n = u32(body, 0)
            q = 4
            keys = []
            for i in range(n):
                root = registry_root(u32(body, q), "key %d" % i)
                klen = u16(body, q + 4)
                if q + 6 + klen > length:
                    raise BlockError("registry key %d past the end" % i)
                keys.append([root, gbk(body[q + 6:q + 6 + klen], "registry key %d" % i)])
                q += 6 + klen
            if q != length or n == 0:
                raise BlockError("registry keys: %d keys, %d of %d bytes" % (n, q, length))
            r["registry_keys"] = keys
        else:
            if length < 2 or body[-2:] != b"\0\0":
                raise BlockError("other files not ended by two zero bytes")
            names = body[:-1].split(b"\0")[:-1]
            for raw in names:
                if not raw or b"," in raw or b";" in raw:
                    raise BlockError("other file name %r" % raw)
            r["other_files"] = [gbk(raw, "other file") for raw in names]
        pos += 8 + length
    if not seen:
        raise BlockError("uninstall settings without 0x123A")
    return r


def parse_test_start(b, context):
    if len(b) != 4:
        raise BlockError("test start block of %d bytes" % len(b))
    page, version = u16(b, 0), u16(b, 2)
    if page != 0xFFFF and page >= PAGE_KINDS:
        raise BlockError("start page %d" % page)
    versions = context.get("versions")
    if versions is not None and version >= versions:
        raise BlockError("current version %d of %d" % (version, versions))
    kinds = context.get("page_kinds")
    if page != 0xFFFF and kinds is not None and page not in kinds:
        raise BlockError("start page %d has no page record" % page)
    return {"start_page": -1 if page == 0xFFFF else page, "current_version": version}


PARSERS = {
    0x1435: parse_global,
    0x1436: parse_page_bitmaps,
    0x1437: parse_background_picture,
    0x1438: parse_background_text,
    0x143D: parse_background_style,
    0x1444: parse_picture_sizes,
    0x143E: parse_version,
    0x1440: parse_ini_writes,
    0x1441: parse_registry_writes,
    0x1442: parse_file_strings,
    0x1445: parse_uninstall_settings,
    0x143B: parse_test_start,
}


def parse_block(block_id, payload, context):
    """Decodes one block's plain payload. Blocks without a decoder here give id and size."""
    r = {"id": block_id, "name": BLOCK_NAMES.get(block_id, "unknown"), "size": len(payload)}
    parser = PARSERS.get(block_id)
    if parser is not None:
        try:
            r.update(parser(payload, context))
        except (struct.error, IndexError) as e:
            raise BlockError("block 0x%04X: %s" % (block_id, e))
    return r


# --- Command line ---------------------------------------------------------------------------------

MAGIC = b"\x77\x77gT)H"
GLOBAL_ORDER = [0x1435, 0x1436, 0x1438, 0x143D, 0x1444, 0x1437]
VERSION_ORDER = [0x143E, 0x1440, 0x1441, 0x1442, 0x1445]


def layout_problems(ids, end_length, tail):
    """Problems of the block order of a test installer (ids without the end block)."""
    problems = []
    i = 0
    last = -1
    while i < len(ids) and ids[i] in GLOBAL_ORDER:
        k = GLOBAL_ORDER.index(ids[i])
        if k < last or (k == last and ids[i] != 0x1437):
            problems.append("global block 0x%04X out of order" % ids[i])
        last = k
        i += 1
    if not ids or ids[0] != 0x1435:
        problems.append("the blocks do not start with 0x1435")
    versions = 0
    while i < len(ids) and ids[i] == 0x143E:
        versions += 1
        last = 0
        i += 1
        while i < len(ids) and ids[i] in VERSION_ORDER[1:]:
            k = VERSION_ORDER.index(ids[i])
            if k <= last:
                problems.append("version block 0x%04X out of order" % ids[i])
            last = k
            i += 1
        if last != len(VERSION_ORDER) - 1:
            problems.append("version %d without block 0x1445" % versions)
    if versions == 0:
        problems.append("no version blocks")
    if ids[i:] != [0x143B]:
        problems.append("after the version blocks: %s, expected only 0x143B" % ["0x%04X" % x for x in ids[i:]])
    if end_length != 0:
        problems.append("end block of a test installer with length %d" % end_length)
    if tail != b"\0\0\0\0":
        problems.append("the file does not end with the end block and a u32 0 (%d bytes follow)" % len(tail))
    return problems


def jsonable(v):
    if isinstance(v, (bytes, bytearray)):
        return v.hex()
    if isinstance(v, dict):
        return {str(k): jsonable(x) for k, x in v.items()}
    if isinstance(v, (list, tuple)):
        return [jsonable(x) for x in v]
    return v


def main(argv):
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import tagged  # the block stream walker of the readers

    args = list(argv[1:])
    offset = None
    if "--offset" in args:
        i = args.index("--offset")
        offset = int(args[i + 1], 0)
        del args[i:i + 2]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.stdout.buffer
    problems = []
    try:
        data = open(args[0], "rb").read()
        if offset is None:
            at = data.find(MAGIC)
            if at < 0:
                raise tagged.FormatError("no installer magic")
            offset = at + len(MAGIC)
        context = {"versions": 0}
        ids = []
        end_length = None
        pos = offset
        for block_id, flag, length, body in tagged.read_blocks(data, offset, (0x1440, 0x1441, 0x1442)):
            pos += 8
            if block_id == tagged.END_BLOCK:
                end_length = length
                out.write(("%s\n" % json.dumps({"id": block_id, "name": "end", "length": length})).encode())
                break
            pos += length
            ids.append(block_id)
            if block_id == 0x143E:
                context["versions"] += 1
            try:
                r = parse_block(block_id, body, context)
            except BlockError as e:
                problems.append("block 0x%04X: %s" % (block_id, e))
                r = {"id": block_id, "size": len(body), "error": str(e)}
            r["flag"] = flag
            out.write((json.dumps(jsonable(r), ensure_ascii=False) + "\n").encode("utf-8"))
    except (tagged.FormatError, OSError) as e:
        out.write(("FORMAT ERROR: %s\n" % e).encode("utf-8"))
        return 2
    if 0x143B in ids:
        problems += layout_problems(ids, end_length, data[pos:])
        if 0x143A in ids or 0x143F in ids:
            problems.append("a test installer with a file table or an uninstaller")
    for p in problems:
        out.write(("PROBLEM: %s\n" % p).encode("utf-8"))
    out.write(b"OK\n" if not problems else b"FAIL\n")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
