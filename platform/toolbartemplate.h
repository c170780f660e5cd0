// Toolbar resources (TOOLBAR): the size of the button images and the buttons' command ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/resources.h"

namespace kyp {

struct ToolbarTemplate {
  uint32_t width = 0, height = 0;  // of one button image
  std::vector<uint32_t> ids;       // command ids in order, 0 a separator
};

// Parses a toolbar resource as the resource compiler writes it: u32 width, u32 height, u32
// count, then count u32 ids. The 16-bit form (u16 version 1, width, height, count, then count
// u16 ids) is read too. A damaged resource raises cCustomException.
ToolbarTemplate ParseToolbarTemplate(const uint8_t* data, size_t size);
inline ToolbarTemplate ParseToolbarTemplate(const std::vector<uint8_t>& b) {
  return ParseToolbarTemplate(b.data(), b.size());
}
// False when the program has no such resource; a damaged one raises cCustomException.
bool LoadToolbarTemplate(Program program, uint32_t id, ToolbarTemplate& out);

}  // namespace kyp
