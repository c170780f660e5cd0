#include "platform/ui/qthost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include "platform/ui/prompts.h"

namespace kyp::ui {

QtHost::QtHost() { qApp->installEventFilter(this); }

QtHost::~QtHost() {
  if (qApp) qApp->removeEventFilter(this);
  while (waitDepth_ > 0) EndWaitCursor();
}

void QtHost::Attach(QStatusBar* statusBar, QWidget* window) {
  statusBar_ = statusBar;
  window_ = window;
  if (statusBar_ && !progress_) {
    progress_ = new QProgressBar(statusBar_);
    progress_->setRange(0, 10000);
    progress_->setTextVisible(false);
    progress_->setMaximumWidth(200);
    percent_ = new QLabel(statusBar_);
    percent_->setMinimumWidth(percent_->fontMetrics().horizontalAdvance("100.00 %") + 8);
    statusBar_->addWidget(progress_);
    statusBar_->addWidget(percent_);
    progress_->hide();
    percent_->hide();
  }
}

bool QtHost::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape) escapeDown_ = true;
      break;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) escapeDown_ = false;
      break;
    }
    case QEvent::ApplicationDeactivate:
      escapeDown_ = false;  // a release elsewhere is never seen
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

bool QtHost::PumpMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return !quitRequested_;
}

int QtHost::MessageBox(const std::string& text, unsigned flags) {
  const int answer = Prompts().MessageBox(window_, text, flags);
  return answer;
}

void QtHost::SetStatusText(const std::string& text) {
  if (statusBar_) statusBar_->showMessage(Q(text));
}

void QtHost::ShowProgress(bool visible) {
  if (!progress_) return;
  progress_->setVisible(visible);
  percent_->setVisible(visible);
  if (!visible) {
    progress_->setValue(0);
    percent_->clear();
  }
}

void QtHost::SetProgress(int position, const std::string& text) {
  if (!progress_) return;
  progress_->setValue(position);
  percent_->setText(Q(text));
}

void QtHost::BeginWaitCursor() {
  if (waitDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtHost::EndWaitCursor() {
  if (waitDepth_ > 0 && --waitDepth_ == 0) QApplication::restoreOverrideCursor();
}

void QtHost::PostQuit(int code) {
  quitRequested_ = true;
  QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
}

void QtHost::WaitForEscapeRelease() {
  while (escapeDown_ && !quitRequested_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace kyp::ui
