#include "platform/ui/escapekey.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <memory>
#include <utility>

#include "platform/ui/inputhold.h"

namespace kyp::ui {

EscapeKey::EscapeKey(QObject* parent) : QObject(parent) {
  clock_ = [since = std::make_shared<QElapsedTimer>()] {
    if (!since->isValid()) since->start();
    return since->elapsed();
  };
  qApp->installEventFilter(this);
  silence_.setSingleShot(true);
  silence_.setInterval(kDefaultSilenceLimit);
  connect(&silence_, &QTimer::timeout, this, [this] { Release(); });
  repeatWait_.setSingleShot(true);
  repeatWait_.setInterval(kDefaultRepeatWait);
  connect(&repeatWait_, &QTimer::timeout, this, [this] { RepeatWaitTimedOut(); });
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
  repeatWait_.stop();
}

void EscapeKey::HoldBackRelease(const QKeyEvent& release) {
  releaseTime_ = release.timestamp();
  waitBegan_ = clock_();
  repeatWait_.start();
}

bool EscapeKey::ContinuesHold(const QKeyEvent& press) const {
  if (!repeatWait_.isActive()) return false;
  // A repeat's press carries its release's timestamp; without timestamps the wait alone decides.
  if (press.timestamp() == 0 || releaseTime_ == 0) return true;
  return press.timestamp() >= releaseTime_ && press.timestamp() - releaseTime_ <= quint64(repeatWait_.interval());
}

void EscapeKey::RepeatWaitTimedOut() {
  // A timer that ends long after its time ran while nothing dispatched events (the operation
  // worked between two pumps): the repeat's press may be queued behind it, so the release waits
  // once more, from now.
  if (clock_() - waitBegan_ > 2 * qint64(repeatWait_.interval()) + kLateMargin) {
    waitBegan_ = clock_();
    repeatWait_.start();
    return;
  }
  Release();
}

int EscapeKey::SetRepeatWait(int ms) {
  const int previous = repeatWait_.interval();
  repeatWait_.setInterval(ms);
  if (repeatWait_.isActive()) {
    waitBegan_ = clock_();
    repeatWait_.start();
  }
  return previous;
}

void EscapeKey::EndRepeatWait() {
  if (repeatWait_.isActive()) RepeatWaitTimedOut();
}

EscapeKey::Clock EscapeKey::SetClock(Clock clock) { return std::exchange(clock_, std::move(clock)); }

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
      const bool repeat = key->isAutoRepeat() || ContinuesHold(*key);
      // A press after the wait (by its timestamp) follows a real release.
      if (!repeat) Release();
      repeatWait_.stop();
      held_ = true;
      if (silence_.isActive()) silence_.start();
      // Only a new press that a long operation's pump dispatched asks it to stop, however short;
      // one in a dialog or a menu is theirs, but for a dialog the operation holds (a wizard whose
      // Finish runs it).
      if (!repeat && dispatchDepth_ > 0 && !QApplication::activePopupWidget()) {
        const QWidget* modal = QApplication::activeModalWidget();
        if (!modal || InputHold::Instance().Holds(modal)) requested_ = true;
      }
      break;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Escape) break;
      if (silence_.isActive()) silence_.start();
      // A repeat comes as a release and a press: marked, the key is still down; unmarked, only
      // what follows tells.
      if (!key->isAutoRepeat() && held_ && !repeatWait_.isActive()) HoldBackRelease(*key);
      break;
    }
    case QEvent::ApplicationDeactivate:
      Release();  // a release elsewhere is never seen
      break;
    default: break;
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
