// The host seam on Qt: event pumping, Esc (tracked by an event filter on the press and release of
// our windows; a release is assumed when the application loses the keyboard), message boxes
// through the prompts service, the status text and the progress bar with its percentage text in
// status-bar pane 0, the wait cursor, and explicit quit requests.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <string>

#include "platform/host.h"

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;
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
  // Esc is held down, or was pressed while a pump dispatched events since the last ask (a tap
  // that is over before the next pump counts once).
  bool IsEscapeDown() override;
  int MessageBox(const std::string& text, unsigned flags) override;
  void SetStatusText(const std::string& text) override;
  void ShowProgress(bool visible) override;
  void SetProgress(int position, const std::string& text) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void PostQuit(int code) override;

  // The window or the session asked the program to quit while a long operation runs.
  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  void ClearQuitRequest() { quitRequested_ = false; }
  // Until the Esc key is released (a dialog closed with Esc must not cancel what follows). Sleeps
  // in the event loop; returns at once when no window of ours has the keyboard, since a release
  // could not reach us then.
  void WaitForEscapeRelease();
  // Events are dispatched at most once in this many milliseconds (0: at every pump); pumps in
  // between only report the quit request and the Esc state as last seen. Returns the previous.
  // While paced, the status text and the progress reach their widgets only when events are
  // dispatched (the latest of each), so a long run of files repaints nothing in between.
  int SetPumpInterval(int ms);
  int PumpInterval() const { return pumpInterval_; }
  // Pumps dispatch nothing until an event loop runs (a run that nobody watches: what they would
  // dispatch waits for the event loop instead of slowing the opening of a project).
  void HoldPumpsUntilEventLoop();

  QProgressBar* progressBar() const { return progress_; }
  QLabel* progressLabel() const { return percent_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ReleaseEscape() { escapeDown_ = false; }
  // Shows the status text and progress held back while paced.
  void ApplyPending();
  void ShowStatusText(const QString& text);
  void ShowProgressValue(int position, const QString& text);

  QPointer<QStatusBar> statusBar_;
  QPointer<QWidget> window_;
  QString idleText_;
  QProgressBar* progress_ = nullptr;
  QLabel* percent_ = nullptr;
  bool escapeDown_ = false;
  bool escapePressed_ = false;
  int pumpDepth_ = 0;
  // A build's progress is in pane 0: the idle text does not come back over it.
  bool progressShown_ = false;
  bool quitRequested_ = false;
  int waitDepth_ = 0;
  int pumpInterval_ = 0;
  QElapsedTimer sincePump_;
  bool pumpsHeld_ = false;
  // Held back while paced (latest only); the timer shows them once the event loop runs.
  bool statusPending_ = false;
  bool progressPending_ = false;
  std::string pendingStatus_;
  int pendingPosition_ = 0;
  std::string pendingPercent_;
  QTimer* applyTimer_ = nullptr;
};

// A window a person watches is drawn again about 50 times a second during a long operation.
constexpr int kWatchedPumpInterval = 20;

// While it lives, the host's pumps dispatch events at most every `ms` milliseconds (or at the
// host's own, longer interval): a long operation in the window does not draw its status again
// for every file. Nothing without a QtHost.
class PacedPumps {
 public:
  explicit PacedPumps(int ms = kWatchedPumpInterval);
  ~PacedPumps();
  PacedPumps(const PacedPumps&) = delete;
  PacedPumps& operator=(const PacedPumps&) = delete;

 private:
  QPointer<QtHost> host_;
  int previous_ = 0;
};

}  // namespace kyp::ui
