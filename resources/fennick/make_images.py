#!/usr/bin/env python3
"""Draws Fennick's bitmaps and writes them as 8-bit .bmp files with a palette.

    make_images.py toolbar OUTPUT.bmp      six 53 x 31 toolbar images side by side (318 x 31):
                                           new, open, save, test, build, help; the background is
                                           magenta (255, 0, 255), which the program replaces
    make_images.py arrow OUTPUT.bmp        the 7 x 5 drop-down arrow, black
    make_images.py arrow-off OUTPUT.bmp    the same arrow, grey with a white shadow (disabled)
    make_images.py credits OUTPUT.bmp      a 64 x 64 tile behind the about box's credits

Palette entries 0-9 and 246-255 hold the twenty fixed system colours; the drawings use entries
10-245. Output is a pure function of this script, so builds are reproducible.
"""

import math
import struct
import sys

SYSTEM_LOW = [(0, 0, 0), (0x80, 0, 0), (0, 0x80, 0), (0x80, 0x80, 0), (0, 0, 0x80),
              (0x80, 0, 0x80), (0, 0x80, 0x80), (0xC0, 0xC0, 0xC0), (0xC0, 0xDC, 0xC0),
              (0xA6, 0xCA, 0xF0)]
SYSTEM_HIGH = [(0xFF, 0xFB, 0xF0), (0xA0, 0xA0, 0xA4), (0x80, 0x80, 0x80), (0xFF, 0, 0),
               (0, 0xFF, 0), (0xFF, 0xFF, 0), (0, 0, 0xFF), (0xFF, 0, 0xFF), (0, 0xFF, 0xFF),
               (0xFF, 0xFF, 0xFF)]
MAGENTA = (0xFF, 0x00, 0xFF)

IMAGE_W, IMAGE_H = 53, 31


def bmp(width, height, palette, rows):
    """An 8-bit bottom-up DIB file; rows are palette indexes, top first."""
    stride = (width + 3) // 4 * 4
    bits = b"".join(bytes(row) + b"\0" * (stride - width) for row in reversed(rows))
    palette = palette + [(0, 0, 0)] * (256 - len(palette))
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(bits), 2835, 2835, 256, 0)
    return header + info + table + bits


class Canvas:
    """A picture of palette colours; `colours` are the drawing colours (entries from 10 on)."""

    def __init__(self, width, height, colours, background):
        self.w, self.h = width, height
        self.palette = list(SYSTEM_LOW) + list(colours)
        self.palette += [(0, 0, 0)] * (246 - len(self.palette)) + SYSTEM_HIGH
        self.rows = [[self.index(background)] * width for _ in range(height)]

    def index(self, colour):
        for i, c in enumerate(self.palette):
            if c == colour:
                return i
        raise ValueError("colour not in the palette: %r" % (colour,))

    def put(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.rows[y][x] = self.index(colour)

    def rect(self, x0, y0, x1, y1, colour):
        """Fills x0..x1 and y0..y1, both ends included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0, colour)
        self.rect(x0, y1, x1, y1, colour)
        self.rect(x0, y0, x0, y1, colour)
        self.rect(x1, y0, x1, y1, colour)

    def shape(self, inside, colour, box):
        """Every pixel of the box whose centre satisfies inside(x, y)."""
        x0, y0, x1, y1 = box
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if inside(x + 0.5, y + 0.5):
                    self.put(x, y, colour)

    def data(self):
        return bmp(self.w, self.h, self.palette, self.rows)


INK = (0x20, 0x20, 0x20)
PAPER = (0xFF, 0xFF, 0xFF)
FOLD = (0xC8, 0xD0, 0xDC)
FOLDER = (0xF0, 0xC0, 0x40)
FOLDER_DARK = (0xC0, 0x88, 0x10)
DISK = (0x30, 0x50, 0xA0)
DISK_LABEL = (0xE8, 0xE8, 0xF0)
GREEN = (0x20, 0x98, 0x40)
ORANGE = (0xE0, 0x80, 0x20)
ORANGE_DARK = (0x90, 0x48, 0x08)
BLUE = (0x30, 0x70, 0xD0)
TOOLBAR_COLOURS = [MAGENTA, INK, PAPER, FOLD, FOLDER, FOLDER_DARK, DISK, DISK_LABEL, GREEN, ORANGE,
                   ORANGE_DARK, BLUE]


def draw_new(c, ox):
    x0, y0 = ox + 19, 3
    c.rect(x0, y0, x0 + 14, y0 + 19, PAPER)
    c.frame(x0, y0, x0 + 14, y0 + 19, INK)
    for i in range(5):  # the folded corner
        c.rect(x0 + 10 + i, y0, x0 + 14, y0 + i, MAGENTA)
        c.put(x0 + 10 + i, y0 + i, INK)
    c.rect(x0 + 10, y0 + 1, x0 + 10, y0 + 4, INK)
    c.rect(x0 + 10, y0 + 4, x0 + 14, y0 + 4, INK)
    c.rect(x0 + 11, y0 + 2, x0 + 11, y0 + 3, FOLD)


def draw_open(c, ox):
    x0, y0 = ox + 15, 6
    c.rect(x0, y0, x0 + 8, y0 + 2, FOLDER_DARK)
    c.rect(x0, y0 + 2, x0 + 22, y0 + 15, FOLDER_DARK)
    c.shape(lambda x, y: y >= y0 + 6 and x >= x0 + 3 + (y0 + 15 - y) * 0.4 - 3 and
            x <= x0 + 23 + (y0 + 15 - y) * 0.4 - 1, FOLDER, (x0, y0 + 6, x0 + 22, y0 + 15))
    c.frame(x0, y0 + 2, x0 + 22, y0 + 15, INK)


def draw_save(c, ox):
    x0, y0 = ox + 17, 3
    c.rect(x0, y0, x0 + 18, y0 + 18, DISK)
    c.frame(x0, y0, x0 + 18, y0 + 18, INK)
    c.rect(x0 + 3, y0 + 1, x0 + 15, y0 + 7, DISK_LABEL)
    c.rect(x0 + 5, y0 + 11, x0 + 13, y0 + 17, FOLD)
    c.rect(x0 + 10, y0 + 12, x0 + 11, y0 + 16, INK)


def draw_test(c, ox):
    # A window with a play triangle: run the wizard.
    x0, y0 = ox + 15, 3
    c.rect(x0, y0, x0 + 22, y0 + 18, PAPER)
    c.rect(x0, y0, x0 + 22, y0 + 3, BLUE)
    c.frame(x0, y0, x0 + 22, y0 + 18, INK)
    cx, cy = x0 + 12, y0 + 11
    c.shape(lambda x, y: x >= cx - 4 and abs(y - cy) <= (cx + 5 - x) * 0.8, GREEN,
            (cx - 4, cy - 6, cx + 5, cy + 6))


def draw_build(c, ox):
    # Two sheets joined by an arrow, as in the program icon.
    x0, y0 = ox + 14, 2
    c.rect(x0, y0, x0 + 11, y0 + 13, PAPER)
    c.frame(x0, y0, x0 + 11, y0 + 13, INK)
    c.rect(x0 + 13, y0 + 7, x0 + 24, y0 + 20, ORANGE)
    c.frame(x0 + 13, y0 + 7, x0 + 24, y0 + 20, ORANGE_DARK)
    c.rect(x0 + 3, y0 + 17, x0 + 8, y0 + 18, INK)
    c.shape(lambda x, y: x >= x0 + 8 and abs(y - (y0 + 18)) <= (x0 + 12 - x), INK,
            (x0 + 8, y0 + 14, x0 + 12, y0 + 22))


def draw_help(c, ox):
    cx, cy, r = ox + 26.5, 12.5, 10
    c.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, BLUE, (ox + 15, 1, ox + 38, 24))
    # The question mark.
    c.shape(lambda x, y: 3.0 <= math.hypot(x - cx, y - (cy - 3)) <= 5.2 and
            not (y > cy - 3 and x < cx), PAPER, (ox + 20, 3, ox + 33, 13))
    c.rect(int(cx) - 1, int(cy) + 1, int(cx) + 1, int(cy) + 3, PAPER)
    c.rect(int(cx) - 1, int(cy) + 5, int(cx) + 1, int(cy) + 7, PAPER)


def toolbar():
    c = Canvas(IMAGE_W * 6, IMAGE_H, TOOLBAR_COLOURS, MAGENTA)
    for i, draw in enumerate((draw_new, draw_open, draw_save, draw_test, draw_build, draw_help)):
        draw(c, i * IMAGE_W)
    return c.data()


def arrow(disabled):
    grey, white = (0x80, 0x80, 0x80), (0xFF, 0xFF, 0xFF)
    face = (0xC0, 0xC0, 0xC0)
    c = Canvas(7, 5, [face, grey, white, INK], face)
    colour = grey if disabled else INK
    for row in range(4):
        if disabled:
            c.rect(row + 1, row + 1, 6 - row, row + 1, white)
        c.rect(row, row, 6 - row, row, colour)
    return c.data()


def credits():
    # A pale tile with a faint diagonal weave; the black credits stay readable over it.
    base, light, line = (0xF6, 0xF1, 0xE8), (0xFB, 0xF8, 0xF2), (0xEC, 0xE2, 0xD2)
    c = Canvas(64, 64, [base, light, line], base)
    for y in range(64):
        for x in range(64):
            d = (x + y) % 16
            e = (x - y) % 16
            if d == 0 or e == 0:
                c.put(x, y, line)
            elif d < 3 or e < 3:
                c.put(x, y, light)
    return c.data()


def main(argv):
    kinds = {"toolbar": toolbar, "arrow": lambda: arrow(False), "arrow-off": lambda: arrow(True),
             "credits": credits}
    if len(argv) != 3 or argv[1] not in kinds:
        sys.stderr.write("usage: make_images.py {%s} OUTPUT.bmp\n" % "|".join(sorted(kinds)))
        return 2
    data = kinds[argv[1]]()
    with open(argv[2], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
