#include "installer/app/buildengine.h"

#include <string>

#include "platform/host.h"

#ifdef KYP_HAVE_BUILD_ENGINE
#include "installer/build/setupbuilder.h"
#endif

namespace kyp {

namespace {

#ifdef KYP_HAVE_BUILD_ENGINE
class SetupBuilderEngine : public IBuildEngine {
 public:
  void Build(CDataArray& project, IBuildReport* report) override { builder_.Build(project, report); }
  void RequestCancel() override { builder_.RequestCancel(); }
  bool Succeeded() const override { return builder_.succeeded(); }

 private:
  CSetupBuilder builder_;
};
#else
// A program linked without the installer build: every build fails with a message.
class MissingEngine : public IBuildEngine {
 public:
  void Build(CDataArray&, IBuildReport* report) override {
    const std::string text = "这个程序没有安装程序构建模块。";
    if (report) report->AddLine(text);
    Host().MessageBox(text, mb::OK | mb::ICONERROR);
  }
  void RequestCancel() override {}
  bool Succeeded() const override { return false; }
};
#endif

}  // namespace

std::unique_ptr<IBuildEngine> CreateBuildEngine() {
  if (const auto& f = BuildEngineOverride<CDataArray>()) return f();
#ifdef KYP_HAVE_BUILD_ENGINE
  return std::make_unique<SetupBuilderEngine>();
#else
  return std::make_unique<MissingEngine>();
#endif
}

bool RunTestWizard([[maybe_unused]] CDataArray& project, [[maybe_unused]] const std::string& path) {
#ifdef KYP_HAVE_TEST_WIZARD
  CSetupBuilder builder;
  builder.TestWizard(project, path, -1);
  return true;
#else
  Host().MessageBox("这个程序没有安装程序构建模块。", mb::OK | mb::ICONERROR);
  return false;
#endif
}

}  // namespace kyp
