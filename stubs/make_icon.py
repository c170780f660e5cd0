#!/usr/bin/env python3
"""Draws the icon of a stand-in program and writes it as a Windows .ico file.

The file holds six DIB images: 48, 32 and 16 pixels, each with 256 colours (8 bits) and with
16 colours (4 bits), in that order. Every image is a rounded tile in the program's colour with a
white glyph: an arrow into a tray (setup), a cross (uninstaller), a plus (patch applier), a
cube (the installer builder itself) or two stacked sheets joined by an arrow (the patch builder).

    make_icon.py KIND OUTPUT.ico        KIND: setup | uninstall | patch | builder | patchbuilder

Output is a pure function of KIND, so builds are reproducible.
"""

import struct
import sys

SIZES = (48, 32, 16)
DEPTHS = (8, 4)
SAMPLES = 4  # supersampling per axis

# Tile colours (top and bottom of the gradient) and the border colour, per kind.
KINDS = {
    "setup": ((0x3C, 0x8D, 0xE6), (0x1A, 0x5C, 0xB0), (0x10, 0x3A, 0x73)),
    "uninstall": ((0xE8, 0x5A, 0x4F), (0xB5, 0x2A, 0x22), (0x73, 0x18, 0x12)),
    "patch": ((0x4C, 0xB8, 0x6A), (0x23, 0x85, 0x3F), (0x14, 0x55, 0x27)),
    "builder": ((0x8A, 0x6E, 0xE8), (0x4E, 0x34, 0xB0), (0x2E, 0x1C, 0x70)),
    "patchbuilder": ((0xF2, 0x9B, 0x38), (0xC2, 0x62, 0x10), (0x7A, 0x3A, 0x08)),
}

# Flat tile and border colours for 16-colour images (both in the standard palette).
FLAT = {
    "setup": ((0x00, 0x00, 0xFF), (0x00, 0x00, 0x80)),
    "uninstall": ((0xFF, 0x00, 0x00), (0x80, 0x00, 0x00)),
    "patch": ((0x00, 0x80, 0x00), (0x00, 0x00, 0x00)),
    "builder": ((0x80, 0x00, 0x80), (0x00, 0x00, 0x80)),
    "patchbuilder": ((0x80, 0x80, 0x00), (0x00, 0x00, 0x00)),
}

WHITE = (0xFF, 0xFF, 0xFF)
SILVER = (0xC0, 0xC0, 0xC0)

# The 16 colours of the standard Windows 4-bit palette.
VGA16 = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]


# Shapes work in unit coordinates: (0,0) top left, (1,1) bottom right.

def in_round_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_segment(x, y, ax, ay, bx, by, half_width):
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= half_width * half_width


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def in_glyph(kind, x, y):
    if kind == "setup":
        stem = in_segment(x, y, 0.5, 0.20, 0.5, 0.50, 0.065)
        head = in_triangle(x, y, (0.30, 0.46), (0.70, 0.46), (0.5, 0.66))
        tray = (in_segment(x, y, 0.24, 0.74, 0.76, 0.74, 0.055)
                or in_segment(x, y, 0.24, 0.60, 0.24, 0.74, 0.055)
                or in_segment(x, y, 0.76, 0.60, 0.76, 0.74, 0.055))
        return stem or head or tray
    if kind == "builder":
        # An isometric cube: the outline and the three edges that meet at the front corner.
        top, bottom, cx, cy = (0.5, 0.19), (0.5, 0.81), 0.5, 0.5
        ul, ur, ll, lr = (0.23, 0.345), (0.77, 0.345), (0.23, 0.655), (0.77, 0.655)
        w = 0.055
        edges = ((top, ur), (ur, lr), (lr, bottom), (bottom, ll), (ll, ul), (ul, top),
                 (ul, (cx, cy)), (ur, (cx, cy)), ((cx, cy), bottom))
        return any(in_segment(x, y, a[0], a[1], b[0], b[1], w) for a, b in edges)
    if kind == "patchbuilder":
        # An old sheet at the back left, a new sheet in front at the right, an arrow between them.
        w = 0.05
        back = ((0.22, 0.22), (0.50, 0.22), (0.50, 0.60), (0.22, 0.60))
        front = ((0.50, 0.40), (0.78, 0.40), (0.78, 0.78), (0.50, 0.78))
        edges = [(back[i], back[(i + 1) % 4]) for i in range(4)]
        edges += [(front[i], front[(i + 1) % 4]) for i in range(4)]
        arrow = in_segment(x, y, 0.30, 0.70, 0.42, 0.70, w) or in_triangle(x, y, (0.40, 0.62), (0.40, 0.78), (0.47, 0.70))
        return arrow or any(in_segment(x, y, a[0], a[1], b[0], b[1], w) for a, b in edges)
    if kind == "uninstall":
        return (in_segment(x, y, 0.30, 0.30, 0.70, 0.70, 0.075)
                or in_segment(x, y, 0.70, 0.30, 0.30, 0.70, 0.075))
    return (in_segment(x, y, 0.5, 0.26, 0.5, 0.74, 0.08)
            or in_segment(x, y, 0.26, 0.5, 0.74, 0.5, 0.08))


TILE = (0.06, 0.06, 0.94, 0.94, 0.20)
BORDER = 0.045


def coverage(kind, size):
    """Rows (top first) of per-pixel coverage: None outside the tile, else (inner, glyph), the
    parts of the pixel's tile area inside the border and inside the glyph."""
    x0, y0, x1, y1, r = TILE
    rows = []
    n = SAMPLES * SAMPLES
    for py in range(size):
        row = []
        for px in range(size):
            tile = glyph = inner = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    if in_round_rect(x, y, x0, y0, x1, y1, r):
                        tile += 1
                        if in_round_rect(x, y, x0 + BORDER, y0 + BORDER,
                                         x1 - BORDER, y1 - BORDER, r - BORDER):
                            inner += 1
                            if in_glyph(kind, x, y):
                                glyph += 1
            row.append(None if tile * 2 < n else (inner / tile, glyph / tile))
        rows.append(row)
    return rows


def colourize(kind, cover, depth):
    """Pixels (top first): None (transparent) or (r, g, b). 256-colour images get a shaded tile
    and smooth glyph edges; 16-colour images flat colours of the standard palette."""
    size = len(cover)
    rows = []
    for py, crow in enumerate(cover):
        row = []
        for c in crow:
            if c is None:
                row.append(None)
                continue
            inner, glyph = c
            if depth == 8:
                top, bottom, edge = KINDS[kind]
                t = (py + 0.5) / size
                fill = mix(top, bottom, t)
                row.append(mix(mix(edge, fill, inner), WHITE, glyph))
            else:
                fill, edge = FLAT[kind]
                if inner < 0.5:
                    row.append(edge)
                elif glyph >= 0.6:
                    row.append(WHITE)
                elif glyph >= 0.3:
                    row.append(SILVER)
                else:
                    row.append(fill)
        rows.append(row)
    return rows


def mix(a, b, t):
    return tuple(round(p + (q - p) * t) for p, q in zip(a, b))


def nearest(palette, colour):
    best, best_d = 0, None
    for i, p in enumerate(palette):
        d = sum((u - v) ** 2 for u, v in zip(p, colour))
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best


def palette_for(rows, depth):
    if depth == 4:
        return list(VGA16)
    used = sorted({c for row in rows for c in row if c is not None})
    if len(used) > 255:
        # Coarser steps until the colours fit (never reached with the tiles above).
        step = 2
        while True:
            q = sorted({tuple(min(255, round(v / step) * step) for v in c) for c in used})
            if len(q) <= 255:
                used = q
                break
            step *= 2
    return [(0, 0, 0)] + used + [(0, 0, 0)] * (255 - len(used))


def dib(rows, depth):
    size = len(rows)
    palette = palette_for(rows, depth)
    cache = {}

    def index(c):
        if c is None:
            return 0
        if c not in cache:
            cache[c] = nearest(palette, c)
        return cache[c]

    xor_stride = ((size * depth + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bottom-up
        bits = bytearray(xor_stride)
        mbits = bytearray(and_stride)
        for x, c in enumerate(row):
            i = index(c)
            if depth == 8:
                bits[x] = i
            else:
                bits[x // 2] |= i << (4 if x % 2 == 0 else 0)
            if c is None:
                mbits[x // 8] |= 0x80 >> (x % 8)
        xor += bits
        mask += mbits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, depth, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return header + pal + bytes(xor) + bytes(mask)


def icon(kind):
    images = []
    for size in SIZES:
        cover = coverage(kind, size)
        for depth in DEPTHS:
            images.append((size, depth, dib(colourize(kind, cover, depth), depth)))
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, depth, data in images:
        colours = 16 if depth == 4 else 0
        out += struct.pack("<BBBBHHII", size, size, colours, 0, 1, depth, len(data), offset)
        offset += len(data)
    for _, _, data in images:
        out += data
    return bytes(out)


def main(argv):
    if len(argv) != 3 or argv[1] not in KINDS:
        sys.stderr.write("usage: make_icon.py {%s} OUTPUT.ico\n" % "|".join(sorted(KINDS)))
        return 2
    data = icon(argv[1])
    with open(argv[2], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
