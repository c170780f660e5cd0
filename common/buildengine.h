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

template <class Project>
class IBuildEngineOf {
 public:
  virtual ~IBuildEngineOf() = default;
  virtual void Build(Project& project, IBuildReport* report) = 0;
  virtual void RequestCancel() = 0;
  virtual bool Succeeded() const = 0;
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

}  // namespace kyp
