// The build engine as a program's window sees it: one build of a project with its report rows,
// a cancel request, and whether the build kept its output. Each program names its own project
// type and default engine; tests install a factory of fakes in its place.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "common/buildreport.h"
#include "platform/scoped.h"

namespace kyp {

// What the window needs of a running build, whatever it builds.
class IBuildControl {
 public:
  virtual ~IBuildControl() = default;
  // Asks the build to stop (the engine confirms with the user).
  virtual void RequestCancel() = 0;
  // Whether the build kept its output.
  virtual bool Succeeded() const = 0;
};

template <class Project>
class IBuildEngineOf : public IBuildControl {
 public:
  virtual void Build(Project& project, IBuildReport* report) = 0;
  // A build of the project is to start shortly: the engine may start its work now, and its next
  // Build takes over what still holds. Engines without such work ignore it.
  virtual void Prepare(Project&) {}
};

template <class Project>
using BuildEngineFactoryOf = std::function<std::unique_ptr<IBuildEngineOf<Project>>()>;

// The process-wide override of the engine for projects of one type (empty: the program's own).
template <class Project>
BuildEngineFactoryOf<Project>& BuildEngineOverride() {
  static BuildEngineFactoryOf<Project> factory;
  return factory;
}

// Replaces the override; returns the previous one.
template <class Project>
BuildEngineFactoryOf<Project> SetBuildEngineFactory(BuildEngineFactoryOf<Project> factory) {
  return std::exchange(BuildEngineOverride<Project>(), std::move(factory));
}
template <class Project>
using ScopedBuildEngineOf = ScopedSeam<&SetBuildEngineFactory<Project>>;

// The engine of the next build of a `Project`: a test's factory when one is set, else a `Builder`,
// the program's own engine (Build, RequestCancel and Succeeded as above, and Prepare when it has
// one).
template <class Project, class Builder>
std::unique_ptr<IBuildEngineOf<Project>> CreateBuildEngineOf() {
  if (const auto& factory = BuildEngineOverride<Project>()) return factory();
  struct Engine final : IBuildEngineOf<Project> {
    void Build(Project& project, IBuildReport* report) override { builder.Build(project, report); }
    void Prepare(Project& project) override {
      if constexpr (requires { builder.Prepare(project); }) builder.Prepare(project);
    }
    void RequestCancel() override { builder.RequestCancel(); }
    bool Succeeded() const override { return builder.Succeeded(); }
    Builder builder;
  };
  return std::make_unique<Engine>();
}

}  // namespace kyp
