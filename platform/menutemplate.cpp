#include "platform/menutemplate.h"

#include "platform/exceptions.h"
#include "platform/resbytes.h"

namespace kyp {

namespace {

constexpr int kMaxDepth = 16;

bool IsEmptyEntry(const MenuItem& item) { return !item.popup && item.id == 0 && item.text.empty(); }

void ReadStandardItems(ResBytesReader& r, std::vector<MenuItem>& out, int depth) {
  if (depth > kMaxDepth) r.fail("menu nested too deeply");
  for (;;) {
    MenuItem item;
    const uint16_t option = r.u16();
    item.popup = (option & mf::POPUP) != 0;
    item.type = option & ~(mf::POPUP | mf::END);
    if (!item.popup) item.id = r.u16();
    item.text = r.sz();
    item.separator = (option & mf::SEPARATOR) != 0 || IsEmptyEntry(item);
    if (item.popup) ReadStandardItems(r, item.children, depth + 1);
    out.push_back(std::move(item));
    if (option & mf::END) break;
  }
}

void ReadExtendedItems(ResBytesReader& r, std::vector<MenuItem>& out, int depth) {
  if (depth > kMaxDepth) r.fail("menu nested too deeply");
  for (;;) {
    r.alignTo(4);
    MenuItem item;
    item.type = r.u32();
    item.state = r.u32();
    item.id = r.u32();
    const uint16_t info = r.u16();
    item.text = r.sz();
    item.popup = (info & 0x01) != 0;
    item.separator = (item.type & mf::MFT_SEPARATOR) != 0 || IsEmptyEntry(item);
    if (item.popup) {
      r.alignTo(4);
      item.helpId = r.u32();
      ReadExtendedItems(r, item.children, depth + 1);
    }
    out.push_back(std::move(item));
    if (info & 0x80) break;
  }
}

const MenuItem* FindIn(const std::vector<MenuItem>& items, uint32_t id) {
  for (const auto& item : items) {
    if (item.popup) {
      if (const MenuItem* found = FindIn(item.children, id)) return found;
    } else if (!item.separator && item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

}  // namespace

bool MenuItem::grayed() const { return (type & mf::GRAYED) != 0 || (state & mf::MFS_GRAYED) != 0; }
bool MenuItem::checked() const { return (type & mf::CHECKED) != 0 || (state & mf::MFS_CHECKED) != 0; }

const MenuItem* MenuTemplate::FindCommand(uint32_t id) const { return FindIn(items, id); }

MenuTemplate ParseMenuTemplate(const uint8_t* data, size_t size) {
  ResBytesReader r(data, size, "menu template");
  MenuTemplate m;
  const uint16_t version = r.u16();
  const uint16_t offset = r.u16();
  if (version == 0) {
    r.skip(offset);
    if (!r.atEnd()) ReadStandardItems(r, m.items, 0);
  } else if (version == 1) {
    m.extended = true;
    m.helpId = r.u32();
    r.seek(4 + static_cast<size_t>(offset));
    if (!r.atEnd()) ReadExtendedItems(r, m.items, 0);
  } else {
    r.fail("unknown menu template version " + std::to_string(version));
  }
  return m;
}

bool LoadMenuTemplate(Program program, uint32_t id, MenuTemplate& out) {
  const auto* bytes = ResourceRegistry::Instance().Find(program, rt::Menu, id);
  if (!bytes) return false;
  out = ParseMenuTemplate(*bytes);
  return true;
}

std::vector<Accelerator> ParseAcceleratorTable(const uint8_t* data, size_t size) {
  ResBytesReader r(data, size, "accelerator table");
  std::vector<Accelerator> out;
  while (!r.atEnd()) {
    Accelerator a;
    const uint16_t flags = r.u16();
    a.flags = flags & ~accel::LAST;
    a.key = r.u16();
    a.id = r.u16();
    r.u16();  // padding
    out.push_back(a);
    if (flags & accel::LAST) break;
  }
  return out;
}

bool LoadAcceleratorTable(Program program, uint32_t id, std::vector<Accelerator>& out) {
  const auto* bytes = ResourceRegistry::Instance().Find(program, rt::Accelerator, id);
  if (!bytes) return false;
  out = ParseAcceleratorTable(*bytes);
  return true;
}

}  // namespace kyp
