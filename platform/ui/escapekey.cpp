#include "platform/ui/escapekey.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <utility>

namespace kyp::ui {

EscapeKey::EscapeKey(QObject* parent) : QObject(parent) {
  qApp->installEventFilter(this);
  silence_.setSingleShot(true);
  silence_.setInterval(kDefaultSilenceLimit);
  connect(&silence_, &QTimer::timeout, this, [this] { Release(); });
  // Key releases reach only the window that has the keyboard: when none of ours has it, the
  // release of an Esc pressed in a window that is gone now would never be seen.
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
    if (!w) Release();
  });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) Release();
  });
}

EscapeKey::~EscapeKey() {
  if (qApp) qApp->removeEventFilter(this);
}

void EscapeKey::BeginDispatch() {
  // A press left from an earlier pump that nobody asked about is not this one's.
  if (dispatchDepth_++ == 0) requested_ = false;
}

void EscapeKey::EndDispatch() {
  if (dispatchDepth_ > 0) --dispatchDepth_;
}

bool EscapeKey::TakeRequest() { return std::exchange(requested_, false); }

void EscapeKey::Release() {
  held_ = false;
  silence_.stop();
}

int EscapeKey::SetSilenceLimit(int ms) {
  const int previous = silence_.interval();
  silence_.setInterval(ms);
  return previous;
}

bool EscapeKey::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Escape) break;
      held_ = true;
      if (silence_.isActive()) silence_.start();
      // Only a new press that a long operation's pump dispatched asks it to stop, however short;
      // one in a dialog or a menu is theirs.
      if (!key->isAutoRepeat() && dispatchDepth_ > 0 && !QApplication::activeModalWidget() &&
          !QApplication::activePopupWidget())
        requested_ = true;
      break;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Escape) break;
      // A repeat comes as a release and a press: the key is still down.
      if (key->isAutoRepeat()) {
        if (silence_.isActive()) silence_.start();
      } else {
        Release();
      }
      break;
    }
    case QEvent::ApplicationDeactivate:
      Release();  // a release elsewhere is never seen
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void EscapeKey::AwaitRelease(const std::function<bool()>& stop) {
  if (!QGuiApplication::focusWindow() || QGuiApplication::applicationState() != Qt::ApplicationActive) Release();
  if (!held_) return;
  silence_.start();
  emit releaseAwaited();
  // Each pass sleeps until events arrive; the release, the key's repeat, a loss of the keyboard,
  // the silence limit and a quit request are events, so the loop never runs without one.
  while (held_ && !stop()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  silence_.stop();
}

}  // namespace kyp::ui
