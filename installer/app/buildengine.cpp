/*
 * Keeps at most one build engine made ahead of time, in a function-local static. CreateBuildEngine
 * moves that engine out, so it is handed out only once and the next call makes a fresh
 * installer-builder engine. PrepareBuild drops any earlier prepared engine before storing its own.
 */
#include "installer/app/buildengine.h"

#include "installer/build/setupbuilder.h"

namespace kyp {

namespace {
// The engine made ahead of the next build, holding what it prepared.
std::unique_ptr<IBuildEngine>& PreparedEngine() {
  static std::unique_ptr<IBuildEngine> engine;
  return engine;
}
}  // namespace

std::unique_ptr<IBuildEngine> CreateBuildEngine() {
  if (PreparedEngine()) return std::move(PreparedEngine());
  return CreateBuildEngineOf<CDataArray, CSetupBuilder>();
}

void PrepareBuild(CDataArray& project) {
  DropPreparedBuild();
  auto engine = CreateBuildEngineOf<CDataArray, CSetupBuilder>();
  engine->Prepare(project);
  PreparedEngine() = std::move(engine);
}

void DropPreparedBuild() { PreparedEngine().reset(); }

void RunTestWizard(CDataArray& project, const std::string& path, int startPage) {
  CSetupBuilder builder;
  builder.TestWizard(project, path, startPage);
}

}  // namespace kyp
