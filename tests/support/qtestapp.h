// One application object for the widget tests of a test program.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

namespace kyptest {

inline QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
  return *app;
}

// Runs `action` once, the first time the event loop (or a long operation's pump) finds `ready`
// true; the check runs at every pass, so nothing waits on a clock.
inline void WhenReady(QObject* context, std::function<bool()> ready, std::function<void()> action) {
  auto* timer = new QTimer(context);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, context, [timer, ready = std::move(ready), action = std::move(action)] {
    if (!ready()) return;
    timer->stop();
    timer->deleteLater();
    action();
  });
  timer->start();
}

// Runs each step in its own pass of the event loop (of whoever dispatches events then), in order.
class Steps : public QObject {
 public:
  explicit Steps(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) { Next(); }
  size_t done() const { return done_; }
  bool finished() const { return done_ == steps_.size(); }

 private:
  void Next() {
    if (finished()) return;
    QTimer::singleShot(0, this, [this] {
      steps_[done_++]();
      Next();
    });
  }
  std::vector<std::function<void()>> steps_;
  size_t done_ = 0;
};

}  // namespace kyptest
