#include "platform/resbytes.h"

#include "platform/text.h"

namespace kyp {

std::u16string ResBytesReader::sz16() {
  std::u16string text;
  for (;;) {
    const char16_t c = static_cast<char16_t>(u16());
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

std::string ResBytesReader::sz() { return Utf16ToUtf8(sz16()); }

NameOrOrdinal ResBytesReader::nameOrOrdinal() {
  NameOrOrdinal out;
  need(2);
  if (data()[pos()] == 0xFF && data()[pos() + 1] == 0xFF) {
    advance(2);
    out.isOrdinal = true;
    out.ordinal = u16();
  } else {
    out.name = sz16();
  }
  return out;
}

}  // namespace kyp
