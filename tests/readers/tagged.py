#!/usr/bin/python3
"""Independent reader of tagged compressed streams and of installer data blocks.

Tagged stream: one method byte (1 = zlib stream, 2 = bzip2 stream), then that stream.
Block: u16 id, u16 flag (1 compressed), u32 stored length, body. A compressed body is
u32 uncompressed length followed by a tagged stream that inflates to exactly that length.
Blocks listed with --xor had every byte i XORed with the low 8 bits of (id + i) before
compression.

Usage:
  tagged.py decode IN OUT [--offset N] [--length N]
      Decodes the tagged stream at offset N of IN into OUT; prints "tag T size S".
      With --length the stream must fill exactly N bytes (tag included).
  tagged.py blocks FILE [--offset N] [--xor ID[,ID...]] [--all]
      Prints one JSON object per block: id, flag, length (stored), size (decoded),
      sha256 and hex of the decoded body (hex only up to 64 KiB). Stops after the end
      block 0x7F7F unless --all is given (then reads to the end of the file).
Exit status 0 on success, 1 with a message on stderr for malformed input.
"""

import bz2
import hashlib
import json
import struct
import sys
import zlib

END_BLOCK = 0x7F7F


class FormatError(Exception):
    pass


def decode_tagged(data, exact=False):
    """Decodes one tagged stream; returns (tag, decoded bytes, bytes consumed)."""
    if not data:
        raise FormatError("missing tag byte")
    tag = data[0]
    if tag == 1:
        d = zlib.decompressobj()
    elif tag == 2:
        d = bz2.BZ2Decompressor()
    else:
        raise FormatError("unknown tag %d" % tag)
    if len(data) == 1:
        return tag, b"", 1  # compressing nothing writes only the tag
    try:
        out = d.decompress(data[1:])
    except (zlib.error, OSError, EOFError) as e:
        raise FormatError("bad %s stream: %s" % ("zlib" if tag == 1 else "bzip2", e))
    if not d.eof:
        raise FormatError("truncated %s stream" % ("zlib" if tag == 1 else "bzip2"))
    unused = len(d.unused_data)
    if exact and unused:
        raise FormatError("%d bytes after the end of the stream" % unused)
    return tag, out, len(data) - unused


def xor_body(block_id, body):
    return bytes(b ^ ((block_id + i) & 0xFF) for i, b in enumerate(body))


def read_blocks(data, offset=0, xor_ids=(), stop_at_end=True):
    """Yields (id, flag, stored length, decoded body) for each block from offset."""
    pos = offset
    while pos < len(data):
        if pos + 8 > len(data):
            raise FormatError("truncated block header at %d" % pos)
        block_id, flag, length = struct.unpack_from("<HHI", data, pos)
        pos += 8
        if block_id == END_BLOCK and stop_at_end:
            yield block_id, flag, length, b""
            return
        if pos + length > len(data):
            raise FormatError("block 0x%04X at %d: body of %d bytes past the end" % (block_id, pos - 8, length))
        body = data[pos:pos + length]
        pos += length
        if flag == 1:
            if length < 4:
                raise FormatError("block 0x%04X: compressed body of %d bytes" % (block_id, length))
            (size,) = struct.unpack_from("<I", body, 0)
            _, decoded, _ = decode_tagged(body[4:], exact=True)
            if len(decoded) != size:
                raise FormatError("block 0x%04X: %d bytes decoded, %d declared" % (block_id, len(decoded), size))
            body = decoded
        elif flag != 0:
            raise FormatError("block 0x%04X: flag %d" % (block_id, flag))
        if block_id in xor_ids:
            body = xor_body(block_id, body)
        yield block_id, flag, length, body
    if stop_at_end:
        raise FormatError("no end block")


def option(args, name, default=None):
    if name in args:
        i = args.index(name)
        value = args[i + 1]
        del args[i:i + 2]
        return value
    return default


def main(argv):
    args = list(argv[1:])
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    command = args.pop(0)
    try:
        if command == "decode":
            offset = int(option(args, "--offset", "0"), 0)
            length = option(args, "--length")
            src, dst = args
            with open(src, "rb") as f:
                data = f.read()[offset:]
            if length is not None:
                length = int(length, 0)
                if length > len(data):
                    raise FormatError("stream of %d bytes past the end of the file" % length)
                data = data[:length]
            tag, out, _ = decode_tagged(data, exact=length is not None)
            with open(dst, "wb") as f:
                f.write(out)
            print("tag %d size %d" % (tag, len(out)))
        elif command == "blocks":
            offset = int(option(args, "--offset", "0"), 0)
            xor = option(args, "--xor", "")
            xor_ids = {int(x, 0) for x in xor.split(",") if x}
            stop = "--all" not in args
            args = [a for a in args if a != "--all"]
            (src,) = args
            with open(src, "rb") as f:
                data = f.read()
            for block_id, flag, length, body in read_blocks(data, offset, xor_ids, stop):
                entry = {"id": block_id, "flag": flag, "length": length, "size": len(body),
                         "sha256": hashlib.sha256(body).hexdigest()}
                if len(body) <= 65536:
                    entry["hex"] = body.hex()
                print(json.dumps(entry))
        else:
            print("unknown command %s" % command, file=sys.stderr)
            return 2
    except FormatError as e:
        print("error: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
