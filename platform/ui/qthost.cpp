/*
 * Implements the host seam on Qt. PumpMessages dispatches only when the pacer allows it, and
 * brackets the dispatch with the EscapeKey and the InputHold so that an Esc or a stop request made
 * meanwhile is later taken by IsEscapeDown. Status text and progress values go through the pacer's
 * two slots, and none reaches the status bar before Attach.
 */
#include "platform/ui/qthost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include "platform/ui/prompts.h"
#include "platform/ui/unattended.h"

namespace kyp::ui {

QtHost::QtHost() = default;

// Ends every outstanding wait; only the last EndWaitCursor restores the override cursor, so it is
// popped once.
QtHost::~QtHost() {
  while (waitDepth_ > 0) EndWaitCursor();
}

void QtHost::Attach(QStatusBar* statusBar, QWidget* window) {
  statusBar_ = statusBar;
  window_ = window;
  // Checking progress_ keeps a second Attach from adding the widgets and the connection again.
  if (statusBar_ && !progress_) {
    progress_ = new QProgressBar(statusBar_);
    // A position of 5000 fills half of this 0 to 10000 range.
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
      if (message.isEmpty() && !progressShown_ && !idleText_.isEmpty() && statusBar_)
        statusBar_->showMessage(idleText_);
    });
  }
  // Shows the idle text now when nothing else is shown, covering a SetIdleText made before Attach.
  if (statusBar_ && statusBar_->currentMessage().isEmpty() && !idleText_.isEmpty()) statusBar_->showMessage(idleText_);
}

void QtHost::SetIdleText(const std::string& text) {
  idleText_ = Q(text);
  if (statusBar_ && statusBar_->currentMessage().isEmpty()) statusBar_->showMessage(idleText_);
}

bool QtHost::PumpMessages() {
  if (!pacer_.Due()) return !quitRequested_;
  escape_.BeginDispatch();
  hold_.NoteDispatch();
  // Spending at most 50 ms on events per pump keeps the operation moving.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  escape_.EndDispatch();
  return !quitRequested_;
}

bool QtHost::IsEscapeDown() {
  // The Esc request is taken into a variable first, so both requests are consumed on each call
  // rather than one being reported again later.
  const bool escape = escape_.TakeRequest();
  return hold_.TakeStopRequest() || escape;
}

void QtHost::BeginBusy() {
  // Nobody gives a run without a person input, and its pumps may wait for the event loop.
  if (!hold_.Active()) hold_.SetDropWaitingAtEnd(!IsUnattended());
  hold_.Begin();
}

void QtHost::EndBusy() { hold_.End(); }

void QtHost::AwaitEscapeRelease() {
  escape_.AwaitRelease([this] { return quitRequested_; });
}

int QtHost::MessageBox(const std::string& text, unsigned flags) { return Prompts().MessageBox(window_, text, flags); }

void QtHost::SetStatusText(const std::string& text) {
  if (!statusBar_) return;
  pacer_.Show(kStatusSlot, [this, t = Q(text)] { ShowStatusText(t); });
}

void QtHost::ShowStatusText(const QString& text) {
  if (statusBar_) statusBar_->showMessage(text);
}

void QtHost::ShowProgress(bool visible) {
  if (!progress_) return;
  // Flushing first keeps a waiting status or progress value from landing after the bar's
  // visibility changes.
  pacer_.Flush();
  progressShown_ = visible;
  // A message in pane 0 hides the bar: the idle text gives way to it (a menu's prompt may still
  // cover it for a moment).
  if (visible && statusBar_) statusBar_->clearMessage();
  progress_->setVisible(visible);
  percent_->setVisible(visible);
  if (!visible) {
    progress_->setValue(0);
    percent_->clear();
    if (statusBar_ && statusBar_->currentMessage().isEmpty() && !idleText_.isEmpty())
      statusBar_->showMessage(idleText_);
  }
}

void QtHost::SetProgress(int position, const std::string& text) {
  if (!progress_) return;
  pacer_.Show(kProgressSlot, [this, position, t = Q(text)] { ShowProgressValue(position, t); });
}

void QtHost::ShowProgressValue(int position, const QString& text) {
  if (!progress_) return;
  progress_->setValue(position);
  percent_->setText(text);
}

void QtHost::BeginWaitCursor() {
  // Only the first of nested calls sets the override cursor; waitDepth_ counts the rest.
  if (waitDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtHost::EndWaitCursor() {
  if (waitDepth_ > 0 && --waitDepth_ == 0) QApplication::restoreOverrideCursor();
}

void QtHost::PostQuit(int code) {
  quitRequested_ = true;
  // quitRequested_ makes running pumps report the quit at once; the exit itself waits for the
  // event loop.
  QTimer::singleShot(0, qApp, [code] { QCoreApplication::exit(code); });
}

}  // namespace kyp::ui
