#!/usr/bin/env python3
"""Draws the small window of the new-project wizard's window sketch (bitmap 155) and writes it as
a 4-bit .bmp file with the 16 standard colours.

The picture is 48 x 48 pixels: a window with a dark frame, a blue caption with its three buttons,
a grey menu line and a white client area holding a few lines of text.

    make_window_bitmap.py OUTPUT.bmp

Output is a pure function of this script.
"""

import struct
import sys

VGA16 = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, NAVY, SILVER, GREY, BLUE, WHITE = 0, 4, 7, 8, 12, 15
SIZE = 48


def draw():
    img = [[SILVER] * SIZE for _ in range(SIZE)]

    def box(x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                img[y][x] = c

    # Frame: light top-left, dark bottom-right.
    box(0, 0, SIZE, 1, WHITE)
    box(0, 0, 1, SIZE, WHITE)
    box(0, SIZE - 1, SIZE, SIZE, BLACK)
    box(SIZE - 1, 0, SIZE, SIZE, BLACK)
    box(1, SIZE - 2, SIZE - 1, SIZE - 1, GREY)
    box(SIZE - 2, 1, SIZE - 1, SIZE - 1, GREY)
    # Caption with its buttons.
    box(3, 3, SIZE - 3, 11, NAVY)
    box(4, 5, 16, 7, BLUE)
    for i in range(3):
        bx = SIZE - 4 - 7 * (i + 1)
        box(bx, 4, bx + 6, 10, SILVER)
        box(bx + 1, 8, bx + 5, 9, BLACK)
    # Client area with text lines.
    box(3, 13, SIZE - 3, SIZE - 3, GREY)
    box(4, 14, SIZE - 3, SIZE - 3, WHITE)
    for y, w in ((18, 30), (22, 36), (26, 24), (30, 33), (34, 20)):
        box(7, y, 7 + w, y + 2, GREY)
    box(SIZE - 19, SIZE - 11, SIZE - 7, SIZE - 6, SILVER)
    return img


def bmp(rows):
    width, height = len(rows[0]), len(rows)
    stride = ((width + 1) // 2 + 3) // 4 * 4
    lines = []
    for row in reversed(rows):
        packed = bytes((row[x] << 4) | (row[x + 1] if x + 1 < width else 0) for x in range(0, width, 2))
        lines.append(packed + b"\0" * (stride - len(packed)))
    bits = b"".join(lines)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in VGA16)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(bits), 2835, 2835, 16, 0)
    return header + info + table + bits


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_window_bitmap.py OUTPUT.bmp\n")
        return 2
    with open(argv[1], "wb") as f:
        f.write(bmp(draw()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
