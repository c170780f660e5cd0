#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "patch/app/app.h"
#include "patch/app/mainframe.h"
#include "patch/stubs/fennick_stubs.h"
#include "platform/resources.h"
#include "resources/registration.h"

int main(int argc, char** argv) {
  // Without a display the window is drawn offscreen (a "/B" run needs none).
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  RegisterFennickResources();
  RegisterFennickStubs();
  kyp::ResourceRegistry::Instance().SetCurrentProgram(kyp::Program::Fennick);
  QApplication::setApplicationName("Fennick");
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  int rc = 0;
  {
    kyp::fennick::CFennickApp fennick;
    if (!fennick.InitInstance(args)) return fennick.ExitInstance(fennick.exitCode ? fennick.exitCode : 1);
    fennick.Frame()->RestorePlacement(kyp::fennick::CMainFrame::ScreenRects());
    if (fennick.BatchBuildPending()) {
      QTimer::singleShot(0, &app, [&] {
        fennick.RunCommandLineBuild();
        QApplication::quit();
      });
      app.exec();
      rc = fennick.exitCode;
    } else {
      fennick.Frame()->show();
      rc = app.exec();
    }
    rc = fennick.ExitInstance(rc);
  }
  return rc;
}
