#include "platform/ui/qthost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "platform/ui/prompts.h"

namespace kyp::ui {

QtHost::QtHost() {
  qApp->installEventFilter(this);
  applyTimer_ = new QTimer(this);
  applyTimer_->setSingleShot(true);
  applyTimer_->setInterval(0);
  connect(applyTimer_, &QTimer::timeout, this, [this] { ApplyPending(); });
  // Key releases reach only the window that has the keyboard: when none of ours has it, the
  // release of an Esc pressed in a window that is gone now would never be seen.
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
    if (!w) ReleaseEscape();
  });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) ReleaseEscape();
  });
}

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
    // A menu's prompt or a finished operation clears the message: the idle text comes back.
    connect(statusBar_, &QStatusBar::messageChanged, this, [this](const QString& message) {
      if (message.isEmpty() && !progressShown_ && !idleText_.isEmpty() && statusBar_) statusBar_->showMessage(idleText_);
    });
  }
  if (statusBar_ && statusBar_->currentMessage().isEmpty() && !idleText_.isEmpty()) statusBar_->showMessage(idleText_);
}

void QtHost::SetIdleText(const std::string& text) {
  idleText_ = Q(text);
  if (statusBar_ && statusBar_->currentMessage().isEmpty()) statusBar_->showMessage(idleText_);
}

bool QtHost::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // The Esc that closes an open menu is the menu's.
      if (key->key() == Qt::Key_Escape && !QApplication::activePopupWidget()) {
        escapeDown_ = true;
        // A press that a long operation's pump dispatched is for that operation, however short;
        // one in a dialog of its own is the dialog's.
        if (pumpDepth_ > 0 && !QApplication::activeModalWidget()) escapePressed_ = true;
      }
      break;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) escapeDown_ = false;
      break;
    }
    case QEvent::ApplicationDeactivate:
      ReleaseEscape();  // a release elsewhere is never seen
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

int QtHost::SetPumpInterval(int ms) {
  sincePump_.invalidate();
  ApplyPending();
  return std::exchange(pumpInterval_, ms);
}

PacedPumps::PacedPumps(int ms) : host_(dynamic_cast<QtHost*>(&Host())) {
  if (host_) previous_ = host_->SetPumpInterval(std::max(ms, host_->PumpInterval()));
}

PacedPumps::~PacedPumps() {
  if (host_) host_->SetPumpInterval(previous_);
}

void QtHost::HoldPumpsUntilEventLoop() {
  pumpsHeld_ = true;
  QTimer::singleShot(0, this, [this] { pumpsHeld_ = false; });
}

bool QtHost::PumpMessages() {
  if (pumpsHeld_) return !quitRequested_;
  if (pumpInterval_ > 0 && sincePump_.isValid() && sincePump_.elapsed() < pumpInterval_) return !quitRequested_;
  if (pumpInterval_ > 0) {
    sincePump_.start();
    ApplyPending();
  }
  // A tap left over from an earlier pump that nobody asked about is not this one's.
  escapePressed_ = false;
  ++pumpDepth_;
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  --pumpDepth_;
  return !quitRequested_;
}

bool QtHost::IsEscapeDown() {
  const bool pressed = escapeDown_ || escapePressed_;
  escapePressed_ = false;
  return pressed;
}

void QtHost::ApplyPending() {
  applyTimer_->stop();
  if (statusPending_) {
    statusPending_ = false;
    ShowStatusText(Q(pendingStatus_));
  }
  if (progressPending_) {
    progressPending_ = false;
    ShowProgressValue(pendingPosition_, Q(pendingPercent_));
  }
}

int QtHost::MessageBox(const std::string& text, unsigned flags) {
  // A question that Esc led to (a build's "stop?") waits for the key to be let go: its
  // auto-repeat would answer it, and the key would be left down behind it.
  if ((flags & mb::BUTTONS_MASK) != mb::OK) WaitForEscapeRelease();
  const int answer = Prompts().MessageBox(window_, text, flags);
  return answer;
}

void QtHost::SetStatusText(const std::string& text) {
  if (!statusBar_) return;
  if (pumpInterval_ > 0) {
    pendingStatus_ = text;
    statusPending_ = true;
    if (!applyTimer_->isActive()) applyTimer_->start();
    return;
  }
  ShowStatusText(Q(text));
}

void QtHost::ShowStatusText(const QString& text) {
  if (statusBar_) statusBar_->showMessage(text);
}

void QtHost::ShowProgress(bool visible) {
  if (!progress_) return;
  ApplyPending();
  progressShown_ = visible;
  // A message in pane 0 hides the bar: the idle text gives way to it (a menu's prompt may still
  // cover it for a moment).
  if (visible && statusBar_) statusBar_->clearMessage();
  progress_->setVisible(visible);
  percent_->setVisible(visible);
  if (!visible) {
    progress_->setValue(0);
    percent_->clear();
    if (statusBar_ && statusBar_->currentMessage().isEmpty() && !idleText_.isEmpty()) statusBar_->showMessage(idleText_);
  }
}

void QtHost::SetProgress(int position, const std::string& text) {
  if (!progress_) return;
  if (pumpInterval_ > 0) {
    pendingPosition_ = position;
    pendingPercent_ = text;
    progressPending_ = true;
    if (!applyTimer_->isActive()) applyTimer_->start();
    return;
  }
  ShowProgressValue(position, Q(text));
}

void QtHost::ShowProgressValue(int position, const QString& text) {
  if (!progress_) return;
  progress_->setValue(position);
  percent_->setText(text);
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
  if (!QGuiApplication::focusWindow() || QGuiApplication::applicationState() != Qt::ApplicationActive)
    ReleaseEscape();
  // Each pass sleeps until events arrive; the release, a loss of the keyboard or a quit request
  // is an event, so the loop never runs without one.
  while (escapeDown_ && !quitRequested_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace kyp::ui
