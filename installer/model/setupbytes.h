// The payload of a setup data block or record: little-endian fields, texts in code page 936 with
// their zero byte, and fields (offsets, counts) filled in afterwards.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/bytes.h"
#include "platform/file.h"
#include "platform/text.h"

namespace kyp {

class SetupBytes : public ByteWriter {
 public:
  // The current size as a u32 offset; a payload past 4 GB raises cCustomException.
  uint32_t Offset() const;
  // The text in code page 936 and its zero byte; returns the offset it starts at. A character
  // the code page cannot hold raises cCustomException naming `field`.
  uint32_t WriteSz(std::string_view utf8, const TextField& field);

  // An inner block: its 8-byte header (id, flags 0, length) now, the length at EndBlock.
  // Returns the offset of the block's body.
  uint32_t BeginBlock(uint16_t id);
  void EndBlock();

 private:
  size_t blockStart_ = 0;
};

}  // namespace kyp
