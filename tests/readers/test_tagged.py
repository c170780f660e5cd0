#!/usr/bin/python3
"""Self-test of tagged.py on streams and blocks made here with the standard library."""

import bz2
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import tagged  # noqa: E402


def block(block_id, body, flag=0):
    return struct.pack("<HHI", block_id, flag, len(body)) + body


class TaggedTest(unittest.TestCase):
    DATA = bytes(range(256)) * 40 + b"tail"

    def test_decode_both_methods(self):
        for tag, packed in ((1, zlib.compress(self.DATA, 9)), (2, bz2.compress(self.DATA, 9))):
            got_tag, out, used = tagged.decode_tagged(bytes([tag]) + packed + b"junk")
            self.assertEqual((got_tag, out, used), (tag, self.DATA, 1 + len(packed)))

    def test_only_tag_is_empty(self):
        self.assertEqual(tagged.decode_tagged(b"\x02"), (2, b"", 1))

    def test_errors(self):
        z = b"\x01" + zlib.compress(self.DATA)
        cases = [b"", b"\x03" + zlib.compress(b"x"), z[:-3], b"\x02" + bz2.compress(self.DATA)[:-5],
                 b"\x01garbage"]
        for data in cases:
            with self.assertRaises(tagged.FormatError):
                tagged.decode_tagged(data)
        with self.assertRaises(tagged.FormatError):
            tagged.decode_tagged(z + b"x", exact=True)

    def test_blocks_with_xor_and_compression(self):
        raw = b"\x00" * 3
        packed = struct.pack("<I", len(self.DATA)) + b"\x01" + zlib.compress(self.DATA)
        stream = (block(0x1440, bytes((0x1440 + i) & 0xFF for i in range(3))) +
                  block(0x1435, packed, 1) + block(0x7F7F, b"") + b"after")
        got = list(tagged.read_blocks(stream, 0, {0x1440}))
        self.assertEqual([(b[0], b[1], b[3]) for b in got],
                         [(0x1440, 0, raw), (0x1435, 1, self.DATA), (0x7F7F, 0, b"")])

    def test_block_declared_size_mismatch(self):
        packed = struct.pack("<I", len(self.DATA) + 1) + b"\x01" + zlib.compress(self.DATA)
        with self.assertRaises(tagged.FormatError):
            list(tagged.read_blocks(block(0x1435, packed, 1) + block(0x7F7F, b""), 0, ()))

    def test_command_line(self):
        with tempfile.TemporaryDirectory() as d:
            src, dst = os.path.join(d, "in"), os.path.join(d, "out")
            with open(src, "wb") as f:
                f.write(b"head" + b"\x02" + bz2.compress(self.DATA))
            r = subprocess.run([sys.executable, os.path.join(HERE, "tagged.py"), "decode", src, dst,
                                "--offset", "4"], capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.strip(), "tag 2 size %d" % len(self.DATA))
            with open(dst, "rb") as f:
                self.assertEqual(f.read(), self.DATA)


if __name__ == "__main__":
    unittest.main()
