#!/usr/bin/python3
"""Reads what a build writes for the uninstaller: block 0x143F in the installer's block stream, the
file entries of the versions' file tables and the uninstaller texts items in the data file.

uninstaller_check.py --blocks FILE [--save-program OUT] [--data FILE] [--table FILE]...
  --blocks   a block stream (u16 id, u16 flag, u32 length, body; a compressed body is u32 length
             and a tagged stream: method byte 1 zlib or 2 bzip2, then the stream)
  --table    the entries of one version's file table (no count in front)
  --data     the installer data the entries point into
Prints:
  block 0x<id> flag=<f> length=<n>
  program size=<n> fnv=<fnv> markers=<count> length-field=<u32 behind the marker>
  table <t> entry <i> size=<> kind=<> icon=<> offset=<> stored=<> source=<> checksum=<> flags=0x<>
        flags2=0x<> ref=<v>/<e> dest=<> strings=<s1>|<s2>|...      (one line; strings in UTF-8)
  table <t> entry <i> texts count=<n>
  table <t> entry <i> text <j>=<text, line feeds as \\n>
Exit status 1 with "error ..." when a structure does not hold.
"""
import bz2
import struct
import sys
import zlib

MARKER = b'\x77\x77gT)H'


def fnv(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return '%016x' % h


def untag(stream, expected=None):
    tag, body = stream[0], stream[1:]
    if tag == 1:
        d = zlib.decompressobj()
    elif tag == 2:
        d = bz2.BZ2Decompressor()
    else:
        raise ValueError('unknown method %d' % tag)
    out = d.decompress(body)
    if not d.eof:
        raise ValueError('stream ends early')
    if expected is not None and len(out) != expected:
        raise ValueError('%d bytes, expected %d' % (len(out), expected))
    return out


def blocks(data):
    pos = 0
    while pos < len(data):
        bid, flag, length = struct.unpack_from('<HHI', data, pos)
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise ValueError('block 0x%x runs past the end' % bid)
        yield bid, flag, length, body
        pos += 8 + length


def read_texts(item, out, prefix):
    bid, flag, length = struct.unpack_from('<HHI', item, 0)
    if (bid, flag) != (0x1234, 0):
        raise ValueError('texts block 0x%x flag %d' % (bid, flag))
    body = item[8:8 + length]
    groups, count = struct.unpack_from('<HH', body, 0)
    if groups != 1:
        raise ValueError('%d text groups' % groups)
    out.append('%s texts count=%d' % (prefix, count))
    pos = 4
    for j in range(count):
        (n,) = struct.unpack_from('<H', body, pos)
        text = body[pos + 2:pos + 2 + n]
        if len(text) != n or b'\0' in text:
            raise ValueError('text %d' % j)
        out.append('%s text %d=%s' % (prefix, j, text.decode('gbk').replace('\n', '\\n')))
        pos += 2 + n
    if pos != length:
        raise ValueError('texts body %d bytes, used %d' % (length, pos))
    end = item[8 + length:]
    if end != struct.pack('<HHI', 0x7F7F, 0, 0):
        raise ValueError('no end block behind the texts')


def read_table(t, table, data, out):
    pos, i = 0, 0
    while pos < len(table):
        (size, kind, icon, offset, stored, _, source, checksum, flags, flags2, _, rv, re_, dest) = \
            struct.unpack_from('<HHHIIIIIIIIHHH', table, pos)
        p = pos + 44
        if flags & 6:
            p += 20
        if flags & 8:
            p += 24
        strings = []
        count = 10 if dest == 8 else 9
        for _ in range(count):
            end = table.index(b'\0', p)
            strings.append(table[p:end].decode('gbk'))
            p = end + 1
        if p - pos != size:
            raise ValueError('entry %d size %d, read %d' % (i, size, p - pos))
        prefix = 'table %d entry %d' % (t, i)
        out.append('%s size=%d kind=%d icon=%d offset=%d stored=%d source=%d checksum=%d flags=0x%x '
                   'flags2=0x%x ref=%d/%d dest=%d strings=%s' % (
                       prefix, size, kind, icon, offset, stored, source, checksum, flags, flags2,
                       rv, re_, dest, '|'.join(strings)))
        if kind == 2 and stored:
            read_texts(untag(data[offset:offset + stored], source), out, prefix)
        pos, i = p, i + 1


def main(argv):
    args = {'--table': []}
    it = iter(argv)
    for a in it:
        if a == '--table':
            args['--table'].append(next(it))
        else:
            args[a] = next(it)
    out = []
    try:
        with open(args['--blocks'], 'rb') as f:
            stream = f.read()
        for bid, flag, length, body in blocks(stream):
            out.append('block 0x%x flag=%d length=%d' % (bid, flag, length))
            if bid == 0x143F:
                program = untag(body[4:], struct.unpack_from('<I', body, 0)[0]) if flag else body
                at = program.find(MARKER)
                field = struct.unpack_from('<I', program, at + 6)[0] if at >= 0 else -1
                out.append('program size=%d fnv=%s markers=%d length-field=%d' % (
                    len(program), fnv(program), program.count(MARKER), field))
                if '--save-program' in args:
                    with open(args['--save-program'], 'wb') as f:
                        f.write(program)
        data = b''
        if '--data' in args:
            with open(args['--data'], 'rb') as f:
                data = f.read()
        for t, path in enumerate(args['--table']):
            with open(path, 'rb') as f:
                read_table(t, f.read(), data, out)
    except (ValueError, struct.error, zlib.error, OSError, UnicodeDecodeError) as e:
        print('\n'.join(out))
        print('error %s' % e)
        return 1
    print('\n'.join(out))
    return 0


sys.exit(main(sys.argv[1:]))
