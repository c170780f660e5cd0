#!/usr/bin/python3
"""Independent encoder of the patch builder's deflate-variant streams, written from the format
and method description alone, to give the compressor's tests expected sizes and digests.

The method: LZ77 with lazy evaluation at the maximum level (32 KB history, 13-bit hash over three
bytes, chains of at most 4,096 candidates or 1,024 behind a match of 32 bytes or more, a 3-byte
match more than 4,096 back discarded, matches of 3 to 258 bytes); blocks end at 8,191 symbols or
8,192 matches, and, checked every 4,096 symbols, when matches are fewer than half of the symbols
and the estimated coded size is under half of the block's input; each block is stored, fixed or
dynamic, whichever the size rule picks; Huffman trees limited to 15 bits (7 for the code-length
code) built with a heap ordered by frequency and then depth.

Commands:
  golden                    size and CRC-32 of the stream for each generated test input, and
                            the same with the chain limit or the far-match rule changed
  encode IN OUT             compress a file
The generated inputs are those of tests/patch/engine/deflater_golden_test.cpp (same generator).
"""

import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from deflatevariant import (BitWriter, DIST_BASE, DIST_EXTRA, LENGTH_BASE,  # noqa: E402
                            LENGTH_EXTRA, reverse_bits)

WSIZE = 32768
MIN_MATCH, MAX_MATCH = 3, 258
MIN_LOOKAHEAD = MAX_MATCH + MIN_MATCH + 1
MAX_DIST = WSIZE - MIN_LOOKAHEAD          # 32,506
HASH_MASK = (1 << 13) - 1
LIT_BUFSIZE = 0x2000
DIST_BUFSIZE = 0x2000
TOO_FAR = 4096
GOOD_LENGTH, MAX_LAZY, NICE_LENGTH, MAX_CHAIN = 32, 258, 258, 4096

BL_EXTRA = [0] * 16 + [2, 3, 7]
BL_ORDER = [18, 17, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]
L_CODES, D_CODES, BL_CODES = 286, 30, 19
HEAP_SIZE = 2 * L_CODES + 1
END_BLOCK = 256
STATIC_L = [8] * 144 + [9] * 112 + [7] * 24 + [8] * 8
STATIC_D = [5] * 30


def length_code(length):
    code = 0
    while code + 1 < len(LENGTH_BASE) and LENGTH_BASE[code + 1] <= length:
        code += 1
    return code


def dist_code(distance):
    code = 0
    while code + 1 < len(DIST_BASE) and DIST_BASE[code + 1] <= distance:
        code += 1
    return code


LCODE = [length_code(n) for n in range(MAX_MATCH + 1)]
DCODE = {}


def dcode(distance):
    c = DCODE.get(distance)
    if c is None:
        c = DCODE[distance] = dist_code(distance)
    return c


class Tree:
    """Frequencies, lengths and codes of one alphabet; built as a length-limited Huffman tree."""

    def __init__(self, elems, max_length, extra, extra_base, static=None):
        self.elems, self.max_length, self.extra, self.extra_base = elems, max_length, extra, extra_base
        self.static = static
        self.freq = [0] * (2 * elems + 1)
        self.length = [0] * (2 * elems + 1)
        self.code = [0] * elems
        self.max_code = -1

    def build(self, sums):
        """Builds the tree; adds to sums['opt'] and sums['static'] the coded bits."""
        freq, depth, dad = self.freq, [0] * (2 * self.elems + 1), [0] * (2 * self.elems + 1)
        heap = [0] * HEAP_SIZE
        heap_len, heap_max = 0, HEAP_SIZE
        self.length = [0] * (2 * self.elems + 1)
        max_code = -1
        for n in range(self.elems):
            if freq[n]:
                heap_len += 1
                heap[heap_len] = max_code = n
        while heap_len < 2:
            if max_code < 2:
                max_code += 1
                node = max_code
            else:
                node = 0
            heap_len += 1
            heap[heap_len] = node
            freq[node] = 1
            depth[node] = 0
            sums['opt'] -= 1
            if self.static:
                sums['static'] -= self.static[node]
        self.max_code = max_code

        def smaller(a, b):
            return freq[a] < freq[b] or (freq[a] == freq[b] and depth[a] <= depth[b])

        def down(k):
            v = heap[k]
            j = k << 1
            while j <= heap_len:
                if j < heap_len and smaller(heap[j + 1], heap[j]):
                    j += 1
                if smaller(v, heap[j]):
                    break
                heap[k] = heap[j]
                k = j
                j <<= 1
            heap[k] = v

        for k in range(heap_len // 2, 0, -1):
            down(k)
        node = self.elems
        while True:
            n = heap[1]
            heap[1] = heap[heap_len]
            heap_len -= 1
            down(1)
            m = heap[1]
            heap_max -= 1
            heap[heap_max] = n
            heap_max -= 1
            heap[heap_max] = m
            freq[node] = freq[n] + freq[m]
            depth[node] = max(depth[n], depth[m]) + 1
            dad[n] = dad[m] = node
            heap[1] = node
            node += 1
            down(1)
            if heap_len < 2:
                break
        heap_max -= 1
        heap[heap_max] = heap[1]

        # Code lengths, limited to max_length.
        length = self.length
        bl_count = [0] * 16
        length[heap[heap_max]] = 0
        overflow = 0
        for h in range(heap_max + 1, len(heap)):
            n = heap[h]
            bits = length[dad[n]] + 1
            if bits > self.max_length:
                bits = self.max_length
                overflow += 1
            length[n] = bits
            if n > max_code:
                continue
            bl_count[bits] += 1
            xbits = self.extra[n - self.extra_base] if n >= self.extra_base else 0
            f = freq[n]
            sums['opt'] += f * (bits + xbits)
            if self.static:
                sums['static'] += f * (self.static[n] + xbits)
        if overflow:
            while overflow > 0:
                bits = self.max_length - 1
                while bl_count[bits] == 0:
                    bits -= 1
                bl_count[bits] -= 1
                bl_count[bits + 1] += 2
                bl_count[self.max_length] -= 1
                overflow -= 2
            h = len(heap)
            for bits in range(self.max_length, 0, -1):
                n = bl_count[bits]
                while n:
                    h -= 1
                    m = heap[h]
                    if m > max_code:
                        continue
                    if length[m] != bits:
                        sums['opt'] += (bits - length[m]) * freq[m]
                        length[m] = bits
                    n -= 1
        self.code = canonical_codes(length, max_code, bl_count)


def canonical_codes(length, max_code, bl_count=None):
    if bl_count is None:
        bl_count = [0] * 16
        for n in range(max_code + 1):
            bl_count[length[n]] += 1
        bl_count[0] = 0
    next_code = [0] * 16
    code = 0
    for bits in range(1, 16):
        code = (code + bl_count[bits - 1]) << 1
        next_code[bits] = code
    codes = [0] * (max_code + 1)
    for n in range(max_code + 1):
        ln = length[n]
        if ln:
            c = next_code[ln]
            next_code[ln] += 1
            codes[n] = reverse_bits(c, ln)  # sent most significant bit first
    return codes


STATIC_LCODES = canonical_codes(STATIC_L, 287)
STATIC_DCODES = canonical_codes(STATIC_D, 29)


def scan_lengths(tree, max_code, visit):
    """Runs of code lengths as the code-length alphabet sends them: visit(symbol, extra, n)."""
    lengths = tree.length[:max_code + 1] + [0xFFFF]
    prevlen, nextlen, count = -1, lengths[0], 0
    max_count, min_count = (138, 3) if nextlen == 0 else (7, 4)
    for n in range(max_code + 1):
        curlen, nextlen = nextlen, lengths[n + 1]
        count += 1
        if count < max_count and curlen == nextlen:
            continue
        if count < min_count:
            for _ in range(count):
                visit(curlen, 0, 0)
        elif curlen != 0:
            if curlen != prevlen:
                visit(curlen, 0, 0)
                count -= 1
            visit(16, count - 3, 2)
        elif count <= 10:
            visit(17, count - 3, 3)
        else:
            visit(18, count - 11, 7)
        count = 0
        prevlen = curlen
        if nextlen == 0:
            max_count, min_count = 138, 3
        elif curlen == nextlen:
            max_count, min_count = 6, 3
        else:
            max_count, min_count = 7, 4


class Encoder:
    def __init__(self, data, max_chain=MAX_CHAIN, too_far=TOO_FAR):
        self.d = bytes(data) + bytes(MAX_MATCH + 8)
        self.n = len(data)
        self.max_chain, self.too_far = max_chain, too_far
        self.w = BitWriter()
        self.ltree = Tree(L_CODES, 15, LENGTH_EXTRA, 257, STATIC_L)
        self.dtree = Tree(D_CODES, 15, DIST_EXTRA, 0, STATIC_D)
        self.init_block()

    def init_block(self):
        self.ltree.freq = [0] * (2 * L_CODES + 1)
        self.dtree.freq = [0] * (2 * D_CODES + 1)
        self.ltree.freq[END_BLOCK] = 1
        self.symbols = []
        self.matches = 0

    def tally(self, dist, lc, strstart, block_start):
        """dist 0: literal lc; else a match of length lc + 3 at distance dist. True: end the block."""
        self.symbols.append((dist, lc))
        if dist == 0:
            self.ltree.freq[lc] += 1
        else:
            self.matches += 1
            self.ltree.freq[LCODE[lc + 3] + 257] += 1
            self.dtree.freq[dcode(dist)] += 1
        last = len(self.symbols)
        if last & 0xFFF == 0:
            out_length = last * 8
            for c in range(D_CODES):
                out_length += self.dtree.freq[c] * (5 + DIST_EXTRA[c])
            out_length >>= 3
            in_length = strstart - block_start
            if self.matches < last // 2 and out_length < in_length // 2:
                return True
        return last == LIT_BUFSIZE - 1 or self.matches == DIST_BUFSIZE

    def flush_block(self, block_start, strstart, in_window, last):
        sums = {'opt': 0, 'static': 0}
        self.ltree.build(sums)
        self.dtree.build(sums)
        bl = Tree(BL_CODES, 7, BL_EXTRA, 0)

        def count(sym, _extra, _bits):
            bl.freq[sym] += 1
        scan_lengths(self.ltree, self.ltree.max_code, count)
        scan_lengths(self.dtree, self.dtree.max_code, count)
        bl.build(sums)
        max_blindex = BL_CODES - 1
        while max_blindex >= 3 and bl.length[BL_ORDER[max_blindex]] == 0:
            max_blindex -= 1
        sums['opt'] += 3 * (max_blindex + 1) + 5 + 5 + 4
        dynamic = (sums['opt'] + 10) >> 3
        fixed = (sums['static'] + 10) >> 3
        smaller = min(dynamic, fixed)
        stored_len = strstart - block_start
        w = self.w
        if in_window and stored_len + 2 <= smaller:
            w.bits(7 + (8 if last else 0), 4)
            w.align()
            w.bits(stored_len & 0xFFFF, 16)
            w.out += self.d[block_start:block_start + stored_len]
        elif fixed <= dynamic:
            w.bits(5 + (8 if last else 0), 4)
            self.compress(STATIC_LCODES, STATIC_L, STATIC_DCODES, STATIC_D)
        else:
            w.bits(6 + (8 if last else 0), 4)
            lcodes = self.ltree.max_code + 1
            dcodes = self.dtree.max_code + 1
            w.bits(lcodes - 257, 5)
            w.bits(dcodes - 1, 5)
            w.bits(max_blindex + 1 - 4, 4)
            for rank in range(max_blindex + 1):
                w.bits(bl.length[BL_ORDER[rank]], 3)

            def send(sym, extra, bits):
                w.bits(bl.code[sym], bl.length[sym])
                if bits:
                    w.bits(extra, bits)
            scan_lengths(self.ltree, self.ltree.max_code, send)
            scan_lengths(self.dtree, self.dtree.max_code, send)
            self.compress(self.ltree.code, self.ltree.length, self.dtree.code, self.dtree.length)
        self.init_block()
        if last:
            w.align()

    def compress(self, lcode, llen, dcodes, dlen):
        w = self.w
        for dist, lc in self.symbols:
            if dist == 0:
                w.bits(lcode[lc], llen[lc])
                continue
            length = lc + 3
            code = LCODE[length]
            w.bits(lcode[code + 257], llen[code + 257])
            if LENGTH_EXTRA[code]:
                w.bits(length - LENGTH_BASE[code], LENGTH_EXTRA[code])
            dc = dcode(dist)
            w.bits(dcodes[dc], dlen[dc])
            if DIST_EXTRA[dc]:
                w.bits(dist - DIST_BASE[dc], DIST_EXTRA[dc])
        w.bits(lcode[END_BLOCK], llen[END_BLOCK])

    def longest_match(self, strstart, cur, prev_length, base, lookahead):
        d = self.d
        chain = self.max_chain
        best_len = prev_length
        rel = strstart - base
        limit = rel - MAX_DIST if rel > MAX_DIST else 0
        if prev_length >= GOOD_LENGTH:
            chain >>= 2
        match_start = -1
        scan_end1, scan_end = d[strstart + best_len - 1], d[strstart + best_len]
        s0, s1 = d[strstart], d[strstart + 1]
        prev = self.prev
        while True:
            if (d[cur + best_len] == scan_end and d[cur + best_len - 1] == scan_end1 and
                    d[cur] == s0 and d[cur + 1] == s1):
                length = 2
                while length < MAX_MATCH and d[cur + length] == d[strstart + length]:
                    length += 1
                if length > best_len:
                    match_start = cur
                    best_len = length
                    if length >= NICE_LENGTH:
                        break
                    scan_end1, scan_end = d[strstart + best_len - 1], d[strstart + best_len]
            cur = prev.get(cur, -1)
            if cur < 0 or cur - base <= limit:
                break
            chain -= 1
            if chain == 0:
                break
        return min(best_len, lookahead), match_start

    def run(self):
        d, n = self.d, self.n
        self.head = [-1] * (HASH_MASK + 1)
        self.prev = {}
        base = 0                       # absolute position of the window's start
        strstart = block_start = 0
        prev_length, match_length, match_start, prev_match = MIN_MATCH - 1, MIN_MATCH - 1, 0, 0
        match_available = False

        def insert(p):
            h = ((d[p] << 10) ^ (d[p + 1] << 5) ^ d[p + 2]) & HASH_MASK
            head = self.head[h]
            # Positions slid out of the window, and the window's first position, are no entries.
            head = head if head - base > 0 else -1
            self.prev[p] = head
            self.head[h] = p
            return head

        while strstart < n:
            lookahead = n - strstart
            hash_head = insert(strstart)
            prev_length, prev_match = match_length, match_start
            match_length = MIN_MATCH - 1
            if hash_head >= 0 and prev_length < MAX_LAZY and strstart - hash_head <= MAX_DIST:
                match_length, found = self.longest_match(strstart, hash_head, prev_length, base, lookahead)
                if found >= 0:
                    match_start = found
                if match_length == MIN_MATCH and strstart - match_start > self.too_far:
                    match_length -= 1
            if prev_length >= MIN_MATCH and match_length <= prev_length:
                flush = self.tally(strstart - 1 - prev_match, prev_length - MIN_MATCH, strstart, block_start)
                k = prev_length - 2
                while k:
                    strstart += 1
                    insert(strstart)
                    k -= 1
                match_available = False
                match_length = MIN_MATCH - 1
                strstart += 1
                if flush:
                    self.flush_block(block_start, strstart, block_start >= base, False)
                    block_start = strstart
            elif match_available:
                if self.tally(0, d[strstart - 1], strstart, block_start):
                    self.flush_block(block_start, strstart, block_start >= base, False)
                    block_start = strstart
                strstart += 1
            else:
                match_available = True
                strstart += 1
            base = self.refill(strstart, base)
        if match_available:
            self.tally(0, d[strstart - 1], strstart, block_start)
        self.flush_block(block_start, strstart, block_start >= base, True)
        return bytes(self.w.out)

    def refill(self, strstart, base):
        """The window is refilled while fewer than 262 bytes of look-ahead are held and the
        input has not ended (a read of nothing ends it); a refill first slides the window by
        32 KB when the scan position in it is 65,274 or more. Returns the window's start."""
        while self.read_end - strstart < MIN_LOOKAHEAD and not self.eof:
            if strstart - base >= WSIZE + MAX_DIST:
                base += WSIZE
            room = 2 * WSIZE - (self.read_end - strstart) - (strstart - base)
            got = min(room, self.n - self.read_end)
            if got == 0:
                self.eof = True
            self.read_end += got
        return base


def encode(data, **options):
    e = Encoder(data, **options)
    e.read_end = min(len(data), WSIZE)  # the first read takes up to 32 KB
    e.eof = e.read_end == 0
    e.refill(0, 0)
    return e.run()


# ---- generated inputs (the same generator as the C++ test) ----

def lcg(seed):
    x = seed
    while True:
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        yield x >> 16


def random_bytes(count, alphabet, seed):
    g = lcg(seed)
    return bytes(alphabet[next(g) % len(alphabet)] for _ in range(count))


def long_chain():
    """5,000 records sharing their first three bytes, then one that only an early record
    matches fully: its best match lies beyond the 4,096 candidates a chain walk visits."""
    out = bytearray()
    for i in range(5000):
        out += bytes([1, 2, 3, 0x40 + i % 50, 0x40 + (i // 50) % 50, 0x80 + i // 2500])
    out += bytes([0xF1, 0xF7, 0xF3, 0xFB, 0xF5, 0xFE, 0xF2, 0xF9])  # no match runs on into it
    out += bytes([1, 2, 3, 0x41, 0x40, 0x80, 1, 2, 3, 0x42, 0x40, 0x80])
    out += random_bytes(600, range(256), 7)
    return bytes(out)


def far_triples():
    """Random text over 40 letters: many 3-byte repeats more than 4,096 bytes back."""
    return random_bytes(20000, range(0x30, 0x58), 11)


def mixed_large():
    """Past two window slides: words, random runs that store, zeros, words again."""
    g = lcg(5)
    words = [random_bytes(3 + next(g) % 8, range(0x61, 0x7B), 100 + k) for k in range(300)]
    out = bytearray()
    while len(out) < 40000:
        out += words[next(g) % len(words)] + b' '
    out += random_bytes(30000, range(256), 13)
    out += bytes(20000)
    while len(out) < 140000:
        out += words[next(g) % len(words)] + b' '
    out += random_bytes(600, range(256), 17)
    return bytes(out)


INPUTS = [('long chain', long_chain), ('far triples', far_triples), ('mixed large', mixed_large)]


def main(argv):
    if len(argv) >= 2 and argv[1] == 'golden':
        for name, make in INPUTS:
            data = make()
            row = [name, len(data)]
            for options in ({}, {'max_chain': 1 << 20}, {'too_far': 1 << 20}):
                s = encode(data, **options)
                row += [len(s), '0x%08X' % zlib.crc32(s)]
            print(*row)
        return 0
    if len(argv) == 4 and argv[1] == 'encode':
        with open(argv[2], 'rb') as f:
            data = f.read()
        with open(argv[3], 'wb') as f:
            f.write(encode(data))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
