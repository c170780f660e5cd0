#!/usr/bin/env python3
"""Draws the about box picture and writes it as an 8-bit .bmp file with a palette.

The picture is 320 x 240 pixels. The top band (52 rows, never covered by the scrolling credits)
is a dark indigo gradient holding the program's cube emblem and its name in white; below it a
pale gradient with a faint cube keeps the black credits with their white shadow readable.

Palette entries 0-9 and 246-255 hold the twenty fixed system colours; the picture itself uses
only entries 10-245, so it looks the same when a palette display substitutes its own.

    make_about_bitmap.py OUTPUT.bmp

Output is a pure function of this script (and make_icon.py for the emblem): builds are
reproducible.
"""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "stubs"))
import make_icon  # noqa: E402  (emblem drawing shared with the program icon)

WIDTH, HEIGHT, BAND = 320, 240, 52
SAMPLES = 3  # supersampling per axis for the lettering

BAND_TOP, BAND_BOTTOM = (0x3A, 0x28, 0x8C), (0x1E, 0x14, 0x52)
ACCENT = (0x8A, 0x6E, 0xE8)
PALE_TOP, PALE_BOTTOM = (0xE6, 0xE2, 0xF6), (0xFA, 0xF9, 0xFE)
WATERMARK = (0xD6, 0xD0, 0xF0)
WHITE = (0xFF, 0xFF, 0xFF)

# The twenty static colours of a Windows palette display.
SYSTEM_LOW = [(0, 0, 0), (0x80, 0, 0), (0, 0x80, 0), (0x80, 0x80, 0), (0, 0, 0x80),
              (0x80, 0, 0x80), (0, 0x80, 0x80), (0xC0, 0xC0, 0xC0), (0xC0, 0xDC, 0xC0),
              (0xA6, 0xCA, 0xF0)]
SYSTEM_HIGH = [(0xFF, 0xFB, 0xF0), (0xA0, 0xA0, 0xA4), (0x80, 0x80, 0x80), (0xFF, 0, 0),
               (0, 0xFF, 0), (0xFF, 0xFF, 0), (0, 0, 0xFF), (0xFF, 0, 0xFF), (0, 0xFF, 0xFF),
               (0xFF, 0xFF, 0xFF)]
FREE = 236


def mix(a, b, t):
    return tuple(p + (q - p) * t for p, q in zip(a, b))


# Lettering: strokes in units of the cap height (y down, 0 = cap line, 1 = base line).

def arc(cx, cy, rx, ry, a0, a1, steps=18):
    pts = []
    for i in range(steps + 1):
        t = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + rx * math.cos(t), cy - ry * math.sin(t)))
    return pts


X = 0.39  # x-height line
GLYPHS = {
    "K": (0.62, [[(0, 0), (0, 1)], [(0.6, 0), (0, 0.58)], [(0.2, 0.4), (0.62, 1)]]),
    "P": (0.58, [[(0, 1), (0, 0), (0.3, 0)] + arc(0.3, 0.27, 0.27, 0.27, 90, -90) + [(0, 0.54)]]),
    "e": (0.56, [[(0.02, 0.69), (0.54, 0.69)] + arc(0.28, 0.695, 0.26, 0.305, 0, 305)]),
    "s": (0.48, [arc(0.24, 0.545, 0.21, 0.155, 25, 270) + arc(0.24, 0.845, 0.23, 0.155, 90, -155)]),
    "t": (0.40, [[(0.14, 0.13), (0.14, 0.86)] + arc(0.32, 0.86, 0.18, 0.14, 180, 280),
                 [(0.0, X), (0.36, X)]]),
    "r": (0.38, [[(0, X), (0, 1)], arc(0.30, 0.65, 0.30, 0.26, 180, 75)]),
    "a": (0.56, [arc(0.26, 0.695, 0.26, 0.305, 0, 360, 28), [(0.52, X), (0.52, 1)]]),
    "n": (0.54, [[(0, X), (0, 1)], arc(0.27, 0.64, 0.27, 0.25, 180, 0) + [(0.54, 1)]]),
    "y": (0.56, [[(0, X), (0.28, 0.99)], [(0.56, X), (0.2, 1.3), (0.1, 1.3)]]),
    "o": (0.58, [arc(0.29, 0.695, 0.29, 0.305, 0, 360, 28)]),
    " ": (0.26, []),
}
SPACING = 0.16


def layout(text, left, cap_top, cap):
    """Segments (x0, y0, x1, y1) in pixels and the text's right edge."""
    segments, x = [], left
    for ch in text:
        width, strokes = GLYPHS[ch]
        for stroke in strokes:
            for (ax, ay), (bx, by) in zip(stroke, stroke[1:]):
                if (ax, ay) == (bx, by):
                    continue
                segments.append((x + ax * cap, cap_top + ay * cap, x + bx * cap, cap_top + by * cap))
        x += (width + SPACING) * cap
    return segments, x - SPACING * cap


def stroke_coverage(segments, half, box):
    """{(x, y): coverage} of the pixels in box (x0, y0, x1, y1) touched by the strokes."""
    cover = {}
    x0, y0, x1, y1 = box
    for py in range(y0, y1):
        for px in range(x0, x1):
            near = [s for s in segments
                    if min(s[0], s[2]) - half - 1 <= px <= max(s[0], s[2]) + half + 1
                    and min(s[1], s[3]) - half - 1 <= py <= max(s[1], s[3]) + half + 1]
            if not near:
                continue
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    if any(make_icon.in_segment(x, y, *s, half) for s in near):
                        hits += 1
            if hits:
                cover[(px, py)] = hits / (SAMPLES * SAMPLES)
    return cover


def draw():
    img = []
    for y in range(HEIGHT):
        if y < BAND:
            colour = mix(BAND_TOP, BAND_BOTTOM, y / (BAND - 1))
        elif y < BAND + 2:
            colour = ACCENT
        else:
            colour = mix(PALE_TOP, PALE_BOTTOM, (y - BAND - 2) / (HEIGHT - BAND - 3))
        img.append([colour] * WIDTH)

    # A faint large cube in the pale area, behind the credits.
    size, ox, oy = 150, (WIDTH - 150) // 2, BAND + 2 + (HEIGHT - BAND - 2 - 150) // 2
    cover = make_icon.coverage("builder", size)
    for y, row in enumerate(cover):
        for x, c in enumerate(row):
            if c is not None and c[1] > 0:
                bg = img[oy + y][ox + x]
                img[oy + y][ox + x] = mix(bg, WATERMARK, c[1])

    # The emblem: the program icon's tile at 40 pixels, left in the band.
    tile = make_icon.colourize("builder", make_icon.coverage("builder", 40), 8)
    ex, ey = 12, (BAND - 40) // 2
    for y, row in enumerate(tile):
        for x, c in enumerate(row):
            if c is not None:
                img[ey + y][ex + x] = c

    # The program's name in white beside the emblem.
    cap = 22
    segments, right = layout("Kestrany Pro", 64, (BAND - cap) // 2 + 1, cap)
    text = stroke_coverage(segments, cap * 0.062, (60, 0, min(WIDTH, int(right) + 4), BAND))
    for (x, y), a in text.items():
        img[y][x] = mix(img[y][x], WHITE, a)
    return [[tuple(int(round(v)) for v in px) for px in row] for row in img]


def median_cut(counts, n):
    """Splits the colours (dict colour -> pixel count) into at most n boxes; returns the boxes."""
    boxes = [sorted(counts)]
    while len(boxes) < n:
        best, best_key = None, None
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            spans = [max(c[k] for c in box) - min(c[k] for c in box) for k in range(3)]
            key = (max(spans) * sum(counts[c] for c in box), -i)
            if best_key is None or key > best_key:
                best, best_key = i, key
        if best is None:
            break
        box = boxes.pop(best)
        spans = [max(c[k] for c in box) - min(c[k] for c in box) for k in range(3)]
        axis = spans.index(max(spans))
        box.sort(key=lambda c: (c[axis], c))
        total, acc, cut = sum(counts[c] for c in box), 0, 1
        for i, c in enumerate(box[:-1]):
            acc += counts[c]
            cut = i + 1
            if acc * 2 >= total:
                break
        boxes[best:best] = [box[:cut], box[cut:]]
    return boxes


def quantize(img):
    counts = {}
    for row in img:
        for c in row:
            counts[c] = counts.get(c, 0) + 1
    boxes = median_cut(counts, FREE)
    palette = list(SYSTEM_LOW)
    index = {}
    for box in boxes:
        weight = sum(counts[c] for c in box)
        mean = tuple(int(round(sum(c[k] * counts[c] for c in box) / weight)) for k in range(3))
        for c in box:
            index[c] = len(palette)
        palette.append(mean)
    palette += [(0, 0, 0)] * (256 - len(SYSTEM_HIGH) - len(palette)) + SYSTEM_HIGH
    return palette, [[index[c] for c in row] for row in img]


def bmp(palette, rows):
    """The 8-bit .bmp file of the rows of palette indexes (top row first)."""
    width, height = len(rows[0]), len(rows)
    stride = (width + 3) // 4 * 4
    bits = b"".join(bytes(row) + b"\0" * (stride - width) for row in reversed(rows))
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(bits), 2835, 2835, 256, 0)
    return header + info + table + bits


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_about_bitmap.py OUTPUT.bmp\n")
        return 2
    palette, rows = quantize(draw())
    with open(argv[1], "wb") as f:
        f.write(bmp(palette, rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
