#include "installer/app/buildengine.h"

#include "installer/build/setupbuilder.h"

namespace kyp {

namespace {

class SetupBuilderEngine : public IBuildEngine {
 public:
  void Build(CDataArray& project, IBuildReport* report) override { builder_.Build(project, report); }
  void RequestCancel() override { builder_.RequestCancel(); }
  bool Succeeded() const override { return builder_.succeeded(); }

 private:
  CSetupBuilder builder_;
};

}  // namespace

std::unique_ptr<IBuildEngine> CreateBuildEngine() {
  if (const auto& f = BuildEngineOverride<CDataArray>()) return f();
  return std::make_unique<SetupBuilderEngine>();
}

void RunTestWizard(CDataArray& project, const std::string& path, int startPage) {
  CSetupBuilder builder;
  builder.TestWizard(project, path, startPage);
}

}  // namespace kyp
