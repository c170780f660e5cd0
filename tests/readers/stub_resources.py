#!/usr/bin/python3
"""Reads, with pefile, the resources a builder adapts in a carried program, or the images of an
icon file.

stub_resources.py FILE.exe   prints the icon groups with their entries, the version strings and
                             the manifest's requested execution level
stub_resources.py --ico FILE.ico
                             prints the icon file's entries and image hashes
Lines (FNV-1a 64-bit hashes, as tests/readers/pe_dump.py prints them):
  group <name> <lang> count=<n>
  entry <name> <i> w=<> h=<> colors=<> planes=<> bits=<> size=<> id=<>
  icon <id> <lang> size=<> fnv=<>
  string <key>=<value>          (UTF-8)
  level <level>                 (or "level none")
  image <i> w=<> h=<> colors=<> planes=<> bits=<> size=<> fnv=<>
Exit status 2: the file could not be read.
"""
import struct
import sys
import xml.etree.ElementTree as ET

import pefile

RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24


def fnv(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return '%016x' % h


def rid(entry):
    if entry.name is not None:
        return str(entry.name)
    return '#%d' % entry.id


def leaves(pe):
    if not hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE'):
        return
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for n in t.directory.entries:
            for lang in n.directory.entries:
                d = lang.data.struct
                yield t, n, lang.id, pe.get_data(d.OffsetToData, d.Size)


def program(path, out):
    pe = pefile.PE(path)
    for t, n, lang, data in leaves(pe):
        if t.id == RT_GROUP_ICON:
            _, _, count = struct.unpack_from('<HHH', data, 0)
            out.append('group %s %d count=%d' % (rid(n), lang, count))
            for i in range(count):
                w, h, c, _, planes, bits, size, iid = struct.unpack_from('<BBBBHHIH', data, 6 + 14 * i)
                out.append('entry %s %d w=%d h=%d colors=%d planes=%d bits=%d size=%d id=%d' % (
                    rid(n), i, w, h, c, planes, bits, size, iid))
        elif t.id == RT_ICON:
            out.append('icon %s %d size=%d fnv=%s' % (rid(n), lang, len(data), fnv(data)))
        elif t.id == RT_MANIFEST:
            root = ET.fromstring(data)
            levels = [e.get('level') for e in root.iter()
                      if e.tag.endswith('requestedExecutionLevel')]
            out.append('level %s' % (levels[0] if levels else 'none'))
    for info in getattr(pe, 'FileInfo', []) or []:
        for entry in info:
            if getattr(entry, 'Key', b'') == b'StringFileInfo':
                for table in entry.StringTable:
                    for k, v in table.entries.items():
                        out.append('string %s=%s' % (k.decode('utf-8'), v.decode('utf-8')))


def icon_file(path, out):
    with open(path, 'rb') as f:
        data = f.read()
    _, _, count = struct.unpack_from('<HHH', data, 0)
    for i in range(count):
        w, h, c, _, planes, bits, size, offset = struct.unpack_from('<BBBBHHII', data, 6 + 16 * i)
        out.append('image %d w=%d h=%d colors=%d planes=%d bits=%d size=%d fnv=%s' % (
            i, w, h, c, planes, bits, size, fnv(data[offset:offset + size])))


def main():
    args = sys.argv[1:]
    out = []
    try:
        if args and args[0] == '--ico':
            icon_file(args[1], out)
        else:
            program(args[0], out)
    except (pefile.PEFormatError, OSError, struct.error, ET.ParseError) as e:
        print('unreadable: %s' % e)
        return 2
    print('\n'.join(out))
    return 0


sys.exit(main())
