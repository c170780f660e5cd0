// A resource type or name, or a name-or-ordinal field of a resource format (dialog class, title,
// menu): either a 16-bit ordinal or a UTF-16 text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kyp {

struct NameOrOrdinal {
  bool isOrdinal = false;
  uint16_t ordinal = 0;
  // The text as stored (UTF-16 units, kept as read so a rewritten file keeps them exactly).
  std::u16string name;

  static NameOrOrdinal Ordinal(uint16_t v) { return {true, v, {}}; }
  static NameOrOrdinal Name(std::u16string v) { return {false, 0, std::move(v)}; }
  static NameOrOrdinal Name(std::string_view utf8);

  bool empty() const { return !isOrdinal && name.empty(); }
  // The text in UTF-8 (empty for an ordinal).
  std::string Text() const;
  // The text in UTF-8, or "#<ordinal>".
  std::string ToString() const;
  // Exact: same kind, same ordinal or the same UTF-16 units.
  bool operator==(const NameOrOrdinal&) const = default;
};

// The order and equality Windows uses for resource types and names: texts first, compared without
// regard to case unit by unit, then ordinals ascending. Lookups in a resource tree use this.
int CompareResourceNames(const NameOrOrdinal& a, const NameOrOrdinal& b);
inline bool SameResourceName(const NameOrOrdinal& a, const NameOrOrdinal& b) { return CompareResourceNames(a, b) == 0; }

}  // namespace kyp
