#include <QApplication>
#include <QTimer>

#include "installer/app/app.h"
#include "installer/app/cmdline.h"
#include "installer/app/mainframe.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "platform/ui/qtsetup.h"
#include "platform/ui/startup.h"
#include "resources/kyp/resource.h"
#include "resources/registration.h"
#include "installer/build/stubs/kyp_stubs.h"

int main(int argc, char** argv) {
  RegisterKypResources();
  RegisterKypStubs();
  kyp::ResourceRegistry::Instance().SetCurrentProgram(kyp::Program::Kyp);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  // Help, or no display: decided before a window could exist.
  kyp::CKSBCommandLineInfo cmd;
  cmd.Parse(args);
  const int startup = kyp::ui::CheckStartup(args, cmd.IsUnattendedBuild(), kyp::ResString(IDS_USAGE));
  if (startup >= 0) return startup;
  // SIGINT and SIGTERM stop a build through its cancel path: nothing unfinished stays. A window
  // then ends as the signal would have ended it. Standard error of an unattended run carries only
  // our own messages, not Qt's notices.
  kyp::CatchTerminationSignals();
  if (cmd.IsUnattendedBuild()) kyp::ui::QuietQtMessages();

  QApplication app(argc, argv);
  QApplication::setApplicationName("Kestrany Pro");
  kyp::ui::LoadQtTranslations();
  if (!cmd.IsUnattendedBuild()) kyp::ui::EndOnTerminationSignals(&app);

  int rc = 0;
  {
    kyp::CKSBApp kypApp;
    if (!kypApp.InitInstance(args)) return kypApp.ExitInstance(kypApp.exitCode ? kypApp.exitCode : 1);
    if (kypApp.batchBuildPending()) {
      QTimer::singleShot(0, &app, [&] { kypApp.StartCommandLineBuild(); });
      app.exec();
      rc = kypApp.exitCode;
    } else {
      rc = app.exec();
    }
    rc = kypApp.ExitInstance(rc);
  }
  return rc;
}
