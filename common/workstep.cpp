/*
 * WorkStep runs the process-wide test hook first, then the innermost check the calling thread
 * installed. Scoped checks nest as a per-thread stack of saved pointers.
 */
#include "common/workstep.h"

#include <utility>

namespace kyp {

namespace {

// Points at the innermost live scope's member, so scopes on one thread must end in the reverse
// order of their creation.
thread_local const WorkStepCheck* threadCheck = nullptr;

WorkStepHookFn& Hook() {
  static WorkStepHookFn hook;
  return hook;
}

}  // namespace

void WorkStep() {
  if (const WorkStepHookFn& hook = Hook()) hook();
  if (threadCheck && *threadCheck) (*threadCheck)();
}

ScopedWorkStepCheck::ScopedWorkStepCheck(WorkStepCheck check)
    : check_(std::move(check)), previous_(std::exchange(threadCheck, &check_)) {}

ScopedWorkStepCheck::~ScopedWorkStepCheck() { threadCheck = previous_; }

WorkStepHookFn SetWorkStepHook(WorkStepHookFn hook) { return std::exchange(Hook(), std::move(hook)); }

}  // namespace kyp
