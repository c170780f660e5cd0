#include "installer/app/buildengine.h"

#include "installer/build/setupbuilder.h"

namespace kyp {

std::unique_ptr<IBuildEngine> CreateBuildEngine() { return CreateBuildEngineOf<CDataArray, CSetupBuilder>(); }

void RunTestWizard(CDataArray& project, const std::string& path, int startPage) {
  CSetupBuilder builder;
  builder.TestWizard(project, path, startPage);
}

}  // namespace kyp
