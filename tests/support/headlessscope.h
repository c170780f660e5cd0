// A headless host installed for the life of a scope.
#pragma once

#include "platform/host.h"

namespace kyptest {

struct HeadlessScope {
  kyp::HeadlessHost host;
  kyp::ScopedHost installed{&host};
};

}  // namespace kyptest
