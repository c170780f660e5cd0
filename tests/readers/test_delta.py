#!/usr/bin/python3
"""Self-tests of the delta reader on deltas built by hand from the format."""

import bz2
import os
import struct
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import delta  # noqa: E402


def raw(data):
    if len(data) > 0xFFFF:
        return bytes([2]) + struct.pack("<I", len(data)) + data
    return bytes([0]) + struct.pack("<H", len(data)) + data


def packed(data, tag):
    body = bytes([tag]) + (zlib.compress(data, 9) if tag == 1 else bz2.compress(data, 9))
    flags = 1 | (2 if len(data) > 0xFFFF else 0) | (4 if len(body) > 0xFFFF else 0)
    out = bytes([flags])
    out += struct.pack("<I" if flags & 2 else "<H", len(data))
    out += struct.pack("<I" if flags & 4 else "<H", len(body))
    return out + body


REF = bytes(range(256)) * 4


class OffsetTest(unittest.TestCase):
    def test_forms(self):
        cases = [
            (b"\x80", 0), (b"\xa0", -32), (b"\x9f", 31),
            (b"\x00\x00", 32), (b"\x7f\xff", -33), (b"\x3f\xff", 0x3FFF + 32), (b"\x40\x00", -0x4000 - 32),
            (b"\xc0\x00\x00", 0x4020), (b"\xff\xff\xff", -0x4021),
            (b"\xd0\x00\x00\x00\x10\x00\x00", 0x104020),
            (b"\xd0\x00\x00\x80\x00\x00\x00", -0x80000000 - 0x4020),
            (b"\xd0\x00\x01", 0x100001 + 0x4020),
        ]
        for encoded, d in cases:
            with self.subTest(encoded=encoded.hex()):
                self.assertEqual(delta.read_offset(encoded, 0), (d, len(encoded)))


class ApplyTest(unittest.TestCase):
    def rebuild(self, cmd, lit, ref=REF, store=raw):
        buf = b"junk" + store(cmd) + store(lit) + b"tail"
        c, l, end, _ = delta.read_delta(buf, 4)
        self.assertEqual(end, len(buf) - 4)
        return delta.apply_streams(ref, c, l)

    def test_commands(self):
        # copy 16 from 10; 3 literals + copy 20 right after (offset 0); literal run of 2;
        # copy 200 from 0 (offset -46 in two bytes).
        cmd = bytes([15, 0x80 | 10, 0x80 | 3 << 5 | 18, 0x80, 0x81, 0x00, 71, 0, 0x7F, 0xF2])
        lit = b"abcXY"
        want = REF[10:26] + b"abc" + REF[26:46] + b"XY" + REF[0:200]
        self.assertEqual(self.rebuild(cmd, lit), want)
        for tag in (1, 2):
            self.assertEqual(self.rebuild(cmd, lit, store=lambda d, t=tag: packed(d, t) if d else raw(d)), want)

    def test_empty_streams_and_wide_lengths(self):
        self.assertEqual(self.rebuild(b"", b""), b"")
        lit = bytes(i * 7 & 0xFF for i in range(70000))
        cmd = bytes([0x9F]) * (70000 // 32) + bytes([0x80 | (70000 % 32 - 1)])
        self.assertEqual(self.rebuild(cmd, lit), lit)
        self.assertEqual(self.rebuild(cmd, lit, store=lambda d: packed(d, 1)), lit)

    def test_errors(self):
        cases = {
            "copy before the reference": (bytes([1, 0xBF]), b""),
            "copy past the reference": (bytes([0x00, 0xFF, 0x03, 0x80]), b""),
            "literals missing": (bytes([0x83]), b"ab"),
            "literals left over": (bytes([0x80]), b"ab"),
            "truncated offset": (bytes([0x05, 0x00]), b""),
        }
        for name, (cmd, lit) in cases.items():
            with self.subTest(name):
                with self.assertRaises(delta.DeltaError):
                    self.rebuild(cmd, lit)

    def test_bad_stored_streams(self):
        good = raw(b"\x80") + raw(b"x")
        cases = {
            "unknown tag": bytes([1, 1, 0, 3, 0, 3, 0, 0]),
            "truncated raw": bytes([0, 5, 0, 1, 2]),
            "unknown flag": bytes([8, 0, 0]),
            "length mismatch": bytes([1, 9, 0]) + struct.pack("<H", len(zlib.compress(b"x")) + 1)
            + b"\x01" + zlib.compress(b"x"),
            "truncated zlib": bytes([1, 1, 0, 4, 0, 1]) + zlib.compress(b"x")[:3],
        }
        self.assertEqual(delta.read_delta(good)[:2], (b"\x80", b"x"))
        for name, buf in cases.items():
            with self.subTest(name):
                with self.assertRaises(delta.DeltaError):
                    delta.read_delta(buf + raw(b""))


if __name__ == "__main__":
    unittest.main()
