#include "common/ui/shellapp.h"
#include "installer/app/app.h"
#include "installer/build/stubs/kyp_stubs.h"
#include "platform/resources.h"
#include "platform/signals.h"
#include "resources/kyp/resource.h"
#include "resources/registration.h"

int main(int argc, char** argv) {
  // Before anything that takes time: a signal from now on stops the program with its own status.
  kyp::TakeTerminationSignalsFirst();
  RegisterKypResources();
  RegisterKypStubs();
  kyp::ResourceRegistry::Instance().SetCurrentProgram(kyp::Program::Kyp);
  kyp::CKSBCommandLineInfo cmd;
  return kyp::ui::RunProgram(argc, argv, cmd, IDS_USAGE, "Kestrany Pro",
                             [] { return std::make_unique<kyp::CKSBApp>(); });
}
