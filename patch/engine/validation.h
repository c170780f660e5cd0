// The checks before a patch is built: a build the settings cannot make is refused with a message
// that says why.
#pragma once

#include "patch/engine/patchdata.h"

namespace kyp::fennick {

// False, said through the host, when the settings name no old-version folder, the new version's
// folder is not there or holds no file (in its subfolders too when the settings include them), or
// the last comparison found names a Windows machine cannot take that a build stops on.
bool CheckSettings(const CPatchData& settings);

}  // namespace kyp::fennick
