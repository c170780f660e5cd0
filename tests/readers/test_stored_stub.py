#!/usr/bin/python3
"""Checks the stored setup stub that the build packs (installer/build/stubs/setup_stub.bin):
it restores, by the independent reader, to exactly the stand-in setup stub; and a stored form
with one byte changed is refused."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stored_stub  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BINARY_DIR = os.environ.get("KYP_BINARY_DIR", os.path.join(SOURCE_DIR, "build"))
STORED = os.path.join(BINARY_DIR, "installer", "build", "stubs", "setup_stub.bin")
PROGRAM = os.path.join(BINARY_DIR, "stubs", "setup_stub.exe")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class StoredStubTest(unittest.TestCase):
    def test_restores_to_the_setup_stub(self):
        stored, program = read(STORED), read(PROGRAM)
        self.assertEqual(stored_stub.restore(stored), program)
        self.assertLess(len(stored), len(program))

    def test_known_checksum(self):
        self.assertEqual(stored_stub.checksum(b"abc"), 0x2AB)

    def test_changed_byte_is_refused(self):
        stored = bytearray(read(STORED))
        for at in (0, 4, len(stored) // 2, len(stored) - 1):
            damaged = bytearray(stored)
            damaged[at] ^= 0x01
            with self.assertRaises(Exception):
                stored_stub.restore(bytes(damaged))


if __name__ == "__main__":
    unittest.main()
