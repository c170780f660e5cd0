#!/usr/bin/python3
"""Self-tests of patch.py's check of the applier's dialog sets: the two sets the build carries
(<build>/patch/stubs/dialogs.bin and dialogs_bitmap.bin, u32 length then a deflate-variant
stream) parse to eleven templates, and damaged sets are refused.

The build folder is $KYP_BINARY_DIR (default: build/ beside the sources).
"""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import patch  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BINARY_DIR = os.environ.get("KYP_BINARY_DIR", os.path.join(SOURCE_DIR, "build"))
SETS = os.path.join(BINARY_DIR, "patch", "stubs")
PICTURE_CONTROL = 1001


def load(name):
    return patch.inflate_block(open(os.path.join(SETS, name), "rb").read())


class DialogSets(unittest.TestCase):
    def test_both_sets_hold_eleven_templates_and_only_one_shows_the_picture(self):
        for name, picture in (("dialogs.bin", False), ("dialogs_bitmap.bin", True)):
            with self.subTest(name):
                dialogs = patch.parse_dialog_set(load(name))
                self.assertEqual(len(dialogs), 11)
                wizard = dialogs[0]
                self.assertEqual(picture, any(c[0] == PICTURE_CONTROL for c in wizard["controls"]))
                self.assertTrue(all(d["font"] for d in dialogs))

    def test_damaged_sets_are_refused(self):
        good = load("dialogs.bin")
        offsets = list(struct.unpack_from("<11I", good, 0))

        def with_offset(i, value):
            b = bytearray(good)
            struct.pack_into("<I", b, 4 * i, value)
            return bytes(b)

        cases = {
            "too short": good[:40],
            "misaligned template": with_offset(3, offsets[3] + 2),
            "offsets out of order": with_offset(5, offsets[7]),
            "last template cut": good[:-2],
            "bytes after the last template": good + b"\0\0\0\0",
            "not an extended template": good[:offsets[0]] + b"\0\0" + good[offsets[0] + 2:],
        }
        for name, data in cases.items():
            with self.subTest(name):
                with self.assertRaises(patch.PatchError):
                    patch.parse_dialog_set(data)


if __name__ == "__main__":
    unittest.main()
