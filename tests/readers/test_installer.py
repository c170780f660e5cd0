#!/usr/bin/python3
"""Self-test of installer.py's own decoders (checksum, tagged streams, block order, page check) and
of its use of the delta reader."""

import bz2
import contextlib
import io
import os
import struct
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import installer  # noqa: E402


class Decoders(unittest.TestCase):
    def test_checksum(self):
        self.assertEqual(installer.checksum(b""), 0)
        self.assertEqual(installer.checksum(b"abc"), 0x2AB)
        # Rotation carries the top bit round: 23 bytes of 0xFF give 255 * (2**23 - 1) = 0x7F7FFF01,
        # the 24th 0xFEFFFF01, the 25th rotates to 0xFDFFFE03 and adds up to 0xFDFFFF02, and so on.
        self.assertEqual(installer.checksum(b"\xff" * 23), 0x7F7FFF01)
        self.assertEqual(installer.checksum(b"\xff" * 25), 0xFDFFFF02)
        self.assertEqual(installer.checksum(b"\xff" * 40), 0x0000FD81)

    def test_tagged(self):
        data = b"hello tagged world " * 50
        self.assertEqual(installer.untag_exact(b"\x01" + zlib.compress(data, 9), "z"), data)
        self.assertEqual(installer.untag_exact(b"\x02" + bz2.compress(data), "b"), data)
        self.assertEqual(installer.untag_exact(b"\x01", "empty"), b"")
        with self.assertRaises(installer.FormatError):
            installer.untag_exact(b"\x01" + zlib.compress(data) + b"x", "trailing")
        with self.assertRaises(installer.FormatError):
            installer.untag_exact(b"\x03abc", "method")

    def test_delta_commands(self):
        reference = bytes(range(256)) * 4
        # literal run "AB", copy 10 from 100 (offset 100), 1 literal + copy 3 (offset -5), long copy.
        commands = bytes([0x81]) + bytes([0x09, 0x00, 100 - 32]) + bytes([0xA0 | 1]) + bytes([0x80 | (-5 & 0x3F)]) \
            + bytes([0x00]) + struct.pack("<H", 1) + bytes([0x80 | 0])
        literals = b"ABC"
        stored = lambda s: bytes([0]) + struct.pack("<H", len(s)) + s  # noqa: E731
        out = installer.apply_delta(stored(commands) + stored(literals), reference)
        expected = b"AB" + reference[100:110] + b"C" + reference[105:108] + reference[108:108 + 130]
        self.assertEqual(out, expected)

    def test_delta_errors_are_format_errors(self):
        stored = lambda s: bytes([0]) + struct.pack("<H", len(s)) + s  # noqa: E731
        for name, delta in {"copy outside": stored(bytes([1, 0xBF])) + stored(b""),
                            "bytes after the streams": stored(b"") + stored(b"") + b"x",
                            "truncated": b"\x00\x05"}.items():
            with self.assertRaises(installer.FormatError, msg=name):
                installer.apply_delta(delta, b"abc")

    def test_block_order(self):
        good = [
            [0x1435, 0x143F, 0x143E, 0x1445, 0x143A, 0x143E, 0x1440, 0x1445, 0x143A, 0x7F7F],
            [0x1435, 0x1436, 0x1438, 0x143D, 0x1444, 0x1437, 0x1437, 0x143E, 0x1445, 0x143A, 0x7F7F],
            [0x1435, 0x143E, 0x1445, 0x143E, 0x1445, 0x143B, 0x7F7F],  # a test installer
        ]
        bad = [
            [0x1435, 0x143E, 0x1445, 0x7F7F],
            [0x1436, 0x1435, 0x7F7F],
            [0x1435, 0x143E, 0x143A, 0x7F7F],
            [0x1435, 0x143E, 0x1445, 0x143A, 0x143B, 0x7F7F],
            [0x1435, 0x143E, 0x1445, 0x143A, 0x7F7F, 0x143A],
            [0x143E, 0x1445, 0x143A, 0x7F7F],
            [0x1435, 0x143A, 0x7F7F],
            [0x1435, 0x1445, 0x143A, 0x7F7F],
        ]
        for ids in good:
            installer.check_order(ids)
        for ids in bad:
            with self.assertRaises(installer.FormatError, msg=str(ids)):
                installer.check_order(ids)

    def test_page_check(self):
        control = {"type": 0, "id": 1}
        glob = {"id": 0x1435, "buttons": [control], "page_kinds": [0, 6],
                "pages": {"0": {"controls": [control]}, "6": {"controls": []}}}
        cases = [
            ([0], 0),
            ([0, 6], 1),      # a record without controls
            ([0, 2, 6], 2),   # and a page without its record
            ([], 1),          # a version that shows nothing
        ]
        for sequence, problems in cases:
            reader = installer.Reader("x", {}, None, True, pages=True)
            reader.decoded = [glob, {"id": 0x143E, "page_sequence": sequence}]
            with contextlib.redirect_stdout(io.StringIO()):
                reader.check_pages()
            self.assertEqual(len(reader.problems), problems, sequence)
        reader = installer.Reader("x", {}, None, True, pages=True)
        reader.decoded = [dict(glob, buttons=[]), {"id": 0x143E, "page_sequence": [0]}]
        with contextlib.redirect_stdout(io.StringIO()):
            reader.check_pages()
        self.assertEqual(reader.problems, ["the button bar has no buttons"])


if __name__ == "__main__":
    unittest.main()
