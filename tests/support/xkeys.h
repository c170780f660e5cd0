// Keys sent through the X server (XTEST, by xdotool) as a person types them, a held key included:
// the X server repeats a held key on its own clock, as a release and a press with one timestamp
// each time (after 660 ms, then every 40 ms, unless the display was set otherwise). For tests
// under the window manager (windowmanager.h); the keys go to the window that has the keyboard.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QTimer>
#include <functional>

#include "windowmanager.h"

namespace kyptest {

// A key tapped (or a chord, "ctrl+b") by its X name.
inline void XKeyTap(const QString& keys) { XTool("xdotool", {"key", keys}); }

// A key held down through the X server and let go once the program has seen `repeats` presses of
// its auto-repeat: the X server's own events time the hold (21 repeats hold a key 1.5 s at the
// default rate), however busy the machine. Counts the key's events as the program's windows get
// them; Down() may be called from a pump of a long operation.
class XHeldKey : public QObject {
 public:
  XHeldKey(Qt::Key key, QString xName, int repeats) : key_(key), xName_(std::move(xName)), repeats_(repeats) {}
  ~XHeldKey() override {
    qApp->removeEventFilter(this);
    if (down_ && !upSent_) XTool("xdotool", {"keyup", xName_});
  }

  void Down() {
    qApp->installEventFilter(this);
    down_ = true;
    XTool("xdotool", {"keydown", xName_});
  }
  // Runs once the key-up is sent (on the event loop, after the event that completed the count).
  std::function<void()> afterUp;

  // The program has had the release that followed the key-up.
  bool ReleaseSeenAfterUp() const { return releaseAfterUp_; }
  int Presses() const { return presses_; }
  // Presses after the first that the platform did not mark as auto-repeat.
  int UnmarkedRepeats() const { return unmarked_; }

 protected:
  bool eventFilter(QObject* receiver, QEvent* e) override {
    // A key event reaches the window first, then its widgets: count it once, at the window.
    if ((e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) || !receiver->isWindowType()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != key_) return false;
    if (e->type() == QEvent::KeyRelease) {
      if (upSent_) releaseAfterUp_ = true;
      return false;
    }
    if (presses_++ > 0 && !k->isAutoRepeat()) ++unmarked_;
    if (presses_ == repeats_ + 1 && !upScheduled_) {
      upScheduled_ = true;
      QTimer::singleShot(0, this, [this] {
        upSent_ = true;
        XTool("xdotool", {"keyup", xName_});
        if (afterUp) afterUp();
      });
    }
    return false;
  }

 private:
  Qt::Key key_;
  QString xName_;
  int repeats_;
  bool down_ = false, upScheduled_ = false, upSent_ = false, releaseAfterUp_ = false;
  int presses_ = 0, unmarked_ = 0;
};

}  // namespace kyptest
