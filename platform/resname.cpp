/*
 * Converts resource names between UTF-16 and UTF-8 and orders them by folding case one UTF-16 unit
 * at a time.
 */
#include "platform/resname.h"

#include <algorithm>

#include "platform/text.h"

namespace kyp {

namespace {

char16_t FoldUnit(char16_t c) {
  // Surrogate halves are left unfolded, as is any unit whose folded form would need more than one
  // unit.
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  const char32_t f = FoldCase(c);
  return f <= 0xFFFF ? static_cast<char16_t>(f) : c;
}

}  // namespace

NameOrOrdinal NameOrOrdinal::Name(std::string_view utf8) { return Name(Utf8ToUtf16(utf8)); }

std::string NameOrOrdinal::Text() const { return isOrdinal ? std::string() : Utf16ToUtf8(name); }

std::string NameOrOrdinal::ToString() const { return isOrdinal ? "#" + std::to_string(ordinal) : Utf16ToUtf8(name); }

int CompareResourceNames(const NameOrOrdinal& a, const NameOrOrdinal& b) {
  // Texts sort before ordinals.
  if (a.isOrdinal != b.isOrdinal) return a.isOrdinal ? 1 : -1;
  if (a.isOrdinal) return a.ordinal == b.ordinal ? 0 : (a.ordinal < b.ordinal ? -1 : 1);
  const size_t n = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = FoldUnit(a.name[i]), y = FoldUnit(b.name[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one name is a prefix of the other, the shorter comes first, so "AB" < "abc".
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size() ? -1 : 1;
  return 0;
}

}  // namespace kyp
