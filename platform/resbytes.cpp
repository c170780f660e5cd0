/*
 * Reads UTF-16 strings up to their zero unit, and reads name-or-ordinal fields by peeking for the
 * 0xFFFF marker.
 */
#include "platform/resbytes.h"

#include "platform/text.h"

namespace kyp {

std::u16string ResBytesReader::ReadSz16() {
  std::u16string text;
  for (;;) {
    const char16_t c = static_cast<char16_t>(ReadU16());
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

std::string ResBytesReader::ReadSz() { return Utf16ToUtf8(ReadSz16()); }

NameOrOrdinal ResBytesReader::ReadNameOrOrdinal() {
  NameOrOrdinal out;
  Need(2);
  // Need(2) makes sure two bytes exist before the peek; only a full 0xFFFF marker selects the
  // ordinal form.
  if (Data()[Pos()] == 0xFF && Data()[Pos() + 1] == 0xFF) {
    Advance(2);
    out.isOrdinal = true;
    out.ordinal = ReadU16();
  } else {
    out.name = ReadSz16();
  }
  return out;
}

}  // namespace kyp
