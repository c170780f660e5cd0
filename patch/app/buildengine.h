// The patch builder's engine behind the program-neutral build seam.
#pragma once

#include <memory>

#include "common/buildengine.h"
#include "patch/engine/patchdata.h"

namespace kyp::fennick {

using IPatchEngine = IBuildEngineOf<CPatchData>;
using ScopedPatchEngine = ScopedBuildEngineOf<CPatchData>;

// The engine of the next build: a test's factory when one is set, else the patch builder.
std::unique_ptr<IPatchEngine> CreatePatchEngine();

}  // namespace kyp::fennick
