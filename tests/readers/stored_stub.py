#!/usr/bin/python3
"""Restores a program from the stored form in which kyp carries its setup stub.

Stored form: u32 check value (the rotate-left-and-add checksum of the program), then a tagged
compressed stream (one method byte: 1 zlib, 2 bzip2; then that stream) scrambled with a rolling
8-bit key. The key starts as (low byte of the check value + 0x5B) mod 256; each stored byte s
gives the plain byte s ^ key, and then key = rotl8(key, 1) + s.

  stored_stub.py <stored> <program>   writes the restored program; exit 1 when it does not restore
"""

import bz2
import struct
import sys
import zlib

KEY_CONSTANT = 0x5B


def checksum(data):
    c = 0
    for b in data:
        c = (((c << 1) | (c >> 31)) + b) & 0xFFFFFFFF
    return c


def unscramble(body, check):
    k = ((check & 0xFF) + KEY_CONSTANT) & 0xFF
    out = bytearray(len(body))
    for i, s in enumerate(body):
        out[i] = s ^ k
        k = ((((k << 1) | (k >> 7)) & 0xFF) + s) & 0xFF
    return bytes(out)


def decompress_tagged(stream):
    if not stream:
        raise ValueError("no method byte")
    tag, data = stream[0], stream[1:]
    if tag == 1:
        d = zlib.decompressobj()
        out = d.decompress(data)
        if not d.eof:
            raise ValueError("zlib stream ends early")
        return out
    if tag == 2:
        d = bz2.BZ2Decompressor()
        out = d.decompress(data)
        if not d.eof:
            raise ValueError("bzip2 stream ends early")
        return out
    raise ValueError("unknown method byte %d" % tag)


def restore(stored):
    if len(stored) <= 4:
        raise ValueError("stored form too short")
    (check,) = struct.unpack_from("<I", stored, 0)
    program = decompress_tagged(unscramble(stored[4:], check))
    if checksum(program) != check:
        raise ValueError("check value 0x%08x does not match the program (0x%08x)" % (check, checksum(program)))
    return program


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        stored = f.read()
    try:
        program = restore(stored)
    except (ValueError, zlib.error, OSError) as e:
        print("error: %s" % e)
        return 1
    with open(argv[2], "wb") as f:
        f.write(program)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
