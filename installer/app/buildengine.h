// The build engine as the application sees it: one build of a project with its report rows, a
// cancel request, and whether the build kept its output. Tests install a fake engine.
#pragma once

#include <functional>
#include <memory>

#include "installer/build/buildreport.h"

namespace kyp {

class CDataArray;

class IBuildEngine {
 public:
  virtual ~IBuildEngine() = default;
  virtual void Build(CDataArray& project, IBuildReport* report) = 0;
  virtual void RequestCancel() = 0;
  virtual bool Succeeded() const = 0;
};

using BuildEngineFactory = std::function<std::unique_ptr<IBuildEngine>()>;
// The engine of every later build (an empty factory restores the installer builder's own).
void SetBuildEngineFactory(BuildEngineFactory factory);
std::unique_ptr<IBuildEngine> CreateBuildEngine();

// Writes the test installer of the whole wizard to `path` and starts it; false when the
// program has no build engine.
bool RunTestWizard(CDataArray& project, const std::string& path);

}  // namespace kyp
