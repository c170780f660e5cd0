#!/usr/bin/python3
"""Independent PE reader for the tests, built on pefile.

pe_dump.py FILE          prints the headers, sections, directories, exports, imports, resources
                         and overlay of FILE as plain lines (see dump()).
pe_dump.py --check FILE  also checks the layout a resource rewrite must keep (section alignment
                         and contiguity, SizeOfImage, SizeOfInitializedData, the resource and
                         relocation directories, the checksum); prints "problem ..." lines and exits
                         1 when one fails.
Exit status 2: pefile rejected the file.
"""
import sys

import pefile


def rid(entry):
    if entry.name is not None:
        return entry.name.decode('utf-16le') if isinstance(entry.name, bytes) else str(entry.name)
    return '#%d' % entry.id


def fnv(data):
    """FNV-1a, 64 bits: a hash the C++ tests can compute too."""
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return '%016x' % h


def align(v, a):
    return (v + a - 1) // a * a


def dump(pe, out):
    oh, fh = pe.OPTIONAL_HEADER, pe.FILE_HEADER
    out.append('magic 0x%x' % oh.Magic)
    out.append('machine 0x%x' % fh.Machine)
    out.append('sizeofimage 0x%x' % oh.SizeOfImage)
    out.append('sizeofheaders 0x%x' % oh.SizeOfHeaders)
    out.append('initdata 0x%x' % oh.SizeOfInitializedData)
    out.append('alignment 0x%x 0x%x' % (oh.SectionAlignment, oh.FileAlignment))
    out.append('symbols 0x%x %d' % (fh.PointerToSymbolTable, fh.NumberOfSymbols))
    out.append('checksum 0x%x computed 0x%x' % (oh.CheckSum, pe.generate_checksum()))
    for s in pe.sections:
        out.append('section %s va=0x%x vsize=0x%x raw=0x%x ptr=0x%x flags=0x%x' % (
            s.Name.rstrip(b'\0').decode('latin-1'), s.VirtualAddress, s.Misc_VirtualSize,
            s.SizeOfRawData, s.PointerToRawData, s.Characteristics))
    for i, d in enumerate(oh.DATA_DIRECTORY):
        if d.VirtualAddress or d.Size:
            out.append('dir %d 0x%x 0x%x' % (i, d.VirtualAddress, d.Size))
    if hasattr(pe, 'DIRECTORY_ENTRY_EXPORT'):
        for sym in pe.DIRECTORY_ENTRY_EXPORT.symbols:
            if sym.name:
                out.append('export %s' % sym.name.decode('latin-1'))
    if hasattr(pe, 'DIRECTORY_ENTRY_IMPORT'):
        for imp in pe.DIRECTORY_ENTRY_IMPORT:
            out.append('import %s' % imp.dll.decode('latin-1'))
    if hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE'):
        for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
            for n in t.directory.entries:
                for lang in n.directory.entries:
                    d = lang.data.struct
                    data = pe.get_data(d.OffsetToData, d.Size)
                    out.append('resource %s %s %d size=%d cp=%d fnv=%s rva=0x%x' % (
                        rid(t), rid(n), lang.id, d.Size, d.CodePage,
                        fnv(data), d.OffsetToData))
    overlay = pe.get_overlay()
    if overlay:
        out.append('overlay %d fnv=%s' % (len(overlay), fnv(overlay)))


def check(pe, problems):
    oh = pe.OPTIONAL_HEADER
    sa, fa = oh.SectionAlignment, oh.FileAlignment
    secs = pe.sections
    for i, s in enumerate(secs):
        name = s.Name.rstrip(b'\0').decode('latin-1')
        if s.PointerToRawData % fa or s.SizeOfRawData % fa:
            problems.append('section %s raw data not aligned' % name)
        if i + 1 < len(secs):
            want = align(s.VirtualAddress + max(s.Misc_VirtualSize, 1), sa)
            if secs[i + 1].VirtualAddress != want:
                problems.append('section after %s at 0x%x, expected 0x%x' % (
                    name, secs[i + 1].VirtualAddress, want))
            if s.SizeOfRawData and secs[i + 1].SizeOfRawData and \
                    secs[i + 1].PointerToRawData != s.PointerToRawData + s.SizeOfRawData:
                problems.append('file data after %s not contiguous' % name)
    last = secs[-1]
    if oh.SizeOfImage != align(last.VirtualAddress + last.Misc_VirtualSize, sa):
        problems.append('SizeOfImage 0x%x' % oh.SizeOfImage)
    init = sum(s.SizeOfRawData for s in secs if s.Characteristics & 0x40)
    if init != oh.SizeOfInitializedData:
        problems.append('SizeOfInitializedData 0x%x, sections 0x%x' % (oh.SizeOfInitializedData, init))
    if oh.CheckSum != pe.generate_checksum():
        problems.append('checksum 0x%x, computed 0x%x' % (oh.CheckSum, pe.generate_checksum()))
    rd = oh.DATA_DIRECTORY[2]
    if rd.VirtualAddress:
        rs = pe.get_section_by_rva(rd.VirtualAddress)
        if rs is None or rs.VirtualAddress != rd.VirtualAddress or rd.Size > rs.Misc_VirtualSize:
            problems.append('resource directory 0x%x 0x%x' % (rd.VirtualAddress, rd.Size))
        elif hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE'):
            for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
                for n in t.directory.entries:
                    for lang in n.directory.entries:
                        d = lang.data.struct
                        if d.OffsetToData % 4 or not (rs.VirtualAddress <= d.OffsetToData and
                                d.OffsetToData + d.Size <= rs.VirtualAddress + rs.Misc_VirtualSize):
                            problems.append('resource data 0x%x outside .rsrc or unaligned' % d.OffsetToData)
    bd = oh.DATA_DIRECTORY[5]
    if bd.VirtualAddress:
        bs = pe.get_section_by_rva(bd.VirtualAddress)
        if bs is None or bd.VirtualAddress + bd.Size > bs.VirtualAddress + bs.Misc_VirtualSize:
            problems.append('base relocation directory 0x%x 0x%x' % (bd.VirtualAddress, bd.Size))
        elif not hasattr(pe, 'DIRECTORY_ENTRY_BASERELOC'):
            problems.append('base relocations unreadable')
    for w in pe.get_warnings():
        problems.append('warning ' + w)


def main():
    args = sys.argv[1:]
    checking = args and args[0] == '--check'
    if checking:
        args = args[1:]
    try:
        pe = pefile.PE(args[0])
    except pefile.PEFormatError as e:
        print('not a PE file: %s' % e)
        return 2
    out = []
    dump(pe, out)
    print('\n'.join(out))
    if checking:
        problems = []
        check(pe, problems)
        for p in problems:
            print('problem ' + p)
        return 1 if problems else 0
    return 0


sys.exit(main())
