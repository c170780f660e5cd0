#!/usr/bin/python3
"""Checks the stand-in Windows programs built in <build>/stubs.

Every program is read three ways: by the small PE and resource reader below, by pefile, and by
icoutils (wrestool, icotool). The builders rely on: PE32 with a 224-byte optional header; a
.rsrc section (with .reloc behind it in the setup stub); icon group 800 of six DIB images in
language 1033; a manifest asking for administrator rights; version strings holding the title
placeholder with room for 60 characters; the tagged markers; and reproducible bytes.

The build folder is $KYP_BINARY_DIR (default: build/ beside the sources).
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

import pefile

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BINARY_DIR = os.environ.get("KYP_BINARY_DIR", os.path.join(SOURCE_DIR, "build"))
STUB_DIR = os.path.join(BINARY_DIR, "stubs")

PROGRAMS = ("setup_stub.exe", "uninstall_stub.exe", "patch_applier.exe")

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANG_EN_US = 1033

DATA_MARKER = b"\x77\x77gT)H"
KEY_MARKER = b"\x77\x77kF9q"
KEY_VALUE = 0x5EC7A1D3

# Occurrences of (data marker, key marker) each program must hold.
MARKER_COUNTS = {
    "setup_stub.exe": (0, 0),
    "uninstall_stub.exe": (1, 0),
    "patch_applier.exe": (1, 1),
}

PLACEHOLDER = "KY Install Program".encode("utf-16-le")
TITLE_UNITS = 60
ADMIN_LEVEL = b'level="requireAdministrator"'
INVOKER_LEVEL = b'level="asInvoker"' + b" " * 11

EXPECTED_ICONS = {(48, 8), (48, 4), (32, 8), (32, 4), (16, 8), (16, 4)}


# --- an independent reader of the parts of PE32 the builders use ---------------------------------

class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        (self.machine, nsect, _, _, _, self.opt_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        self.magic = struct.unpack_from("<H", data, opt)[0]
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        self.timestamp = struct.unpack_from("<I", data, pe + 8)[0]
        ndirs = struct.unpack_from("<I", data, opt + 92)[0]
        self.dirs = [struct.unpack_from("<II", data, opt + 96 + 8 * i) for i in range(ndirs)]
        self.sections = []
        table = opt + self.opt_size
        for i in range(nsect):
            name, vsize, va, rawsize, rawptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode("ascii"), va, vsize, rawptr, rawsize))

    def section(self, name):
        for s in self.sections:
            if s[0] == name:
                return s
        return None

    def file_offset(self, rva):
        for _, va, vsize, rawptr, rawsize in self.sections:
            if va <= rva < va + max(vsize, rawsize):
                return rawptr + rva - va
        raise ValueError("RVA %#x outside every section" % rva)

    def resources(self):
        """(type, name, language, file offset, size) of every resource; names are ids or strings."""
        rva = self.dirs[2][0]
        base = self.file_offset(rva)
        out = []

        def walk(off, path):
            named, ids = struct.unpack_from("<HH", self.data, base + off + 12)
            for i in range(named + ids):
                key, target = struct.unpack_from("<II", self.data, base + off + 16 + 8 * i)
                if key & 0x80000000:
                    p = base + (key & 0x7FFFFFFF)
                    n = struct.unpack_from("<H", self.data, p)[0]
                    key = self.data[p + 2:p + 2 + 2 * n].decode("utf-16-le")
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, path + [key])
                else:
                    data_rva, size = struct.unpack_from("<II", self.data, base + target)
                    out.append((path[0], path[1], key, self.file_offset(data_rva), size))

        walk(0, [])
        return out

    def resource(self, rtype, name):
        hits = [r for r in self.resources() if r[0] == rtype and r[1] == name]
        if len(hits) != 1:
            raise AssertionError("%d resources of type %s, name %s" % (len(hits), rtype, name))
        _, _, lang, off, size = hits[0]
        return lang, off, size


def version_nodes(data, off, end):
    """Parses one VS_VERSIONINFO node: (key, value file offset, value byte length, children)."""
    length, value_len, vtype = struct.unpack_from("<HHH", data, off)
    node_end = off + length
    assert node_end <= end, "version node runs past its parent"
    key_end = off + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[off + 6:key_end].decode("utf-16-le")
    value = (key_end + 2 + 3) & ~3
    nbytes = value_len * 2 if vtype == 1 else value_len
    children = []
    child = (value + nbytes + 3) & ~3
    while child + 6 <= node_end:
        node = version_nodes(data, child, node_end)
        children.append(node)
        child = (child + struct.unpack_from("<H", data, child)[0] + 3) & ~3
    return key, value, nbytes, children


def version_strings(data, off, size):
    """(key, value file offset, value byte length) of every string of the string tables."""
    root = version_nodes(data, off, off + size)
    assert root[0] == "VS_VERSION_INFO"
    return [(key, value, nbytes)
            for info in root[3] if info[0] == "StringFileInfo"
            for table in info[3]
            for key, value, nbytes, _ in table[3]]


def builder_title_positions(data, off, size):
    """Where a builder, scanning the version resource as the installer builder does, writes the
    title: past the first 6 bytes, to the fixed-information signature, 52 bytes on, then every
    placeholder match (at most 4), continuing behind the 60 units of each."""
    pos, end = off + 6, off + size
    while end - pos > 4 and struct.unpack_from("<I", data, pos)[0] != 0xFEEF04BD:
        pos += 1
    pos += 52
    hits = []
    while end - pos >= len(PLACEHOLDER) and len(hits) < 4:
        if data[pos:pos + len(PLACEHOLDER)] == PLACEHOLDER:
            hits.append(pos)
            pos += 2 * TITLE_UNITS
        else:
            pos += 1
    return hits


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


# --- the checks ----------------------------------------------------------------------------------

class StubTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = {}
        for name in PROGRAMS:
            path = os.path.join(STUB_DIR, name)
            if not os.path.exists(path):
                raise unittest.SkipTest("not built: " + path)
            with open(path, "rb") as f:
                cls.files[name] = f.read()

    def test_pe_headers_and_sections(self):
        for name, data in self.files.items():
            with self.subTest(name):
                img = Image(data)
                self.assertEqual(img.machine, 0x14C)
                self.assertEqual(img.opt_size, 224)
                self.assertEqual(img.magic, 0x10B)
                self.assertEqual(img.subsystem, 2)  # Windows GUI
                self.assertEqual(img.timestamp, 0)
                names = [s[0] for s in img.sections]
                self.assertIn(".rsrc", names)
                pe = pefile.PE(data=data)
                self.assertEqual(pe.FILE_HEADER.SizeOfOptionalHeader, 224)
                self.assertEqual(pe.OPTIONAL_HEADER.Magic, 0x10B)
                self.assertEqual([s.Name.rstrip(b"\0").decode() for s in pe.sections], names)
                imports = {(d.dll.decode().upper(), i.name.decode())
                           for d in pe.DIRECTORY_ENTRY_IMPORT for i in d.imports if i.name}
                self.assertIn(("USER32.DLL", "MessageBoxW"), imports)
                self.assertIn("替代程序".encode("utf-16-le"), data)

    def test_setup_stub_reloc_follows_rsrc(self):
        img = Image(self.files["setup_stub.exe"])
        names = [s[0] for s in img.sections]
        self.assertIn(".reloc", names)
        self.assertGreater(names.index(".reloc"), names.index(".rsrc"))
        rsrc, reloc = img.section(".rsrc"), img.section(".reloc")
        self.assertGreater(reloc[1], rsrc[1])  # virtual address
        self.assertGreaterEqual(reloc[3], rsrc[3] + rsrc[4])  # file position
        self.assertNotEqual(img.dirs[5][0], 0)  # base relocation directory in use
        # objdump lists the sections in the same order.
        dump = run("objdump", "-h", os.path.join(STUB_DIR, "setup_stub.exe"))
        listed = [line.split()[1] for line in dump.splitlines()
                  if line.strip() and line.split()[0].isdigit()]
        self.assertLess(listed.index(".rsrc"), listed.index(".reloc"))

    def test_resources_are_us_english(self):
        for name, data in self.files.items():
            with self.subTest(name):
                res = Image(data).resources()
                self.assertEqual({r[2] for r in res}, {LANG_EN_US})
                # wrestool sees the same resources.
                listed = set()
                for line in run("wrestool", "-l", os.path.join(STUB_DIR, name)).splitlines():
                    fields = dict(f.split("=", 1) for f in line.split() if f.startswith("--"))
                    listed.add((int(fields["--type"]), int(fields["--name"]),
                                int(fields["--language"])))
                self.assertEqual(listed, {(r[0], r[1], r[2]) for r in res})

    def test_icon_group_800_of_six_dib_images(self):
        for name, data in self.files.items():
            with self.subTest(name):
                img = Image(data)
                lang, off, size = img.resource(RT_GROUP_ICON, 800)
                self.assertEqual(lang, LANG_EN_US)
                reserved, rtype, count = struct.unpack_from("<HHH", data, off)
                self.assertEqual((reserved, rtype, count), (0, 1, 6))
                self.assertEqual(size, 6 + 14 * count)
                icons = {r[1]: r for r in img.resources() if r[0] == RT_ICON}
                self.assertEqual(sorted(icons), list(range(1, 7)))
                seen = set()
                for i in range(count):
                    w, h, colours, _, planes, bits, nbytes, icon_id = struct.unpack_from(
                        "<BBBBHHIH", data, off + 6 + 14 * i)
                    self.assertEqual(icon_id, i + 1)
                    self.assertEqual((w, planes, colours), (h, 1, 16 if bits == 4 else 0))
                    _, _, ilang, ioff, isize = icons[icon_id]
                    self.assertEqual((ilang, isize), (LANG_EN_US, nbytes))
                    hsize, iw, ih, iplanes, ibits = struct.unpack_from("<IiiHH", data, ioff)
                    self.assertEqual((hsize, iw, ih, iplanes, ibits), (40, w, 2 * w, 1, bits))
                    stride = ((w * bits + 31) // 32) * 4
                    mask = ((w + 31) // 32) * 4
                    self.assertEqual(nbytes, 40 + 4 * (1 << bits) + w * (stride + mask))
                    seen.add((w, bits))
                self.assertEqual(seen, EXPECTED_ICONS)

                # icoutils: the group extracted as an .ico lists the same six images.
                with tempfile.TemporaryDirectory() as tmp:
                    ico = os.path.join(tmp, "group.ico")
                    run("wrestool", "-x", "--type=14", "--name=800", "-o", ico,
                        os.path.join(STUB_DIR, name))
                    listed = set()
                    for line in run("icotool", "-l", ico).splitlines():
                        fields = dict(f.split("=", 1) for f in line.split() if "=" in f)
                        self.assertEqual(fields["--width"], fields["--height"])
                        listed.add((int(fields["--width"]), int(fields["--bit-depth"])))
                    self.assertEqual(listed, EXPECTED_ICONS)
                    self.assertEqual(len(run("icotool", "-l", ico).splitlines()), 6)

    def test_manifest_asks_for_administrator(self):
        for name, data in self.files.items():
            with self.subTest(name):
                lang, off, size = Image(data).resource(RT_MANIFEST, 1)
                self.assertEqual(lang, LANG_EN_US)
                text = data[off:off + size]
                # Exactly once in the whole program, so the first match is the manifest's.
                self.assertEqual(data.lower().count(ADMIN_LEVEL.lower()), 1)
                self.assertIn(ADMIN_LEVEL, text)
                self.assertEqual(self.level(text), "requireAdministrator")
                # Lowered in place as the builders do, the manifest stays well-formed.
                lowered = text.replace(ADMIN_LEVEL, INVOKER_LEVEL)
                self.assertEqual(len(lowered), len(text))
                self.assertEqual(self.level(lowered), "asInvoker")

    @staticmethod
    def level(manifest):
        root = ET.fromstring(manifest)
        levels = [e.get("level") for e in root.iter() if e.tag.endswith("requestedExecutionLevel")]
        assert len(levels) == 1, levels
        return levels[0]

    def test_version_title_placeholder_has_room(self):
        for name, data in self.files.items():
            with self.subTest(name):
                lang, off, size = Image(data).resource(RT_VERSION, 1)
                self.assertEqual(lang, LANG_EN_US)
                strings = version_strings(data, off, size)
                holders = [(k, v, n) for k, v, n in strings
                           if data[v:v + len(PLACEHOLDER)] == PLACEHOLDER]
                self.assertTrue(1 <= len(holders) <= 4, holders)
                for key, value, nbytes in holders:
                    # 60 units from the placeholder, plus the value's terminating zero.
                    self.assertGreaterEqual(nbytes, 2 * TITLE_UNITS + 2, key)
                    self.assertEqual(data[value + nbytes - 2:value + nbytes], b"\0\0")
                # The builder's scan finds exactly these placeholders.
                self.assertEqual(builder_title_positions(data, off, size),
                                 [v for _, v, _ in holders])

    def test_title_rewrite_as_the_builder_does(self):
        # Titles of 5 and 70 characters: the second is cut to 60 units.
        for name, data in self.files.items():
            for title in ("Title", "T" * 35 + "x" * 35):
                with self.subTest(name, title=title):
                    _, off, size = Image(data).resource(RT_VERSION, 1)
                    buf = bytearray(data)
                    units = title[:TITLE_UNITS].encode("utf-16-le")
                    units += b"\0" * (2 * TITLE_UNITS - len(units))
                    positions = builder_title_positions(data, off, size)
                    for p in positions:
                        buf[p:p + 2 * TITLE_UNITS] = units
                    pe = pefile.PE(data=bytes(buf))
                    values = {}
                    for info in pe.FileInfo[0]:
                        for table in getattr(info, "StringTable", []):
                            values.update(table.entries)
                    titled = [k for k, v in values.items() if v == title[:TITLE_UNITS].encode()]
                    self.assertEqual(len(titled), len(positions))
                    self.assertEqual(values[b"FileVersion"], b"1.0.0.0")
                    self.assertEqual(values[b"ProductVersion"], b"1.0.0.0")

    def test_markers(self):
        for name, data in self.files.items():
            with self.subTest(name):
                data_count, key_count = MARKER_COUNTS[name]
                self.assertEqual(data.count(DATA_MARKER), data_count)
                self.assertEqual(data.count(KEY_MARKER), key_count)
                img = Image(data)
                for marker in (DATA_MARKER, KEY_MARKER):
                    at = data.find(marker)
                    if at < 0:
                        continue
                    # The u32 behind the marker lies in the file image of one section.
                    self.assertTrue(any(raw <= at and at + 10 <= raw + min(vsize, rawsize)
                                        for _, _, vsize, raw, rawsize in img.sections))
                    value = struct.unpack_from("<I", data, at + 6)[0]
                    self.assertEqual(value, KEY_VALUE if marker == KEY_MARKER else 0)

    def test_second_build_is_identical(self):
        cache = os.path.join(BINARY_DIR, "CMakeCache.txt")
        cmake, generator = "cmake", []
        if os.path.exists(cache):
            with open(cache) as f:
                for line in f:
                    if line.startswith("CMAKE_COMMAND:"):
                        cmake = line.split("=", 1)[1].strip()
                    elif line.startswith("CMAKE_GENERATOR:"):
                        generator = ["-G", line.split("=", 1)[1].strip()]
        if not shutil.which(cmake):
            self.skipTest("cmake not found")
        with tempfile.TemporaryDirectory() as tmp:
            build = os.path.join(tmp, "other build")
            run(cmake, "-S", os.path.join(SOURCE_DIR, "stubs"), "-B", build, *generator)
            run(cmake, "--build", build)
            for name, data in self.files.items():
                with self.subTest(name), open(os.path.join(build, name), "rb") as f:
                    self.assertEqual(f.read(), data, "%s differs between builds" % name)


if __name__ == "__main__":
    unittest.main(verbosity=2)
