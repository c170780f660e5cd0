// The installer builder's engine behind the program-neutral build seam.
#pragma once

#include <memory>
#include <string>

#include "common/buildengine.h"

namespace kyp {

class CDataArray;

using IBuildEngine = IBuildEngineOf<CDataArray>;
using BuildEngineFactory = BuildEngineFactoryOf<CDataArray>;
using ScopedBuildEngine = ScopedBuildEngineOf<CDataArray>;

// The engine of the next build: the one prepared for it when there is one, else a test's factory
// when one is set, else the installer builder.
std::unique_ptr<IBuildEngine> CreateBuildEngine();

// A build of the project is to start shortly (the Files page's build timer): the next build's
// engine is made now and prepares it; CreateBuildEngine hands that engine out. DropPreparedBuild
// ends what was prepared when no build comes.
void PrepareBuild(CDataArray& project);
void DropPreparedBuild();

// Writes the test installer of the wizard to `path` and starts it at the page of kind
// `startPage` (-1: the first page).
void RunTestWizard(CDataArray& project, const std::string& path, int startPage = -1);

}  // namespace kyp
