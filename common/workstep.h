// What long work does between its steps (the delta encoder's matching and the compression of its
// streams, the build's thread waiting for a worker's result): the check its thread installed. On
// a worker of a build the check raises what ends the job once the build stops or has passed it; on
// the build's own thread it lets the window run and asks about Esc. A thread without a check does
// nothing there, so code that calls WorkStep runs as before outside a build.
#pragma once

#include <functional>

#include "platform/scoped.h"

namespace kyp {

using WorkStepCheck = std::function<void()>;

// Runs the test hook (when set), then this thread's check. What they raise passes on.
void WorkStep();

// This thread's check while it lives (the one before it comes back after).
class ScopedWorkStepCheck {
 public:
  explicit ScopedWorkStepCheck(WorkStepCheck check);
  ~ScopedWorkStepCheck();
  ScopedWorkStepCheck(const ScopedWorkStepCheck&) = delete;
  ScopedWorkStepCheck& operator=(const ScopedWorkStepCheck&) = delete;

 private:
  WorkStepCheck check_;
  const WorkStepCheck* previous_;
};

// Tests: called at every WorkStep on every thread, before the thread's check (it may hold a
// worker at a known step, or raise). Set it while no work runs. Returns the previous one.
using WorkStepHookFn = std::function<void()>;
WorkStepHookFn SetWorkStepHook(WorkStepHookFn hook);
using ScopedWorkStepHook = ScopedSeam<&SetWorkStepHook>;

}  // namespace kyp
