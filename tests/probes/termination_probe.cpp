// Helper program of the termination test: a window's answer to a termination signal, set up as
// both programs set it up, around a build that holds the request with a question open.
//   termination_probe MARKER   writes MARKER once the build has let go of the request
#include <signal.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/signals.h"
#include "platform/tempfiles.h"
#include "platform/ui/qtsetup.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  QApplication app(argc, argv);
  kyp::CatchTerminationSignals();
  kyp::ui::EndOnTerminationSignals(&app);
  std::string temp;
  if (!kyp::MakeTempFileName("probe", temp)) return 10;
  {
    kyp::TerminationHold build;
    ::raise(SIGTERM);  // only noted
    // The build's question is closed for it; one left open would be accepted after 5 s.
    QDialog question;
    QTimer::singleShot(5000, &question, &QDialog::accept);
    if (question.exec() != QDialog::Rejected) return 11;
    // While the build holds the request the program goes on.
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < 300) app.processEvents(QEventLoop::AllEvents, 50);
    FILE* marker = std::fopen(argv[1], "w");
    if (!marker) return 12;
    std::fclose(marker);
  }
  QTimer::singleShot(5000, &app, [] { std::_Exit(13); });
  app.exec();
  return 14;
}
