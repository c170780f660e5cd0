// The 32 x 32 preview of an icon file that both programs' pages show, with the program's own icon
// standing in when no file is named.
#pragma once

#include <QPixmap>
#include <cstdint>
#include <string>

#include "platform/resources.h"

class QLabel;

namespace kyp::ui {

// The picture of `path` at 32 x 32 (an .ico's image nearest that size, another picture scaled),
// or, when `path` is empty, the program's icon `ownIconId` (else its icon 128). Null when the file
// holds no picture.
QPixmap IconPreview(Program program, const std::string& path, uint32_t ownIconId);
// Shows that picture in an icon static, which takes the icon's size as Windows' icon statics do
// (unless it centres its image); false when there is none.
bool ShowIconPreview(QLabel* preview, Program program, const std::string& path, uint32_t ownIconId);

}  // namespace kyp::ui
