// Whether a person is at the window. A command-line build ("/B" with a file to build) runs
// unattended from start-up to exit: the application sets this once, and everything that would
// ask, show a report, start a build of its own or wait for a person asks it here.
#pragma once

#include "platform/scoped.h"

namespace kyp::ui {

bool IsUnattended();
// Returns the previous state.
bool SetUnattended(bool unattended);
using ScopedUnattended = ScopedSeam<&SetUnattended>;

}  // namespace kyp::ui
