// A window host that runs a probe at every pump: what a test checks while a long operation works.
#pragma once

#include <functional>

#include "platform/ui/qthost.h"

namespace kyptest {

class ProbeHost : public kyp::ui::QtHost {
 public:
  std::function<void()> probe;
  bool PumpMessages() override {
    if (probe) probe();
    return kyp::ui::QtHost::PumpMessages();
  }
};

}  // namespace kyptest
