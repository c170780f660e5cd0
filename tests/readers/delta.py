#!/usr/bin/python3
"""Independent reader of binary deltas: rebuilds a target file from its reference and a delta.

A delta is two stored streams, the command stream then the literal stream. A stored stream is
u8 flags (bit 0 compressed, bit 1 u32 uncompressed length, bit 2 u32 stored length), the
uncompressed length (u16/u32), the stored length (u16/u32, only when compressed), and the raw bytes
or a tagged compressed stream (tag 1 zlib, tag 2 bzip2).

Usage:
  delta.py apply REFERENCE DELTA OUTPUT [--at OFFSET]   rebuild the target
  delta.py dump DELTA [--at OFFSET]                      print the streams as JSON
Both print a JSON summary; errors go to stderr with exit status 1.
"""

import bz2
import json
import struct
import sys
import zlib


class DeltaError(Exception):
    pass


def _need(buf, pos, n, what):
    if pos + n > len(buf):
        raise DeltaError("truncated %s at %d" % (what, pos))


def decompress_tagged(data):
    if not data:
        raise DeltaError("empty compressed stream")
    tag, body = data[0], data[1:]
    if tag == 1:
        d = zlib.decompressobj()
        try:
            out = d.decompress(body)
        except zlib.error as e:
            raise DeltaError("zlib: %s" % e)
        if not d.eof or d.unused_data:
            raise DeltaError("zlib stream does not fill its stored length")
        return out
    if tag == 2:
        d = bz2.BZ2Decompressor()
        try:
            out = d.decompress(body)
        except (OSError, ValueError) as e:
            raise DeltaError("bzip2: %s" % e)
        if not d.eof or d.unused_data:
            raise DeltaError("bzip2 stream does not fill its stored length")
        return out
    raise DeltaError("unknown compression tag %d" % tag)


def read_stored(buf, pos):
    """Returns (bytes, new position, info) of the stored stream at pos."""
    _need(buf, pos, 1, "stream flags")
    flags = buf[pos]
    pos += 1
    if flags & ~7:
        raise DeltaError("unknown stream flags 0x%02x" % flags)
    compressed = bool(flags & 1)
    if (flags & 4) and not compressed:
        raise DeltaError("stored-length width given for a raw stream")
    width = 4 if flags & 2 else 2
    _need(buf, pos, width, "stream length")
    length = int.from_bytes(buf[pos:pos + width], "little")
    pos += width
    info = {"flags": flags, "length": length}
    if compressed:
        swidth = 4 if flags & 4 else 2
        _need(buf, pos, swidth, "stored length")
        stored = int.from_bytes(buf[pos:pos + swidth], "little")
        pos += swidth
        _need(buf, pos, stored, "compressed data")
        data = decompress_tagged(bytes(buf[pos:pos + stored]))
        info["stored"] = stored
        info["method"] = buf[pos]
        pos += stored
        if len(data) != length:
            raise DeltaError("stream decompresses to %d bytes, not %d" % (len(data), length))
    else:
        _need(buf, pos, length, "raw data")
        data = bytes(buf[pos:pos + length])
        info["stored"] = length
        pos += length
    return data, pos, info


def _signed(value, bits):
    return value - (1 << bits) if value & (1 << (bits - 1)) else value


def read_offset(cmd, i):
    """Returns (offset, new index) of the copy offset at cmd[i]."""
    _need(cmd, i, 1, "offset")
    b = cmd[i]
    if 0x80 <= b <= 0xBF:
        return _signed(b & 0x3F, 6), i + 1
    if b <= 0x7F:
        _need(cmd, i, 2, "offset")
        v = _signed((b << 8) | cmd[i + 1], 15)
        return (v + 32 if v >= 0 else v - 32), i + 2
    _need(cmd, i, 3, "offset")
    if b == 0xD0 and cmd[i + 1] == 0 and cmd[i + 2] == 0:
        _need(cmd, i, 7, "offset")
        w = struct.unpack(">i", bytes(cmd[i + 3:i + 7]))[0]
        i += 7
    else:
        w = _signed(((b & 0x3F) << 16) | (cmd[i + 1] << 8) | cmd[i + 2], 22)
        i += 3
    v = w + 0x4000 if w >= 0 else w - 0x4000
    return (v + 32 if v >= 0 else v - 32), i


def apply_streams(ref, cmd, lit, trace=None):
    """Runs the command stream over the reference and the literal stream; returns the target."""
    out = bytearray()
    li = 0
    prev_end = 0
    i = 0

    def literals(k):
        nonlocal li
        if li + k > len(lit):
            raise DeltaError("literal stream exhausted")
        out.extend(lit[li:li + k])
        li += k
        if trace is not None:
            trace.append(("lit", k))

    def copy(length):
        nonlocal i, prev_end
        d, i = read_offset(cmd, i)
        src = prev_end + d
        if src < 0 or src + length > len(ref):
            raise DeltaError("copy of %d bytes from %d outside the reference (%d bytes)" % (length, src, len(ref)))
        out.extend(ref[src:src + length])
        prev_end = src + length
        if trace is not None:
            trace.append(("copy", length, d))

    while i < len(cmd):
        c = cmd[i]
        i += 1
        if 0x01 <= c <= 0x7F:
            copy(c + 1)
        elif c == 0x00:
            _need(cmd, i, 2, "copy length")
            n = 129 + cmd[i] + (cmd[i + 1] << 8)
            i += 2
            copy(n)
        elif c <= 0x9F:
            literals((c & 0x1F) + 1)
        else:
            literals((c >> 5) & 3)
            copy((c & 0x1F) + 2)
    if li != len(lit):
        raise DeltaError("%d literal bytes left over" % (len(lit) - li))
    return bytes(out)


def read_delta(buf, pos=0):
    """Returns (commands, literals, end position, [info, info]) of the delta at pos."""
    cmd, pos, ci = read_stored(buf, pos)
    lit, pos, li = read_stored(buf, pos)
    return cmd, lit, pos, [ci, li]


def _main(argv):
    args = list(argv[1:])
    at = 0
    if "--at" in args:
        k = args.index("--at")
        at = int(args[k + 1], 0)
        del args[k:k + 2]
    if len(args) == 4 and args[0] == "apply":
        with open(args[1], "rb") as f:
            ref = f.read()
        with open(args[2], "rb") as f:
            buf = f.read()
        cmd, lit, end, infos = read_delta(buf, at)
        target = apply_streams(ref, cmd, lit)
        with open(args[3], "wb") as f:
            f.write(target)
        print(json.dumps({"consumed": end - at, "target": len(target), "streams": infos}))
        return 0
    if len(args) == 2 and args[0] == "dump":
        with open(args[1], "rb") as f:
            buf = f.read()
        cmd, lit, end, infos = read_delta(buf, at)
        print(json.dumps({"consumed": end - at, "commands": cmd.hex(), "literals": lit.hex(), "streams": infos}))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(_main(sys.argv))
    except DeltaError as e:
        sys.stderr.write("delta: %s\n" % e)
        sys.exit(1)
