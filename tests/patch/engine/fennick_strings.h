// The patch builder's string table as the engine tests need it: registers it and selects the
// program. The tests read the table's own texts, so a text missing from it fails them.
#pragma once

#include "platform/resources.h"
#include "resources/registration.h"

namespace fennicktest {

inline void UseFennickStrings() {
  RegisterFennickResources();
  kyp::ResourceRegistry::Instance().SetCurrentProgram(kyp::Program::Fennick);
}

}  // namespace fennicktest
