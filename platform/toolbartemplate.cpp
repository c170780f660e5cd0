/*
 * Reads toolbar resource bytes into the button image size and the ordered command ids; loading
 * first finds the bytes in the resource registry and parses them only when found.
 */
#include "platform/toolbartemplate.h"

#include "platform/bytes.h"

namespace kyp {

namespace {
constexpr uint16_t kToolbarType = 241;  // RT_TOOLBAR
}  // namespace

ToolbarTemplate ParseToolbarTemplate(const uint8_t* data, size_t size) {
  ByteReader r(data, size, "toolbar resource");
  ToolbarTemplate t;
  // The 16-bit form is taken only for version 1 and a size of exactly 8 plus 2 per id (count 3
  // needs 14 bytes); anything else is read as the 32-bit form.
  if (size >= 8 && r.GetU16At(0) == 1 && size == 8 + 2 * static_cast<size_t>(r.GetU16At(6))) {
    r.Skip(2);
    t.width = r.ReadU16();
    t.height = r.ReadU16();
    const uint16_t count = r.ReadU16();
    for (uint16_t i = 0; i < count; ++i) t.ids.push_back(r.ReadU16());
    return t;
  }
  t.width = r.ReadU32();
  t.height = r.ReadU32();
  const uint32_t count = r.ReadU32();
  // 20 bytes left allow at most 5 ids, so a larger count fails before any id is read.
  if (count > r.Remaining() / 4) r.Fail("more buttons than the resource holds");
  for (uint32_t i = 0; i < count; ++i) t.ids.push_back(r.ReadU32());
  return t;
}

bool LoadToolbarTemplate(Program program, uint32_t id, ToolbarTemplate& out) {
  const auto* bytes = ResourceRegistry::Instance().Find(program, kToolbarType, id);
  if (!bytes) return false;
  out = ParseToolbarTemplate(*bytes);
  return true;
}

}  // namespace kyp
