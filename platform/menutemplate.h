// Binary menu templates (MENU and MENUEX) and accelerator tables, as the resource compiler
// writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources.h"

namespace kyp {

// Item flags of a standard menu (MF_*) and types/states of an extended menu (MFT_*, MFS_*).
namespace mf {
constexpr uint32_t GRAYED = 0x1, DISABLED = 0x2, BITMAP = 0x4, CHECKED = 0x8, POPUP = 0x10, MENUBARBREAK = 0x20,
                   MENUBREAK = 0x40, END = 0x80, OWNERDRAW = 0x100, SEPARATOR = 0x800, HELP = 0x4000;
constexpr uint32_t MFT_RADIOCHECK = 0x200, MFT_RIGHTJUSTIFY = 0x4000, MFT_SEPARATOR = 0x800;
constexpr uint32_t MFS_GRAYED = 0x3, MFS_CHECKED = 0x8, MFS_HILITE = 0x80, MFS_DEFAULT = 0x1000;
}  // namespace mf

struct MenuItem {
  // Standard menus: the item's MF_* option word without POPUP and END (so GRAYED, CHECKED,
  // MENUBREAK... stay). Extended menus: the MFT_* type.
  uint32_t type = 0;
  uint32_t state = 0;   // extended menus: MFS_* state; standard menus: 0
  uint32_t id = 0;      // command id (0 for popups of standard menus and separators)
  uint32_t helpId = 0;  // extended popups only
  std::string text;     // UTF-8, with '&' mnemonics and "\t" accelerator texts as written
  bool popup = false;
  bool separator = false;
  std::vector<MenuItem> children;

  bool grayed() const;
  bool checked() const;
};

struct MenuTemplate {
  bool extended = false;
  uint32_t helpId = 0;  // MENUEX only
  std::vector<MenuItem> items;

  // Depth-first search for the item with a command id (popups excluded), or null.
  const MenuItem* FindCommand(uint32_t id) const;
};

// Parses a binary menu template. A damaged template raises cCustomException.
MenuTemplate ParseMenuTemplate(const uint8_t* data, size_t size);
inline MenuTemplate ParseMenuTemplate(const std::vector<uint8_t>& b) { return ParseMenuTemplate(b.data(), b.size()); }
bool LoadMenuTemplate(Program program, uint32_t id, MenuTemplate& out);

// Accelerator flags.
namespace accel {
constexpr uint16_t VIRTKEY = 0x1, NOINVERT = 0x2, SHIFT = 0x4, CONTROL = 0x8, ALT = 0x10, LAST = 0x80;
}  // namespace accel

struct Accelerator {
  uint16_t flags = 0;  // VIRTKEY, SHIFT, CONTROL, ALT, NOINVERT (LAST removed)
  uint16_t key = 0;    // virtual-key code with VIRTKEY, else the character
  uint16_t id = 0;     // command id
  bool operator==(const Accelerator&) const = default;
};

// Parses an accelerator table (8-byte entries, the last one flagged). Raises cCustomException
// on a damaged table.
std::vector<Accelerator> ParseAcceleratorTable(const uint8_t* data, size_t size);
inline std::vector<Accelerator> ParseAcceleratorTable(const std::vector<uint8_t>& b) {
  return ParseAcceleratorTable(b.data(), b.size());
}
bool LoadAcceleratorTable(Program program, uint32_t id, std::vector<Accelerator>& out);

}  // namespace kyp
