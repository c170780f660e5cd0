// Bitmaps and icons held as resources, turned back into the files they were made from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/resources.h"

namespace kyp {

// A bitmap resource (BITMAPINFOHEADER, colour table, bits) as a .bmp file: the 14-byte file
// header is put in front. Raises cCustomException on a damaged header.
std::vector<uint8_t> BitmapFileFromResource(const std::vector<uint8_t>& resource);

// An icon group (GRPICONDIR) and its images (RT_ICON by id) as a .ico file. Raises
// cCustomException on a damaged group or a missing image.
std::vector<uint8_t> IconFileFromGroup(Program program, const std::vector<uint8_t>& group);
// The .ico file of a program's icon group; empty when it is not registered.
std::vector<uint8_t> LoadIconFile(Program program, uint32_t groupId);

}  // namespace kyp
