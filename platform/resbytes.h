// Reading binary resource formats (.res files, dialog and menu templates): names or ordinals and
// UTF-16 texts on top of the bounds-checked byte reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/resname.h"

namespace kyp {

// The byte reader with the UTF-16 fields of resource formats.
class ResBytesReader : public ByteReader {
 public:
  using ByteReader::ByteReader;

  // A zero-terminated UTF-16 string, returned as UTF-8.
  std::string ReadSz();
  // The same as it is stored.
  std::u16string ReadSz16();
  // 0xFFFF + ordinal, or a zero-terminated UTF-16 string (0x0000 alone = empty).
  NameOrOrdinal ReadNameOrOrdinal();
};

}  // namespace kyp
