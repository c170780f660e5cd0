#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "installer/app/app.h"
#include "installer/app/mainframe.h"
#include "platform/resources.h"
#include "resources/registration.h"
#include "installer/build/stubs/kyp_stubs.h"

int main(int argc, char** argv) {
  kyp::ChooseQtPlatform();
  QApplication app(argc, argv);
  RegisterKypResources();
  RegisterKypStubs();
  kyp::ResourceRegistry::Instance().SetCurrentProgram(kyp::Program::Kyp);
  QApplication::setApplicationName("Kestrany Pro");
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  int rc = 0;
  {
    kyp::CKSBApp kypApp;
    if (!kypApp.InitInstance(args)) return kypApp.ExitInstance(kypApp.exitCode ? kypApp.exitCode : 1);
    kypApp.Frame()->RestorePlacement(QApplication::primaryScreen()->size());
    kypApp.Frame()->show();
    if (kypApp.batchBuildPending()) {
      QTimer::singleShot(0, &app, [&] {
        kypApp.RunCommandLineBuild();
        QApplication::quit();
      });
      app.exec();
      rc = kypApp.exitCode;
    } else {
      rc = app.exec();
    }
    rc = kypApp.ExitInstance(rc);
  }
  return rc;
}
