#!/usr/bin/python3
"""Self-tests of deflatevariant_encoder.py: its streams decode with the independent decoder, and
each generated input depends on the rule it is there for."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deflatevariant as dv  # noqa: E402
import deflatevariant_encoder as enc  # noqa: E402


class EncoderTest(unittest.TestCase):
    def test_streams_decode_to_their_input(self):
        cases = [b'', b'a', bytes(70000), bytes(range(256)) * 300] + [make() for _, make in enc.INPUTS]
        for data in cases:
            stream = enc.encode(data)
            out, _kinds, end = dv.decode(stream)
            self.assertEqual(bytes(out), data)
            self.assertEqual(end, len(stream))
        self.assertEqual(enc.encode(b''), b'\x0f\x00\x00')

    def test_inputs_reach_their_rules(self):
        inputs = dict((name, make()) for name, make in enc.INPUTS)
        chain = inputs['long chain']
        self.assertNotEqual(enc.encode(chain), enc.encode(chain, max_chain=1 << 20))
        far = inputs['far triples']
        self.assertNotEqual(enc.encode(far), enc.encode(far, too_far=1 << 20))
        kinds = dv.decode(enc.encode(inputs['mixed large']))[1]
        self.assertIn('stored', kinds)
        self.assertIn('dynamic', kinds)


if __name__ == '__main__':
    unittest.main()
