/*
 * Loads Qt's Chinese catalogues and keeps only fatal Qt messages. It also polls every 100 ms for a
 * termination signal, then either ends the program or, while the request is held, closes the
 * active modal dialog so that the build reaches its next pump.
 */
#include "platform/ui/qtsetup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <cstdio>

#include "platform/signals.h"

namespace kyp::ui {

bool LoadQtTranslations() {
  if (!qApp) return false;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  bool found = false;
  // qtbase holds the widgets' texts; qt_ brings the other modules' catalogues where installed.
  for (const char* name : {"qtbase_zh_CN", "qt_zh_CN"}) {
    auto* tr = new QTranslator(qApp);
    if (tr->load(QString::fromLatin1(name), folder) && QApplication::installTranslator(tr)) {
      // Only qtbase counts as found; qt_zh_CN may be missing without failing.
      found = found || QByteArray(name) == "qtbase_zh_CN";
    } else {
      // A translator that did not load or install is deleted rather than left under qApp.
      delete tr;
    }
  }
  return found;
}

namespace {

void DropQtMessages(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  if (type != QtFatalMsg) return;
  std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
  std::fflush(stderr);
}

}  // namespace

void QuietQtMessages() { qInstallMessageHandler(DropQtMessages); }

void EndOnTerminationSignals(QObject* owner, std::function<void()> end) {
  auto* timer = new QTimer(owner);
  timer->setInterval(100);
  QObject::connect(timer, &QTimer::timeout, owner, [end = std::move(end)] {
    if (!TerminationRequested()) return;
    if (TerminationHeld()) {
      if (QWidget* question = QApplication::activeModalWidget()) question->close();
      return;
    }
    if (end) end();
    else EndByTerminationSignal();
  });
  timer->start();
}

}  // namespace kyp::ui
