// Esc as a request to stop a long operation, from the key events of our windows (an application
// event filter). A press that a long operation's pump dispatches, outside a dialog and a menu, is
// a request; the press that closes a dialog, a picker or a menu is theirs, and the key's
// auto-repeat is never a new press. Whether the key is still down matters only to the question
// that a request leads to: it waits until the key is let go, since the auto-repeat would answer
// it, but not for a release that never comes (the window that had the key went away).
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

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
  // The key's last press was seen and its release not yet.
  bool IsHeld() const { return held_; }

  // Dispatches events until the key is let go, the application loses the keyboard, `stop` says
  // so, or no event of the key arrived for the silence limit (a held key repeats well within it:
  // a quiet one was let go where we could not see it).
  void AwaitRelease(const std::function<bool()>& stop);
  // The silence limit in milliseconds; returns the previous one.
  int SetSilenceLimit(int ms);

  static constexpr int kDefaultSilenceLimit = 1000;

 signals:
  // AwaitRelease begins to wait for the key.
  void releaseAwaited();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Release();

  bool held_ = false;
  bool requested_ = false;
  int dispatchDepth_ = 0;
  QTimer silence_;
};

}  // namespace kyp::ui
