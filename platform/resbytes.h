// Reading binary resource formats (.res files, dialog and menu templates): names or ordinals and
// UTF-16 texts on top of the bounds-checked byte reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace kyp {

// A field that is either a 16-bit ordinal or a text (resource type and name, menu, class, title).
struct NameOrOrdinal {
  bool isOrdinal = false;
  uint16_t ordinal = 0;
  std::string name;  // UTF-8

  bool empty() const { return !isOrdinal && name.empty(); }
  bool operator==(const NameOrOrdinal&) const = default;
};

// The byte reader with the UTF-16 fields of resource formats.
class ResBytesReader : public ByteReader {
 public:
  using ByteReader::ByteReader;

  // A zero-terminated UTF-16 string, returned as UTF-8.
  std::string sz();
  // 0xFFFF + ordinal, or a zero-terminated UTF-16 string (0x0000 alone = empty).
  NameOrOrdinal nameOrOrdinal();
};

}  // namespace kyp
