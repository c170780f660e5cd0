#include "platform/toolbartemplate.h"

#include "platform/bytes.h"

namespace kyp {

namespace {
constexpr uint16_t kToolbarType = 241;  // RT_TOOLBAR
}  // namespace

ToolbarTemplate ParseToolbarTemplate(const uint8_t* data, size_t size) {
  ByteReader r(data, size, "toolbar resource");
  ToolbarTemplate t;
  if (size >= 8 && r.u16At(0) == 1 && size == 8 + 2 * static_cast<size_t>(r.u16At(6))) {
    r.skip(2);
    t.width = r.u16();
    t.height = r.u16();
    const uint16_t count = r.u16();
    for (uint16_t i = 0; i < count; ++i) t.ids.push_back(r.u16());
    return t;
  }
  t.width = r.u32();
  t.height = r.u32();
  const uint32_t count = r.u32();
  if (count > r.remaining() / 4) r.fail("more buttons than the resource holds");
  for (uint32_t i = 0; i < count; ++i) t.ids.push_back(r.u32());
  return t;
}

bool LoadToolbarTemplate(Program program, uint32_t id, ToolbarTemplate& out) {
  const auto* bytes = ResourceRegistry::Instance().Find(program, kToolbarType, id);
  if (!bytes) return false;
  out = ParseToolbarTemplate(*bytes);
  return true;
}

}  // namespace kyp
