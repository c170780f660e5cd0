#!/usr/bin/python3
"""Independent reader of the patch builder's deflate-variant streams and block streams.

The variant is deflate (RFC 1951) with three changes: a 4-bit block header (5 fixed,
6 dynamic, 7 stored; +8 on the last block), stored blocks carry LEN without NLEN, and the
code-length code lengths come in the order 18, 17, 16, 0, 1, ..., 15.

Two ways to read a stream, which the checks compare:
  * decode():    a full decoder written from the format description;
  * transcode(): rewrites the stream as standard raw deflate (headers, stored blocks and the
                 code-length order changed, every Huffman code copied) for Python's zlib.

Commands:
  decode IN OUT [--prefixed]     decode a stream (--prefixed: u32 length first)
  transcode IN OUT               write the standard raw deflate form
  check ORIGINAL STREAM          both ways must give ORIGINAL; prints the block kinds
  blocks FILE [OFFSET]           list a block stream (u16 id, u16 flags, u32 length, body)
"""

import struct
import sys
import zlib

VARIANT_CL_ORDER = [18, 17, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]
STANDARD_CL_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]

LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59,
               67, 83, 99, 115, 131, 163, 195, 227, 258]
LENGTH_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4,
                5, 5, 5, 5, 0]
DIST_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769,
             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577]
DIST_EXTRA = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10,
              11, 11, 12, 12, 13, 13]

KIND_NAMES = {5: "fixed", 6: "dynamic", 7: "stored"}


class FormatError(Exception):
    pass


class BitReader:
    """Bits least significant first, through an accumulator."""

    def __init__(self, data, pos=0):
        self.data = data
        self.pos = pos      # next byte to load
        self.acc = 0
        self.n = 0          # bits in acc

    def _fill(self, n):
        while self.n < n and self.pos < len(self.data):
            self.acc |= self.data[self.pos] << self.n
            self.pos += 1
            self.n += 8

    def bits(self, n):
        if n == 0:
            return 0
        self._fill(n)
        if self.n < n:
            raise FormatError("stream ends early")
        v = self.acc & ((1 << n) - 1)
        self.acc >>= n
        self.n -= n
        return v

    def peek(self, n):
        """Up to n bits without consuming them, and how many were available."""
        self._fill(n)
        return self.acc & ((1 << n) - 1), min(n, self.n)

    def skip(self, n):
        self.acc >>= n
        self.n -= n

    def align(self):
        """Skips to the next byte boundary; the skipped bits must be zero."""
        r = self.n % 8
        if r:
            if self.acc & ((1 << r) - 1):
                raise FormatError("non-zero padding bits")
            self.skip(r)

    def byte_pos(self):
        """Position of the next unread byte (when aligned)."""
        return self.pos - self.n // 8

    def byte_string(self, n):
        if self.n % 8:
            raise FormatError("unaligned byte read")
        start = self.byte_pos()
        if start + n > len(self.data):
            raise FormatError("stored block ends early")
        self.pos = start + n
        self.acc = 0
        self.n = 0
        return self.data[start:start + n]


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def bits(self, v, n):
        self.acc |= (v & ((1 << n) - 1)) << self.n
        self.n += n
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def align(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
        self.acc = 0
        self.n = 0

    def raw(self, b):
        assert self.n == 0
        self.out += b


def reverse_bits(v, n):
    r = 0
    for _ in range(n):
        r = (r << 1) | (v & 1)
        v >>= 1
    return r


class Huffman:
    """Canonical code from code lengths (codes sent most significant bit first), decoded by
    a table indexed with the next bits as they lie in the stream."""

    def __init__(self, lengths):
        self.lengths = list(lengths)
        counts = [0] * 16
        for l in lengths:
            if l < 0 or l > 15:
                raise FormatError("bad code length")
            counts[l] += 1
        counts[0] = 0
        left = 1
        for l in range(1, 16):
            left = (left << 1) - counts[l]
            if left < 0:
                raise FormatError("over-subscribed code")
        code = 0
        next_code = [0] * 16
        for l in range(1, 16):
            code = (code + counts[l - 1]) << 1
            next_code[l] = code
        self.codes = {}
        self.maxlen = max(lengths) if lengths else 0
        if self.maxlen == 0:
            raise FormatError("empty code")
        self.table = [None] * (1 << self.maxlen)
        for sym, l in enumerate(lengths):
            if l:
                self.codes[sym] = (next_code[l], l)
                r = reverse_bits(next_code[l], l)
                next_code[l] += 1
                for fill in range(1 << (self.maxlen - l)):
                    self.table[r | (fill << l)] = (sym, l)

    def read(self, br, copy=None):
        v, avail = br.peek(self.maxlen)
        entry = self.table[v]
        if entry is None:
            raise FormatError("invalid code")
        sym, l = entry
        if l > avail:
            raise FormatError("stream ends early")
        br.skip(l)
        if copy is not None:
            copy.bits(v, l)
        return sym


def write_code(bw, code, length):
    bw.bits(reverse_bits(code, length), length)


def fixed_tables():
    lit = [8] * 144 + [9] * 112 + [7] * 24 + [8] * 8
    return Huffman(lit), Huffman([5] * 30)


def read_dynamic_header(br):
    """Reads the dynamic trees; returns (hlit, hdist, code-length lengths by symbol, the
    literal/length lengths, the distance lengths, the list of code-length symbols with their
    extra bits as sent)."""
    hlit = br.bits(5) + 257
    hdist = br.bits(5) + 1
    hclen = br.bits(4) + 4
    if hlit > 286 or hdist > 30:
        raise FormatError("too many codes")
    cl_lengths = [0] * 19
    for i in range(hclen):
        cl_lengths[VARIANT_CL_ORDER[i]] = br.bits(3)
    cl = Huffman(cl_lengths)
    lengths = []
    sent = []
    while len(lengths) < hlit + hdist:
        sym = cl.read(br)
        if sym < 16:
            lengths.append(sym)
            sent.append((sym, 0, 0))
        elif sym == 16:
            if not lengths:
                raise FormatError("repeat without a previous length")
            r = br.bits(2)
            lengths += [lengths[-1]] * (3 + r)
            sent.append((sym, r, 2))
        elif sym == 17:
            r = br.bits(3)
            lengths += [0] * (3 + r)
            sent.append((sym, r, 3))
        else:
            r = br.bits(7)
            lengths += [0] * (11 + r)
            sent.append((sym, r, 7))
    if len(lengths) > hlit + hdist:
        raise FormatError("code lengths overrun")
    if lengths[256] == 0:
        raise FormatError("no end-of-block code")
    return hlit, hdist, cl_lengths, lengths[:hlit], lengths[hlit:], sent


def decode(data, pos=0):
    """Decodes one stream starting at data[pos]. Returns (bytes, block kinds, end position)."""
    br = BitReader(data, pos)
    out = bytearray()
    kinds = []
    fixed_lit, fixed_dist = fixed_tables()
    while True:
        header = br.bits(4)
        last = header & 8
        kind = header & 7
        if kind not in KIND_NAMES:
            raise FormatError("bad block header %d" % header)
        kinds.append(KIND_NAMES[kind])
        if kind == 7:
            br.align()
            (n,) = struct.unpack("<H", br.byte_string(2))
            out += br.byte_string(n)
        else:
            if kind == 5:
                lit, dist = fixed_lit, fixed_dist
            else:
                _, _, _, ll, dl, _ = read_dynamic_header(br)
                lit = Huffman(ll)
                dist = Huffman(dl) if any(dl) else None
            while True:
                sym = lit.read(br)
                if sym < 256:
                    out.append(sym)
                elif sym == 256:
                    break
                else:
                    i = sym - 257
                    if i >= 29:
                        raise FormatError("bad length code")
                    length = LENGTH_BASE[i] + br.bits(LENGTH_EXTRA[i])
                    if dist is None:
                        raise FormatError("distance without a distance code")
                    d = dist.read(br)
                    if d >= 30:
                        raise FormatError("bad distance code")
                    distance = DIST_BASE[d] + br.bits(DIST_EXTRA[d])
                    if distance > len(out) or distance > 32768:
                        raise FormatError("distance too far back")
                    if distance >= length:
                        start = len(out) - distance
                        out += out[start:start + length]
                    else:
                        for _ in range(length):
                            out.append(out[-distance])
        if last:
            break
    br.align()
    return bytes(out), kinds, br.byte_pos()


def transcode(data, pos=0):
    """Rewrites one variant stream as standard raw deflate. Returns (bytes, end position)."""
    br = BitReader(data, pos)
    bw = BitWriter()
    fixed_lit, fixed_dist = fixed_tables()
    while True:
        header = br.bits(4)
        last = 1 if header & 8 else 0
        kind = header & 7
        if kind not in KIND_NAMES:
            raise FormatError("bad block header %d" % header)
        bw.bits(last, 1)
        if kind == 7:
            bw.bits(0, 2)
            br.align()
            (n,) = struct.unpack("<H", br.byte_string(2))
            bw.align()
            bw.raw(struct.pack("<HH", n, n ^ 0xFFFF))
            bw.raw(br.byte_string(n))
        else:
            if kind == 5:
                bw.bits(1, 2)
                lit, dist = fixed_lit, fixed_dist
            else:
                bw.bits(2, 2)
                hlit, hdist, cl_lengths, ll, dl, sent = read_dynamic_header(br)
                n = 19
                while n > 4 and cl_lengths[STANDARD_CL_ORDER[n - 1]] == 0:
                    n -= 1
                bw.bits(hlit - 257, 5)
                bw.bits(hdist - 1, 5)
                bw.bits(n - 4, 4)
                for i in range(n):
                    bw.bits(cl_lengths[STANDARD_CL_ORDER[i]], 3)
                cl = Huffman(cl_lengths)
                for sym, extra, nbits in sent:
                    code, length = cl.codes[sym]
                    write_code(bw, code, length)
                    if nbits:
                        bw.bits(extra, nbits)
                lit = Huffman(ll)
                dist = Huffman(dl) if any(dl) else None
            while True:
                sym = lit.read(br, copy=bw)
                if sym == 256:
                    break
                if sym > 256:
                    i = sym - 257
                    if i >= 29:
                        raise FormatError("bad length code")
                    bw.bits(br.bits(LENGTH_EXTRA[i]), LENGTH_EXTRA[i])
                    if dist is None:
                        raise FormatError("distance without a distance code")
                    d = dist.read(br, copy=bw)
                    if d >= 30:
                        raise FormatError("bad distance code")
                    bw.bits(br.bits(DIST_EXTRA[d]), DIST_EXTRA[d])
        if last:
            break
    br.align()
    bw.align()
    return bytes(bw.out), br.byte_pos()


def inflate_standard(raw):
    d = zlib.decompressobj(-15)
    out = d.decompress(raw) + d.flush()
    if not d.eof:
        raise FormatError("zlib: stream not complete")
    return out


def check(original, stream):
    """Both readings must equal the original and use the whole stream; returns block kinds."""
    out, kinds, end = decode(stream)
    if end != len(stream):
        raise FormatError("%d bytes after the stream" % (len(stream) - end))
    if out != original:
        raise FormatError("decoded bytes differ from the original")
    raw, end2 = transcode(stream)
    if end2 != end:
        raise FormatError("transcoder and decoder disagree on the stream's end")
    if inflate_standard(raw) != original:
        raise FormatError("zlib's reading of the transcoded stream differs from the original")
    return kinds


def read_blocks(data, offset=0):
    """Yields (id, flags, body as stored, payload) for each block of a block stream."""
    pos = offset
    while pos < len(data):
        if pos + 8 > len(data):
            raise FormatError("truncated block header at %d" % pos)
        bid, flags, length = struct.unpack_from("<HHI", data, pos)
        pos += 8
        if bid == 0x7F7F:
            yield bid, flags, b"", b""
            return
        if pos + length > len(data):
            raise FormatError("block 0x%04X runs past the end" % bid)
        body = data[pos:pos + length]
        pos += length
        if flags == 1:
            if len(body) < 4:
                raise FormatError("compressed block 0x%04X without its length" % bid)
            (n,) = struct.unpack_from("<I", body, 0)
            payload, _, end = decode(body, 4)
            if end != len(body):
                raise FormatError("block 0x%04X: bytes after its stream" % bid)
            if len(payload) != n:
                raise FormatError("block 0x%04X: %d bytes decoded, %d announced" % (bid, len(payload), n))
        elif flags == 0:
            payload = body
        else:
            raise FormatError("block 0x%04X: flags %d" % (bid, flags))
        yield bid, flags, body, payload


def wizard_texts(body):
    """Decodes the body of the wizard texts block: u16 groups, then per group u32 length and
    a stream that decodes to exactly that many bytes of u16 count + zero-terminated texts."""
    (groups,) = struct.unpack_from("<H", body, 0)
    pos = 2
    result = []
    for g in range(groups):
        (n,) = struct.unpack_from("<I", body, pos)
        pos += 4
        data, _, pos = decode(body, pos)
        if len(data) != n:
            raise FormatError("text group %d: %d bytes decoded, %d announced" % (g, len(data), n))
        (count,) = struct.unpack_from("<H", data, 0)
        texts = data[2:].split(b"\0")
        if len(texts) != count + 1 or texts[-1] != b"":
            raise FormatError("text group %d: %d texts announced" % (g, count))
        result.append(texts[:-1])
    if pos != len(body):
        raise FormatError("wizard texts: %d bytes after the last group" % (len(body) - pos))
    return result


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    cmd = argv[1]
    try:
        if cmd == "decode":
            data = open(argv[2], "rb").read()
            if "--prefixed" in argv:
                (n,) = struct.unpack_from("<I", data, 0)
                out, kinds, end = decode(data, 4)
                if len(out) != n:
                    raise FormatError("%d bytes decoded, %d announced" % (len(out), n))
            else:
                out, kinds, end = decode(data)
            if end != len(data):
                raise FormatError("%d bytes after the stream" % (len(data) - end))
            open(argv[3], "wb").write(out)
            print("blocks:", " ".join(kinds))
        elif cmd == "transcode":
            raw, _ = transcode(open(argv[2], "rb").read())
            open(argv[3], "wb").write(raw)
        elif cmd == "check":
            original = open(argv[2], "rb").read()
            stream = open(argv[3], "rb").read()
            kinds = check(original, stream)
            print("ok %d bytes, %d blocks: stored=%d fixed=%d dynamic=%d" % (
                len(original), len(kinds), kinds.count("stored"), kinds.count("fixed"),
                kinds.count("dynamic")))
        elif cmd == "blocks":
            data = open(argv[2], "rb").read()
            offset = int(argv[3], 0) if len(argv) > 3 else 0
            for bid, flags, body, payload in read_blocks(data, offset):
                if bid == 0x1239:
                    groups = wizard_texts(payload)
                    print("block %04X %d groups=%d" % (bid, flags, len(groups)))
                    for g, texts in enumerate(groups):
                        for e, t in enumerate(texts):
                            print("text %d %d %s" % (g, e, t.hex()))
                else:
                    print("block %04X %d %s" % (bid, flags, payload.hex()))
        else:
            print(__doc__)
            return 2
    except (FormatError, struct.error, OSError, zlib.error) as e:
        print("error:", e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
