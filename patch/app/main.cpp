#include <QApplication>
#include <QTimer>

#include "patch/app/app.h"
#include "patch/app/cmdline.h"
#include "patch/app/mainframe.h"
#include "patch/stubs/fennick_stubs.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "platform/ui/qtsetup.h"
#include "platform/ui/startup.h"
#include "resources/fennick/resource.h"
#include "resources/registration.h"

int main(int argc, char** argv) {
  RegisterFennickResources();
  RegisterFennickStubs();
  kyp::ResourceRegistry::Instance().SetCurrentProgram(kyp::Program::Fennick);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  // Help, or no display: decided before a window could exist.
  kyp::fennick::CFennickCommandLineInfo cmd;
  cmd.Parse(args);
  const int startup = kyp::ui::CheckStartup(args, cmd.IsUnattendedBuild(), kyp::ResString(IDS_USAGE));
  if (startup >= 0) return startup;
  // SIGINT and SIGTERM stop a build through its cancel path: nothing unfinished stays. A window
  // then ends as the signal would have ended it. Standard error of an unattended run carries only
  // our own messages, not Qt's notices.
  kyp::CatchTerminationSignals();
  if (cmd.IsUnattendedBuild()) kyp::ui::QuietQtMessages();

  QApplication app(argc, argv);
  QApplication::setApplicationName("Fennick");
  kyp::ui::LoadQtTranslations();
  if (!cmd.IsUnattendedBuild()) kyp::ui::EndOnTerminationSignals(&app);

  int rc = 0;
  {
    kyp::fennick::CFennickApp fennick;
    if (!fennick.InitInstance(args)) return fennick.ExitInstance(fennick.exitCode ? fennick.exitCode : 1);
    if (fennick.BatchBuildPending()) {
      QTimer::singleShot(0, &app, [&] {
        fennick.RunCommandLineBuild();
        QApplication::quit();
      });
      app.exec();
      rc = fennick.exitCode;
    } else {
      if (fennick.NewWizardPending())
        QTimer::singleShot(0, fennick.Frame(), [&] { fennick.Frame()->Commands().Execute(ID_FILE_NEW); });
      rc = app.exec();
    }
    rc = fennick.ExitInstance(rc);
  }
  return rc;
}
