// How a stored LOGFONT appears in the font dialog and in the program's own drawing.
#pragma once

#include <QFont>

#include "platform/archive.h"

namespace kyp::ui {

// The character height in pixels a LOGFONT asks for (0: the default height).
int LogFontPixelHeight(const LOGFONT& lf);
// What the font dialog shows for a stored font: the family this machine draws for its face, in
// the family's style nearest to its slant and weight, at its height in points (96 pixels an inch).
QFont FontDialogStart(const LOGFONT& lf);

}  // namespace kyp::ui
