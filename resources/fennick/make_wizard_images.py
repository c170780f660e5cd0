#!/usr/bin/env python3
"""Draws the pictures of Fennick's new-settings wizard as 8-bit .bmp files with a palette.

    make_wizard_images.py banner OUTPUT.bmp   the 96 x 240 banner at the left of every page
    make_wizard_images.py style OUTPUT.bmp    the 64 x 46 wizard dialog drawn in the style previews

Uses the canvas of make_images.py; output is a pure function of the scripts.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_images import Canvas, INK, PAPER, ORANGE, ORANGE_DARK, GREEN  # noqa: E402

TOP, BOTTOM = (0x10, 0x28, 0x68), (0x28, 0x90, 0xA8)
STEPS = 120


def banner():
    w, h = 96, 240
    shades = [tuple(TOP[k] + (BOTTOM[k] - TOP[k]) * i // (STEPS - 1) for k in range(3)) for i in range(STEPS)]
    light = (0xD8, 0xE8, 0xF0)
    c = Canvas(w, h, shades + [INK, PAPER, ORANGE, ORANGE_DARK, GREEN, light], shades[0])
    for y in range(h):
        c.rect(0, y, w - 1, y, shades[y * STEPS // h])
    # An old sheet and a new one joined by an arrow, as in the program icon, near the bottom.
    x0, y0 = 18, 150
    c.rect(x0, y0, x0 + 26, y0 + 34, PAPER)
    c.frame(x0, y0, x0 + 26, y0 + 34, INK)
    for i in range(5):
        c.rect(x0 + 5, y0 + 7 + 6 * i, x0 + 21, y0 + 7 + 6 * i, light)
    c.rect(x0 + 34, y0 + 18, x0 + 60, y0 + 52, ORANGE)
    c.frame(x0 + 34, y0 + 18, x0 + 60, y0 + 52, ORANGE_DARK)
    for i in range(5):
        c.rect(x0 + 39, y0 + 25 + 6 * i, x0 + 55, y0 + 25 + 6 * i, PAPER)
    c.rect(x0 + 8, y0 + 42, x0 + 22, y0 + 44, GREEN)
    c.shape(lambda x, y: x >= x0 + 22 and abs(y - (y0 + 43.5)) <= (x0 + 31 - x), GREEN,
            (x0 + 22, y0 + 34, x0 + 31, y0 + 53))
    # Three small stars of light above.
    for sx, sy in ((20, 30), (64, 58), (40, 96)):
        c.rect(sx - 1, sy, sx + 1, sy, light)
        c.rect(sx, sy - 1, sx, sy + 1, light)
    return c.data()


def style():
    w, h = 64, 46
    face, title, shadow, side = (0xC0, 0xC0, 0xC0), (0x00, 0x00, 0x80), (0x80, 0x80, 0x80), (0x20, 0x60, 0xA0)
    c = Canvas(w, h, [face, title, shadow, side, INK, PAPER], face)
    c.frame(0, 0, w - 1, h - 1, INK)
    c.rect(1, 1, w - 2, 6, title)
    c.rect(w - 7, 2, w - 3, 5, face)
    c.rect(4, 9, 18, 34, side)
    for i in range(4):
        c.rect(22, 11 + 5 * i, 56 - 6 * (i % 2), 12 + 5 * i, shadow)
    c.rect(2, 37, w - 3, 37, shadow)
    for bx in (26, 45):
        c.rect(bx, 39, bx + 15, 43, PAPER)
        c.frame(bx, 39, bx + 15, 43, INK)
    return c.data()


def main(argv):
    kinds = {"banner": banner, "style": style}
    if len(argv) != 3 or argv[1] not in kinds:
        sys.stderr.write("usage: make_wizard_images.py {%s} OUTPUT.bmp\n" % "|".join(sorted(kinds)))
        return 2
    with open(argv[2], "wb") as f:
        f.write(kinds[argv[1]]())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
