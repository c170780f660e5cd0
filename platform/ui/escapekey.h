// Esc as a request to stop a long operation, from the key events of our windows (an application
// event filter). A press that a long operation's pump dispatches, outside a dialog and a menu, is
// a request; the press that closes a dialog, a picker or a menu is theirs, and the key's
// auto-repeat is never a new press. Whether the key is still down matters only to the question
// that a request leads to: it waits until the key is let go, since the auto-repeat would answer
// it, but not for a release that never comes (the window that had the key went away).
//
// A held key repeats as a release and a press with the same timestamp, and the platform does not
// mark every such pair as a repeat: a release is held back until no press of the key follows it
// within the repeat wait (by the events' timestamps when both carry one); only then was the key
// let go. A press that follows within it continues the hold and asks nothing.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class QKeyEvent;

namespace kyp::ui {

class EscapeKey : public QObject {
  Q_OBJECT
 public:
  explicit EscapeKey(QObject* parent = nullptr);
  ~EscapeKey() override;

  // While a long operation's pump dispatches events (nested calls count once).
  void BeginDispatch();
  void EndDispatch();

  // A press during a dispatch that nobody took yet; taking it clears it.
  bool TakeRequest();
  // The key's last press was seen and its release not yet (a release held back counts as none).
  bool IsHeld() const { return held_; }

  // Dispatches events until the key is let go, the application loses the keyboard, `stop` says
  // so, or no event of the key arrived for the silence limit (a held key repeats well within it:
  // a quiet one was let go where we could not see it).
  void AwaitRelease(const std::function<bool()>& stop);
  // The silence limit in milliseconds; returns the previous one.
  int SetSilenceLimit(int ms);
  // How long a release waits for a repeat's press, in milliseconds, both on the clock and between
  // the two events' timestamps; returns the previous one. A release waiting now waits anew.
  int SetRepeatWait(int ms);
  // The repeat wait's timer ends now (tests call it in its place, the clock set as they need).
  void EndRepeatWait();
  // The monotonic clock in milliseconds that tells whether the timer ended late; returns the
  // previous one.
  using Clock = std::function<qint64()>;
  Clock SetClock(Clock clock);

  static constexpr int kDefaultSilenceLimit = 1000;
  // The platform's repeat comes every 40 ms or so; the pair's press may reach us later than its
  // release on a busy machine.
  static constexpr int kDefaultRepeatWait = 200;
  // A repeat wait whose timer ends more than twice its time and this late ran while no events
  // were dispatched.
  static constexpr int kLateMargin = 50;

 signals:
  // AwaitRelease begins to wait for the key.
  void releaseAwaited();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Release();
  void HoldBackRelease(const QKeyEvent& release);
  bool ContinuesHold(const QKeyEvent& press) const;
  void RepeatWaitTimedOut();

  bool held_ = false;
  bool requested_ = false;
  int dispatchDepth_ = 0;
  QTimer silence_;
  // The release held back: its timestamp (0: none given) and when its wait began on the clock.
  QTimer repeatWait_;
  quint64 releaseTime_ = 0;
  qint64 waitBegan_ = 0;
  Clock clock_;
};

}  // namespace kyp::ui
