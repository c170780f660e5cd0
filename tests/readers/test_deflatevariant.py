#!/usr/bin/python3
"""Self-tests of deflatevariant.py on streams assembled bit by bit here."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deflatevariant as dv  # noqa: E402

VARIANT_ORDER = [18, 17, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]


class Bits:
    """LSB-first bit packer for building test streams."""

    def __init__(self):
        self.acc = 0
        self.n = 0
        self.out = bytearray()

    def put(self, v, n):
        self.acc |= v << self.n
        self.n += n
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8
        return self

    def code(self, code, length):
        """A Huffman code, most significant bit first."""
        for i in range(length - 1, -1, -1):
            self.put((code >> i) & 1, 1)
        return self

    def align(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
        self.acc = 0
        self.n = 0
        return self

    def raw(self, b):
        self.align()
        self.out += b
        return self

    def bytes(self):
        self.align()
        return bytes(self.out)


def fixed_lit(b, sym):
    if sym < 144:
        return b.code(0x30 + sym, 8)
    if sym < 256:
        return b.code(0x190 + sym - 144, 9)
    if sym < 280:
        return b.code(sym - 256, 7)
    return b.code(0xC0 + sym - 280, 8)


def canonical(lengths):
    codes = {}
    code = 0
    for l in range(1, 16):
        for sym, sl in enumerate(lengths):
            if sl == l:
                codes[sym] = (code, l)
                code += 1
        code <<= 1
    return codes


def flat_lengths(symbols, size):
    """A complete prefix code over the given symbols: 2^L - k of them one bit shorter."""
    k = len(symbols)
    L = max(1, (k - 1).bit_length())
    short = (1 << L) - k
    lengths = [0] * size
    for i, s in enumerate(sorted(symbols)):
        lengths[s] = L - 1 if i < short else L
    return lengths


def dynamic_literal_block(data, last=True):
    """A dynamic block of literals only, with zero runs coded by 17 and 18."""
    lit_lengths = flat_lengths(set(data) | {256}, 257)
    dist_lengths = [0]
    all_lengths = lit_lengths + dist_lengths
    # Code-length symbols: plain lengths and zero runs.
    items = []
    i = 0
    while i < len(all_lengths):
        if all_lengths[i] == 0:
            j = i
            while j < len(all_lengths) and all_lengths[j] == 0 and j - i < 138:
                j += 1
            run = j - i
            if run >= 11:
                items.append((18, run - 11, 7))
            elif run >= 3:
                items.append((17, run - 3, 3))
            else:
                items += [(0, 0, 0)] * run
            i = j
        else:
            items.append((all_lengths[i], 0, 0))
            i += 1
    cl_lengths = flat_lengths({s for s, _, _ in items}, 19)
    hclen = 19
    while hclen > 4 and cl_lengths[VARIANT_ORDER[hclen - 1]] == 0:
        hclen -= 1
    b = Bits().put(6 + (8 if last else 0), 4)
    b.put(len(lit_lengths) - 257, 5).put(len(dist_lengths) - 1, 5).put(hclen - 4, 4)
    for k in range(hclen):
        b.put(cl_lengths[VARIANT_ORDER[k]], 3)
    clc = canonical(cl_lengths)
    for s, extra, nbits in items:
        b.code(*clc[s])
        if nbits:
            b.put(extra, nbits)
    litc = canonical(lit_lengths)
    for byte in data:
        b.code(*litc[byte])
    b.code(*litc[256])
    return b


class HandVectors(unittest.TestCase):
    def both(self, stream):
        out, kinds, end = dv.decode(stream)
        self.assertEqual(end, len(stream))
        raw, end2 = dv.transcode(stream)
        self.assertEqual(end2, end)
        self.assertEqual(dv.inflate_standard(raw), out)
        return out, kinds

    def test_empty_input_is_one_empty_last_stored_block(self):
        self.assertEqual(self.both(b"\x0f\x00\x00"), (b"", ["stored"]))

    def test_stored_blocks_have_len_without_nlen(self):
        s = Bits().put(7, 4).raw(b"\x03\x00abc").put(15, 4).raw(b"\x00\x00").bytes()
        self.assertEqual(self.both(s), (b"abc", ["stored", "stored"]))

    def test_fixed_block_with_a_match(self):
        b = Bits().put(13, 4)
        fixed_lit(b, ord("a"))
        fixed_lit(b, ord("b"))
        fixed_lit(b, 258)          # length 4
        b.code(1, 5)               # distance 2
        fixed_lit(b, 256)
        self.assertEqual(self.both(b.bytes()), (b"ababab", ["fixed"]))

    def test_fixed_block_longest_match_at_distance_one(self):
        b = Bits().put(13, 4)
        fixed_lit(b, 0)
        fixed_lit(b, 285)          # length 258
        b.code(0, 5)               # distance 1
        fixed_lit(b, 256)
        self.assertEqual(self.both(b.bytes()), (b"\0" * 259, ["fixed"]))

    def test_dynamic_block_uses_the_variant_code_length_order(self):
        data = b"hello, deflate variant"
        out, kinds = self.both(dynamic_literal_block(data).bytes())
        self.assertEqual((out, kinds), (data, ["dynamic"]))

    def test_blocks_of_all_kinds_in_one_stream(self):
        b = dynamic_literal_block(b"xyz", last=False)
        b.put(5, 4)
        fixed_lit(b, ord("!"))
        fixed_lit(b, 256)
        b.put(15, 4).raw(b"\x02\x00ok")
        out, kinds = self.both(b.bytes())
        self.assertEqual(out, b"xyz!ok")
        self.assertEqual(kinds, ["dynamic", "fixed", "stored"])

    def test_bad_headers_and_truncation_fail(self):
        for header in list(range(0, 5)) + list(range(8, 13)):
            with self.assertRaises(dv.FormatError):
                dv.decode(Bits().put(header, 4).raw(b"\0\0").bytes())
        b = Bits().put(13, 4)
        for c in b"some text":
            fixed_lit(b, c)
        fixed_lit(b, 256)
        s = b.bytes()
        for cut in range(len(s)):
            with self.assertRaises(dv.FormatError):
                dv.decode(s[:cut])
            with self.assertRaises(dv.FormatError):
                dv.transcode(s[:cut])

    def test_distance_before_the_start_fails(self):
        b = Bits().put(13, 4)
        fixed_lit(b, ord("a"))
        fixed_lit(b, 257)
        b.code(1, 5)               # distance 2 with one byte of history
        fixed_lit(b, 256)
        with self.assertRaises(dv.FormatError):
            dv.decode(b.bytes())

    def test_check_rejects_trailing_bytes_and_wrong_content(self):
        with self.assertRaises(dv.FormatError):
            dv.check(b"", b"\x0f\x00\x00\x00")
        with self.assertRaises(dv.FormatError):
            dv.check(b"x", b"\x0f\x00\x00")


class BlockStreams(unittest.TestCase):
    def test_raw_and_compressed_blocks(self):
        stream = Bits().put(15, 4).raw(b"\x05\x00hello").bytes()
        body = struct.pack("<I", 5) + stream
        data = (struct.pack("<HHI", 0x1234, 0, 4) + b"\x03\x00\x00\x00" +
                struct.pack("<HHI", 0x1235, 1, len(body)) + body +
                struct.pack("<HHI", 0x7F7F, 0, 0))
        blocks = [(bid, flags, payload) for bid, flags, _, payload in dv.read_blocks(data)]
        self.assertEqual(blocks, [(0x1234, 0, b"\x03\0\0\0"), (0x1235, 1, b"hello"),
                                  (0x7F7F, 0, b"")])

    def test_announced_length_must_match(self):
        stream = Bits().put(15, 4).raw(b"\x05\x00hello").bytes()
        body = struct.pack("<I", 6) + stream
        data = struct.pack("<HHI", 0x1235, 1, len(body)) + body
        with self.assertRaises(dv.FormatError):
            list(dv.read_blocks(data))

    def test_wizard_texts_body(self):
        group = struct.pack("<H", 2) + b"a\0\0"
        stream = Bits().put(15, 4).raw(struct.pack("<H", len(group)) + group).bytes()
        body = struct.pack("<H", 1) + struct.pack("<I", len(group)) + stream
        self.assertEqual(dv.wizard_texts(body), [[b"a", b""]])


if __name__ == "__main__":
    unittest.main()
