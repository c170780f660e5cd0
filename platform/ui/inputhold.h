// The input of the windows open while a long operation runs, held (an application event filter):
// keys, clicks, the wheel, context menus, drops and input methods to those windows are dropped;
// Esc goes through to the main window (the Esc filter, installed after this one, sees it first),
// painting and resizing go through, and a window manager's close becomes a request to stop. A
// window that opens meanwhile (the stop question, a message) is not held, nor a control that stops
// the operation. Input that reached the program before the end is dropped when the hold ends, so
// none of it runs afterwards. One hold serves the application, whichever host the operation pumps
// through.
#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;

namespace kyp::ui {

class InputHold : public QObject {
  Q_OBJECT
 public:
  ~InputHold() override;
  // The application's hold (made with the first host, before its Esc filter).
  static InputHold& Instance();

  // A hold begins: the top-level windows open now are held until the matching End. Holds nest.
  void Begin();
  // The hold that began last ends; the input waiting for its windows is dropped first.
  void End();
  bool Active() const { return !held_.empty(); }
  int Depth() const { return static_cast<int>(held_.size()); }

  // Whether events for `w` are held now.
  bool Holds(const QWidget* w) const;
  // A control that stops the operation (a build's Cancel button) takes input while it is held.
  void LetThrough(QWidget* control, bool on);

  // While held, the user asked to stop (closed a window held): taken once, as an Esc press is.
  void RequestStop();
  bool TakeStopRequest();
  // Whether the input waiting at the end is taken from the window system first and dropped (off
  // for a run nobody watches: nothing waits, and its pumps must not dispatch before the loop).
  void SetDropWaitingAtEnd(bool on) { dropWaiting_ = on; }
  // The operation dispatched events while held: only then is waiting input taken at the end (an
  // operation that never pumped leaves the event loop's events to the event loop).
  void NoteDispatch() { dispatched_ = dispatched_ || Active(); }

 signals:
  // The outermost hold begins (true) or has ended (false): the window locks its commands.
  void busyChanged(bool busy);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  InputHold();

  // The windows of each hold, the outermost first.
  std::vector<std::vector<QPointer<QWidget>>> held_;
  std::vector<QPointer<QWidget>> through_;
  bool dropWaiting_ = true;
  bool stopRequested_ = false;
  bool dispatched_ = false;
};

}  // namespace kyp::ui
