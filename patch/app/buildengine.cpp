#include "patch/app/buildengine.h"

#include "patch/engine/patchbuilder.h"

namespace kyp::fennick {

namespace {

class PatchBuilderEngine : public IPatchEngine {
 public:
  void Build(CPatchData& settings, IBuildReport* report) override { builder_.Build(settings, report); }
  void RequestCancel() override { builder_.RequestCancel(); }
  bool Succeeded() const override { return builder_.Succeeded(); }

 private:
  CPatchBuilder builder_;
};

}  // namespace

std::unique_ptr<IPatchEngine> CreatePatchEngine() {
  if (const auto& factory = BuildEngineOverride<CPatchData>()) return factory();
  return std::make_unique<PatchBuilderEngine>();
}

}  // namespace kyp::fennick
