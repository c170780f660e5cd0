#!/usr/bin/env python3
"""Draws the new-project wizard's side picture and writes it as an 8-bit .bmp file with a palette.

The picture is 96 x 240 pixels: an indigo gradient that pales towards the bottom, the program's
cube emblem near the top and a faint large cube lower down. It uses the full 256-colour table:
entries 0-9 and 246-255 hold the twenty fixed system colours, the picture itself only 10-245.

    make_wizard_bitmap.py OUTPUT.bmp

Output is a pure function of this script (and make_icon.py for the emblem).
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "stubs"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_icon  # noqa: E402
import make_about_bitmap as about  # noqa: E402  (palette reduction and file shared with the about box)

WIDTH, HEIGHT = 96, 240
TOP, MIDDLE, BOTTOM = (0x2E, 0x1C, 0x70), (0x5A, 0x44, 0xB8), (0xE6, 0xE2, 0xF6)
WATERMARK = (0xC8, 0xC0, 0xEC)


def draw():
    img = []
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        colour = about.mix(TOP, MIDDLE, t / 0.45) if t < 0.45 else about.mix(MIDDLE, BOTTOM, (t - 0.45) / 0.55)
        img.append([colour] * WIDTH)
    # A faint large cube in the pale lower part.
    size, ox, oy = 84, (WIDTH - 84) // 2, HEIGHT - 84 - 14
    for y, row in enumerate(make_icon.coverage("builder", size)):
        for x, c in enumerate(row):
            if c is not None and c[1] > 0:
                img[oy + y][ox + x] = about.mix(img[oy + y][ox + x], WATERMARK, c[1] * 0.6)
    # The emblem at 48 pixels.
    tile = make_icon.colourize("builder", make_icon.coverage("builder", 48), 8)
    ex, ey = (WIDTH - 48) // 2, 24
    for y, row in enumerate(tile):
        for x, c in enumerate(row):
            if c is not None:
                img[ey + y][ex + x] = c
    return [[tuple(int(round(v)) for v in px) for px in row] for row in img]


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_wizard_bitmap.py OUTPUT.bmp\n")
        return 2
    palette, rows = about.quantize(draw())
    with open(argv[1], "wb") as f:
        f.write(about.bmp(palette, rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
