// The threads the compression and the builds start.
#pragma once

#include <functional>
#include <thread>

#include "platform/scoped.h"

namespace kyp {

// Starts `work` on a new thread in `thread`; false when no thread can be started (the caller then
// does the work itself or goes without). Every thread the compression and the builds start comes
// through here.
bool StartThread(std::thread& thread, std::function<void()> work);
// Tests: while set, no thread can be started. Returns the previous setting.
bool SetThreadStartsRefused(bool refused);
using ScopedThreadStartsRefused = ScopedSeam<&SetThreadStartsRefused>;

}  // namespace kyp
