// Data blocks of a patch: u16 id, u16 flags, u32 body length, body. Flags 1: the body is a u32
// uncompressed length and a deflate-variant stream; flags 0: the body is the data itself.
#pragma once

#include <cstdint>

#include "platform/file.h"

namespace kyp::fennick {

// Block ids of a patch.
enum : uint16_t {
  PB_OPTIONS = 0x1234,
  PB_INSTALL_DIR = 0x1235,
  PB_WIZARD_BITMAP = 0x1236,
  PB_BACKGROUND_PATTERN = 0x1237,
  PB_BACKGROUND_TITLE = 0x1238,
  PB_WIZARD_TEXTS = 0x1239,
  PB_REG_ROOT = 0x123B,
  PB_REG_KEY = 0x123C,
  PB_REG_VALUE = 0x123D,
  PB_INI_FILE = 0x123E,
  PB_INI_SECTION = 0x123F,
  PB_INI_ENTRY = 0x1240,
  PB_DIALOGS = 0x1241,
  PB_FILE_TABLE = 0x1242,
  PB_TEST_PAGE = 0x1243,
  PB_TITLE_FONT = 0x1245,
  PB_END = 0x7F7F,
};

class CBlockWriter {
 public:
  enum Options : unsigned { kPrecompressed = 1 };

  explicit CBlockWriter(CFile& out) : out_(out) {}

  // Writes one block at the output's position: compressed (flags 1) when the length is 8 or
  // more, or as given when kPrecompressed is set (the data is then the body already);
  // otherwise raw (flags 0). Without data only a header with flags 0 and `length` is written.
  void WriteBlock(uint16_t id, const void* data, uint64_t length, unsigned options = 0);
  // Writes a header and remembers it; EndBlock sets its length to the bytes written after it.
  void BeginBlock(uint16_t id, uint64_t length, uint16_t flags);
  void EndBlock();

 private:
  void WriteHeader(uint16_t id, uint16_t flags, uint64_t length);
  void PatchLength(uint64_t headerPos, uint64_t length);

  CFile& out_;
  uint64_t openHeader_ = 0;
  uint64_t openLength_ = 0;
};

}  // namespace kyp::fennick
