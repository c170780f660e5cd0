// Tests that need a real window manager have "UnderWindowManager" in their name: ctest runs them
// through tests/support/wm-run.sh (a display of their own with openbox), the offscreen runs leave
// them out. These helpers read the window manager's view of the windows with the X tools and send
// input through the X server, where the window manager sees it as a person's.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace kyptest {

inline bool UnderWindowManager() {
  return QGuiApplication::platformName() == "xcb" && !qEnvironmentVariableIsEmpty("DISPLAY");
}

#define KYP_REQUIRE_WINDOW_MANAGER()                                                        \
  do {                                                                                      \
    if (!kyptest::UnderWindowManager()) GTEST_SKIP() << "runs under tests/support/wm-run.sh"; \
  } while (0)

// Runs an X tool on this display to its end and returns what it printed.
inline QString XTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(120000)) {
    ADD_FAILURE() << program.toStdString() << " did not finish";
    p.kill();
    p.waitForFinished();
  }
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

inline QString XId(QWidget* w) { return "0x" + QString::number(w->winId(), 16); }

// The managed windows from the bottom to the top (_NET_CLIENT_LIST_STACKING of the root window).
inline std::vector<WId> StackingOrder() {
  const QString out = XTool("xprop", {"-root", "-notype", "_NET_CLIENT_LIST_STACKING"});
  std::vector<WId> ids;
  const QString list = out.section('#', 1);
  static const QRegularExpression hex("0x[0-9a-fA-F]+");
  for (auto it = hex.globalMatch(list); it.hasNext();) ids.push_back(it.next().captured(0).toULongLong(nullptr, 16));
  return ids;
}

// The window's place in the stacking order (0 = bottom), -1 when the window manager does not manage it.
inline int StackIndex(const std::vector<WId>& order, QWidget* w) {
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == w->winId()) return static_cast<int>(i);
  return -1;
}

// The ICCCM state the window manager gives the window: "Normal", "Iconic" or "" (withdrawn).
inline QString WmState(QWidget* w) {
  const QString out = XTool("xprop", {"-id", XId(w), "WM_STATE"});
  static const QRegularExpression state("window state: (\\w+)");
  const auto m = state.match(out);
  return m.hasMatch() ? m.captured(1) : QString();
}

// True when the window is mapped and all its ancestors are (it can be seen).
inline bool Viewable(QWidget* w) {
  return XTool("xwininfo", {"-id", XId(w)}).contains("Map State: IsViewable");
}

// Waits, handling events, until `condition` holds: the window manager works on its own clock.
inline bool WaitForWm(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 60000); }

// A click of the left button at `pos` of `w` through the X server (XTEST): the window manager
// acts on it (focus, raise) before the program gets it. Returns once the program has handled the
// press, so what the window manager did with it is on the root window by then.
inline bool XClick(QWidget* w, QPoint pos) {
  // The press reaches a window of the program: the top-level one or a control's native window.
  struct Watch : QObject {
    bool pressed = false;
    bool eventFilter(QObject* receiver, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress && receiver->isWindowType()) pressed = true;
      return false;
    }
  } watch;
  qApp->installEventFilter(&watch);
  const QPoint g = w->mapToGlobal(pos);
  XTool("xdotool", {"mousemove", "--sync", QString::number(g.x()), QString::number(g.y()), "click", "1"});
  const bool seen = WaitForWm([&] { return watch.pressed; });
  qApp->removeEventFilter(&watch);
  return seen;
}

}  // namespace kyptest
