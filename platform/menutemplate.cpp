/*
 * Parses binary menu templates, in the standard and extended layouts, into trees of MenuItem, and
 * parses accelerator tables into lists, either from raw bytes or from the resource registry. The
 * template's version word picks the item reader, and each reader recurses into popups up to a
 * fixed depth. Every damaged or truncated input goes through the reader's Fail.
 */
#include "platform/menutemplate.h"

#include "platform/exceptions.h"
#include "platform/resbytes.h"

namespace kyp {

namespace {

// Bounds the recursion. Depth 0 is the top list, so at most 17 nested lists are read.
constexpr int kMaxDepth = 16;

// An item with no popup flag, id 0 and no text is treated as a separator.
bool IsEmptyEntry(const MenuItem& item) { return !item.popup && item.id == 0 && item.text.empty(); }

void ReadStandardItems(ResBytesReader& r, std::vector<MenuItem>& out, int depth) {
  if (depth > kMaxDepth) r.Fail("menu nested too deeply");
  for (;;) {
    MenuItem item;
    const uint16_t option = r.ReadU16();
    item.popup = (option & mf::POPUP) != 0;
    item.type = option & ~(mf::POPUP | mf::END);
    // In standard templates a popup has no id field; its text follows the option word directly.
    if (!item.popup) item.id = r.ReadU16();
    item.text = r.ReadSz();
    item.separator = (option & mf::SEPARATOR) != 0 || IsEmptyEntry(item);
    if (item.popup) ReadStandardItems(r, item.children, depth + 1);
    out.push_back(std::move(item));
    // The END flag on an item's option word closes the list at that nesting level.
    if (option & mf::END) break;
  }
}

void ReadExtendedItems(ResBytesReader& r, std::vector<MenuItem>& out, int depth) {
  if (depth > kMaxDepth) r.Fail("menu nested too deeply");
  for (;;) {
    // Each extended item begins on the reader's next 4-byte boundary.
    r.AlignTo(4);
    MenuItem item;
    item.type = r.ReadU32();
    item.state = r.ReadU32();
    item.id = r.ReadU32();
    const uint16_t info = r.ReadU16();
    item.text = r.ReadSz();
    // In the info word, bit 0x01 marks a popup and bit 0x80 marks the last item of its list.
    item.popup = (info & 0x01) != 0;
    item.separator = (item.type & mf::MFT_SEPARATOR) != 0 || IsEmptyEntry(item);
    if (item.popup) {
      // A popup's help id follows its text, aligned, and its children come after that.
      r.AlignTo(4);
      item.helpId = r.ReadU32();
      ReadExtendedItems(r, item.children, depth + 1);
    }
    out.push_back(std::move(item));
    if (info & 0x80) break;
  }
}

// Popups are searched but never matched themselves, and separators are skipped even when their id
// matches. The first match in document order wins.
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

// Either the standard flag or the extended state counts. Because MFS_GRAYED is 0x3, a state of 0x2
// also reads as grayed.
bool MenuItem::grayed() const { return (type & mf::GRAYED) != 0 || (state & mf::MFS_GRAYED) != 0; }
bool MenuItem::checked() const { return (type & mf::CHECKED) != 0 || (state & mf::MFS_CHECKED) != 0; }

const MenuItem* MenuTemplate::FindCommand(uint32_t id) const { return FindIn(items, id); }

MenuTemplate ParseMenuTemplate(const uint8_t* data, size_t size) {
  ResBytesReader r(data, size, "menu template");
  MenuTemplate m;
  const uint16_t version = r.ReadU16();
  const uint16_t offset = r.ReadU16();
  if (version == 0) {
    // Standard layout: the items follow the 4-byte header plus `offset` bytes. A template with no
    // items gives an empty menu.
    r.Skip(offset);
    if (!r.AtEnd()) ReadStandardItems(r, m.items, 0);
  } else if (version == 1) {
    m.extended = true;
    m.helpId = r.ReadU32();
    // Extended layout: `offset` is counted from byte 4, which also covers the help id just read.
    // An offset of 4 puts the items at byte 8.
    r.Seek(4 + static_cast<size_t>(offset));
    if (!r.AtEnd()) ReadExtendedItems(r, m.items, 0);
  } else {
    r.Fail("unknown menu template version " + std::to_string(version));
  }
  return m;
}

bool LoadMenuTemplate(Program program, uint32_t id, MenuTemplate& out) {
  const auto* bytes = ResourceRegistry::Instance().Find(program, rt::Menu, id);
  // When the resource is absent, `out` is left untouched.
  if (!bytes) return false;
  out = ParseMenuTemplate(*bytes);
  return true;
}

std::vector<Accelerator> ParseAcceleratorTable(const uint8_t* data, size_t size) {
  ResBytesReader r(data, size, "accelerator table");
  std::vector<Accelerator> out;
  while (!r.AtEnd()) {
    Accelerator a;
    const uint16_t flags = r.ReadU16();
    // LAST is stripped so that two entries compare equal by content alone. A table without LAST
    // simply ends at the end of its data.
    a.flags = flags & ~accel::LAST;
    a.key = r.ReadU16();
    a.id = r.ReadU16();
    r.ReadU16();  // padding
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
