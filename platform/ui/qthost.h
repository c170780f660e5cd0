// The host seam on Qt: event pumping (paced by a PumpPacer), Esc as a request to stop (an
// EscapeKey), message boxes through the prompts service, the status text and the progress bar
// with its percentage text in status-bar pane 0, the wait cursor, explicit quit requests, and
// the hold of the window's commands and input while a long operation runs (an InputHold).
#pragma once

#include <QObject>
#include <QPointer>
#include <string>

#include "platform/host.h"
#include "platform/ui/escapekey.h"
#include "platform/ui/inputhold.h"
#include "platform/ui/pumppacer.h"

class QLabel;
class QProgressBar;
class QStatusBar;
class QWidget;

namespace kyp::ui {

class QtHost : public QObject, public IHost {
  Q_OBJECT
 public:
  QtHost();
  ~QtHost() override;

  // The status bar that shows texts and progress, and the window message boxes belong to.
  void Attach(QStatusBar* statusBar, QWidget* window);
  // The text the status bar shows whenever no other message is shown ("ready").
  void SetIdleText(const std::string& text);

  bool PumpMessages() override;
  // An Esc pressed while a pump dispatched events, once (a tap that is over before the next pump
  // counts too).
  bool IsEscapeDown() override;
  void AwaitEscapeRelease() override;
  int MessageBox(const std::string& text, unsigned flags) override;
  void SetStatusText(const std::string& text) override;
  void ShowProgress(bool visible) override;
  void SetProgress(int position, const std::string& text) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void PostQuit(int code) override;
  // While paced, the status text and the progress reach their widgets only when events are
  // dispatched (the latest of each).
  int SetPumpInterval(int ms) override { return pacer_.SetInterval(ms); }
  int PumpInterval() const override { return pacer_.Interval(); }
  // A scope holds the input of the windows open then; the first tells the window to lock its
  // commands (InputHold::busyChanged). A request to stop made meanwhile (closing the window) is
  // reported by IsEscapeDown, once, as an Esc press is.
  void BeginBusy() override;
  void EndBusy() override;

  // The window or the session asked the program to quit while a long operation runs.
  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  void ClearQuitRequest() { quitRequested_ = false; }
  void HoldPumpsUntilEventLoop() { pacer_.HoldUntilEventLoop(); }

  EscapeKey& Escape() { return escape_; }
  QProgressBar* progressBar() const { return progress_; }
  QLabel* progressLabel() const { return percent_; }

 private:
  enum PacedSlot { kStatusSlot, kProgressSlot };
  void ShowStatusText(const QString& text);
  void ShowProgressValue(int position, const QString& text);

  // Made before the Esc filter: its event filter runs after that one's.
  InputHold& hold_ = InputHold::Instance();
  EscapeKey escape_;
  PumpPacer pacer_;
  QPointer<QStatusBar> statusBar_;
  QPointer<QWidget> window_;
  QString idleText_;
  QProgressBar* progress_ = nullptr;
  QLabel* percent_ = nullptr;
  // A build's progress is in pane 0: the idle text does not come back over it.
  bool progressShown_ = false;
  bool quitRequested_ = false;
  int waitDepth_ = 0;
};

}  // namespace kyp::ui
