#!/usr/bin/python3
"""Payloads of the installer's global, version and uninstaller-settings blocks.

Used by installer.py, which walks the block stream itself (headers, compressed bodies, the
XOR of 0x1440..0x1442 undone, file tables 0x143A, the end block and the data section) and hands
every other block's plain payload to parse_block. Standard library only; shares nothing with the
C++ code.

Interface:
  parse_block(block_id, payload, context) -> dict
      block_id: the u16 id; payload: bytes, decompressed, XOR undone; context: a dict shared
      across one installer's blocks (installer.py puts 'versions' = number of 0x143E blocks seen
      so far and may read what this module stores there). Returns the decoded fields as a dict
      (always with 'id' and 'size'). Raises BlockError for a payload that does not hold up.
  BLOCK_NAMES: id -> short name, for listings.
"""

BLOCK_NAMES = {
    0x1435: "global",
    0x1436: "page-bitmaps",
    0x1437: "background-picture",
    0x1438: "background-text",
    0x143D: "background-text-style",
    0x1444: "picture-sizes",
    0x143F: "uninstaller",
    0x143E: "version-header",
    0x1440: "ini-writes",
    0x1441: "registry-writes",
    0x1442: "file-strings",
    0x1445: "uninstall-settings",
    0x143B: "test-start",
}


class BlockError(Exception):
    pass


def parse_block(block_id, payload, context):
    """Decodes one block's plain payload. Blocks without a decoder yet give id and size."""
    return {"id": block_id, "name": BLOCK_NAMES.get(block_id, "unknown"), "size": len(payload)}
