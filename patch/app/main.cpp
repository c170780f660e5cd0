#include "common/ui/shellapp.h"
#include "patch/app/app.h"
#include "patch/stubs/fennick_stubs.h"
#include "platform/resources.h"
#include "platform/signals.h"
#include "resources/fennick/resource.h"
#include "resources/registration.h"

int main(int argc, char** argv) {
  // Before anything that takes time: a signal from now on stops the program with its own status.
  kyp::TakeTerminationSignalsFirst();
  RegisterFennickResources();
  RegisterFennickStubs();
  kyp::ResourceRegistry::Instance().SetCurrentProgram(kyp::Program::Fennick);
  kyp::fennick::CFennickCommandLineInfo cmd;
  return kyp::ui::RunProgram(argc, argv, cmd, IDS_USAGE, "Fennick",
                             [] { return std::make_unique<kyp::fennick::CFennickApp>(); });
}
