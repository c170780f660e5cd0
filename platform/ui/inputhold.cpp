#include "platform/ui/inputhold.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <utility>

namespace kyp::ui {

namespace {

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::WhatsThis: return true;
    default: return false;
  }
}

bool IsEscape(const QEvent* event) {
  return (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
         static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

}  // namespace

InputHold::InputHold() : QObject(qApp) {
  // Installed before the hosts' Esc filters, this one runs after them: Esc is seen there first.
  qApp->installEventFilter(this);
}

InputHold::~InputHold() {
  if (qApp) qApp->removeEventFilter(this);
}

InputHold& InputHold::Instance() {
  // Owned by the application object: a test program's next application gets a hold of its own.
  static QPointer<InputHold> hold;
  if (!hold) hold = new InputHold();
  return *hold;
}

void InputHold::RequestStop() {
  if (Active()) stopRequested_ = true;
}

bool InputHold::TakeStopRequest() { return std::exchange(stopRequested_, false); }

void InputHold::Begin() {
  if (held_.empty()) stopRequested_ = false;
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)) windows.emplace_back(w);
  held_.push_back(std::move(windows));
  if (held_.size() == 1) emit busyChanged(true);
}

void InputHold::End() {
  if (held_.empty()) return;
  // What the window system has by now was given while the operation ran: it is taken while still
  // held, so none of it runs against what the operation leaves behind.
  if (dropWaiting_ && dispatched_ && qApp) QGuiApplication::sync();
  held_.pop_back();
  if (held_.empty()) {
    stopRequested_ = false;
    dispatched_ = false;
    emit busyChanged(false);
  }
}

void InputHold::LetThrough(QWidget* control, bool on) {
  std::erase_if(through_, [control](const QPointer<QWidget>& c) { return !c || c == control; });
  if (on && control) through_.emplace_back(control);
}

bool InputHold::Holds(const QWidget* w) const {
  if (!w) return false;
  for (const QPointer<QWidget>& c : through_)
    if (c == w) return false;
  const QWidget* window = w->window();
  for (const auto& hold : held_)
    for (const QPointer<QWidget>& h : hold)
      if (h == window) return true;
  return false;
}

bool InputHold::eventFilter(QObject* watched, QEvent* event) {
  if (held_.empty() || !watched->isWidgetType()) return QObject::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type == QEvent::Close) {
    // Only the window system's close (close box, Alt+F4); the program's own closes are its own.
    if (!event->spontaneous() || !Holds(static_cast<QWidget*>(watched))) return false;
    event->ignore();
    RequestStop();
    return true;
  }
  if (!IsInput(type) || !Holds(static_cast<QWidget*>(watched))) return QObject::eventFilter(watched, event);
  // Esc stops the operation: the main window's controls may take it (a build's page does); a
  // dialog's would close the dialog under the operation.
  if (IsEscape(event) && !qobject_cast<QDialog*>(static_cast<QWidget*>(watched)->window())) return false;
  // No shortcut fires: the key is the widget's, and the widget never gets it.
  if (type == QEvent::ShortcutOverride) event->accept();
  else event->ignore();
  return true;
}

}  // namespace kyp::ui
