#include <QApplication>
#include <QLabel>
#include <QScreen>

#include "installer/app/mainframe.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/ui/qthost.h"
#include "resources/registration.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  RegisterKypResources();
  kyp::ResourceRegistry::Instance().SetCurrentProgram(kyp::Program::Kyp);
  QApplication::setApplicationName("Kestrany Pro");
  kyp::ui::QtHost host;
  kyp::SetHost(&host);
  kyp::CMainFrame frame(&kyp::AppProfile(), &host);
  frame.RestorePlacement(QApplication::primaryScreen()->size());
  frame.show();
  const int rc = app.exec();
  kyp::SetHost(nullptr);
  return rc;
}
