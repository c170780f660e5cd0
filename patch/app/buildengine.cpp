/*
 * Supplies the patch builder's engine, built over CPatchData, through the shared build-engine
 * template.
 */
#include "patch/app/buildengine.h"

#include "patch/engine/patchbuilder.h"

namespace kyp::fennick {

std::unique_ptr<IPatchEngine> CreatePatchEngine() { return CreateBuildEngineOf<CPatchData, CPatchBuilder>(); }

}  // namespace kyp::fennick
