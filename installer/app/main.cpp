#include "common/ui/shellapp.h"
#include "installer/app/app.h"
#include "installer/build/stubs/kyp_stubs.h"
#include "platform/resources.h"
#include "resources/kyp/resource.h"
#include "resources/registration.h"

int main(int argc, char** argv) {
  RegisterKypResources();
  RegisterKypStubs();
  kyp::ResourceRegistry::Instance().SetCurrentProgram(kyp::Program::Kyp);
  kyp::CKSBCommandLineInfo cmd;
  return kyp::ui::RunProgram(argc, argv, cmd, IDS_USAGE, "Kestrany Pro",
                             [] { return std::make_unique<kyp::CKSBApp>(); });
}
