// The default font of the installer's and the patch's full-screen window title.
#pragma once

#include "platform/archive.h"

namespace kyp {

// Arial, 50 units high, heavy italic, symbol character set, draft quality.
LOGFONT DefaultWindowTitleFont();

}  // namespace kyp
