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
#include <optional>
#include <string>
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

// What the window manager shows now, for a failure message: the window under the pointer, the
// stacking order and each managed window's state.
inline std::string XState() {
  return ("under the pointer: " + XTool("xdotool", {"getmouselocation", "--shell"}).simplified() +
          "; stacking: " + XTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}).simplified() + "; states: " +
          XTool("sh", {"-c", "for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*#//; s/,//g'); do echo $w "
                             "$(xprop -id $w WM_STATE | grep state); done"})
              .simplified())
      .toStdString();
}

// Where the X server has the window's top-left corner now (xwininfo), not where the program last
// heard it was; nothing when the window is not viewable.
inline std::optional<QPoint> XPlace(QWidget* window) {
  const QString info = XTool("xwininfo", {"-id", XId(window)});
  static const QRegularExpression x("Absolute upper-left X:\\s+(-?\\d+)"), y("Absolute upper-left Y:\\s+(-?\\d+)");
  const auto mx = x.match(info), my = y.match(info);
  if (!info.contains("Map State: IsViewable") || !mx.hasMatch() || !my.hasMatch()) return std::nullopt;
  return QPoint(mx.captured(1).toInt(), my.captured(1).toInt());
}

// The topmost window under the pointer: a child of the root window (a window manager's frame), or
// the client window in it when xdotool finds that.
inline WId WindowUnderPointer() {
  static const QRegularExpression window("WINDOW=(\\d+)");
  const auto m = window.match(XTool("xdotool", {"getmouselocation", "--shell"}));
  return m.hasMatch() ? m.captured(1).toULongLong() : 0;
}

// The child of the root window that holds `window`: the frame the window manager put it in.
inline WId FrameOf(QWidget* window) {
  static const QRegularExpression root("Root window id: (0x[0-9a-fA-F]+)"), parent("Parent window id: (0x[0-9a-fA-F]+)");
  WId id = window->winId();
  for (int depth = 0; depth < 16; ++depth) {
    const QString tree = XTool("xwininfo", {"-tree", "-id", "0x" + QString::number(id, 16)});
    const auto r = root.match(tree), p = parent.match(tree);
    if (!r.hasMatch() || !p.hasMatch()) return 0;
    const WId up = p.captured(1).toULongLong(nullptr, 16);
    if (up == r.captured(1).toULongLong(nullptr, 16)) return id;
    id = up;
  }
  return 0;
}

// A click of the left button at `pos` of `w` through the X server (XTEST): the window manager
// acts on it (focus, raise) before the program gets it. The click waits for what the window
// manager is doing: the pointer is moved to the point and the click sent only once `w`'s window
// is viewable, is where it was a moment before (not being placed or moved any more) and is the
// topmost window at the point. Returns once the program has handled the press, so what the window
// manager did with it is on the root window by then.
inline bool XClick(QWidget* w, QPoint pos) {
  QWidget* window = w->window();
  const QPoint offset = w->mapTo(window, pos);
  QPoint g;
  const bool ready = WaitForWm([&] {
    const std::optional<QPoint> before = XPlace(window);
    if (!before) return false;
    g = *before + offset;
    XTool("xdotool", {"mousemove", QString::number(g.x()), QString::number(g.y())});
    const WId under = WindowUnderPointer();
    return (under == window->winId() || under == FrameOf(window)) && XPlace(window) == before;
  });
  if (!ready) {
    ADD_FAILURE() << "the window was not ready for a click at " << g.x() << "," << g.y() << "; " << XState();
    return false;
  }
  // The press reaches a window of the program: the top-level one or a control's native window.
  struct Watch : QObject {
    bool pressed = false;
    bool eventFilter(QObject* receiver, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress && receiver->isWindowType()) pressed = true;
      return false;
    }
  } watch;
  qApp->installEventFilter(&watch);
  XTool("xdotool", {"click", "1"});
  const bool seen = WaitForWm([&] { return watch.pressed; });
  qApp->removeEventFilter(&watch);
  if (!seen) ADD_FAILURE() << "the press at " << g.x() << "," << g.y() << " did not arrive; " << XState();
  return seen;
}

}  // namespace kyptest
