// Tests that need a real window manager have "UnderWindowManager" in their name: ctest runs them
// through tests/support/wm-run.sh (a display of their own with openbox), the offscreen runs leave
// them out. These helpers read the window manager's view of the windows with the X tools and send
// input through the X server, where the window manager sees it as a person's.
#pragma once

#include <gtest/gtest.h>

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
#include <vector>

namespace kyptest {

inline bool UnderWindowManager() {
  return QGuiApplication::platformName() == "xcb" && !qEnvironmentVariableIsEmpty("DISPLAY");
}

#define KYP_REQUIRE_WINDOW_MANAGER()                                                          \
  do {                                                                                        \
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
inline bool Viewable(QWidget* w) { return XTool("xwininfo", {"-id", XId(w)}).contains("Map State: IsViewable"); }

// Waits, handling events, until `condition` holds: the window manager works on its own clock.
inline bool WaitForWm(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 60000); }

// What the window manager shows now, for a failure message: the pointer and the window under it,
// the active window, and each managed window from the bottom of the stacking order to its top
// with its title, ICCCM state, place and size as the X server has them.
inline std::string XState() {
  static const char* kScript =
      "echo \"pointer: $(xdotool getmouselocation --shell | tr '\\n' ' ')\"; "
      "echo \"active: $(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //')\"; "
      "echo 'stacking, bottom first:'; "
      "for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*#//; s/,//g'); do "
      "  i=$(xwininfo -id $w); "
      "  echo \"  $w '$(xprop -id $w _NET_WM_NAME WM_NAME | sed -n 's/.* = //p' | head -n 1)'"
      " $(xprop -id $w WM_STATE | sed -n 's/.*window state: //p')"
      " at $(echo \"$i\" | sed -n 's/.*Absolute upper-left X: *//p'),$(echo \"$i\" | sed -n 's/.*Absolute upper-left "
      "Y: *//p')"
      " $(echo \"$i\" | sed -n 's/.*Width: *//p')x$(echo \"$i\" | sed -n 's/.*Height: *//p')"
      " $(echo \"$i\" | sed -n 's/.*Map State: *//p')\"; "
      "done";
  return XTool("sh", {"-c", kScript}).trimmed().replace('\n', "; ").toStdString();
}

// The window as the program knows it, for a failure message: its X id, title and where Qt has it.
inline std::string Described(QWidget* w) {
  const QRect g = w->frameGeometry();
  return (XId(w) + " '" + w->windowTitle() + "' (" + w->metaObject()->className() + ") program's place " +
          QString::number(g.x()) + "," + QString::number(g.y()) + " " + QString::number(g.width()) + "x" +
          QString::number(g.height()) + (w->isVisible() ? "" : ", hidden"))
      .toStdString();
}

// Waits, handling events, until the window is exposed, as QTest does, but for as long as the
// window manager may take on a loaded machine; a failure says what the window manager showed.
inline ::testing::AssertionResult WaitForExposed(QWidget* w) {
  if (WaitForWm([w] { return w->windowHandle() && w->windowHandle()->isExposed(); }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Described(w) << " was never exposed; " << XState();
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
  static const QRegularExpression root("Root window id: (0x[0-9a-fA-F]+)"),
      parent("Parent window id: (0x[0-9a-fA-F]+)");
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
    ADD_FAILURE() << "the window " << Described(window) << " was not ready for a click at " << g.x() << "," << g.y()
                  << "; under the pointer " << WindowUnderPointer() << ", its frame " << FrameOf(window) << "; "
                  << XState();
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
  if (!seen)
    ADD_FAILURE() << "the press at " << g.x() << "," << g.y() << " in " << Described(window) << " did not arrive; "
                  << XState();
  return seen;
}

}  // namespace kyptest
