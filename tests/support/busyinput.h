// A long operation held at its first pump while a person's input reaches the window through the X
// server, under the window manager: Ctrl+S, Ctrl+O, Ctrl+N, Ctrl+B, Alt+F4, a click on the menu
// bar and a click on the window manager's close box, then Esc. The operation pumps (dispatches
// events) without end until the program has had the Esc, so nothing depends on the machine's
// speed: no huge folder, no sleeping.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "platform/ui/inputhold.h"
#include "platform/ui/qthost.h"
#include "qtestapp.h"
#include "windowmanager.h"
#include "xkeys.h"

namespace kyptest {

// What reached the program's windows while the operation was held.
struct HeldInput {
  bool reached = false;         // the operation pumped and was held
  bool escSeen = false;         // the Esc that ends the hold arrived
  bool gaveUp = false;          // the limit ended the hold
  std::set<int> keys;           // the keys pressed with Ctrl or Alt that reached a window
  bool closeSeen = false;       // the window manager's close reached the main window
  bool closeAskedStop = false;  // ... and asked the operation to stop
  bool menuShown = false;       // a menu opened
  bool busyThroughout = true;   // the hold was on at each of the inputs
};

// A host whose first pump, once armed, dispatches events until the program has had an Esc press
// (or `limit` ms passed); the pumps after it are the host's own.
class HeldPumpHost : public kyp::ui::QtHost {
 public:
  bool armed = false;
  int limit = 120000;
  HeldInput result;
  // Runs once the operation is held (from the event loop the held pump runs).
  std::function<void()> whileHeld;

  bool PumpMessages() override {
    if (!armed || result.reached) return kyp::ui::QtHost::PumpMessages();
    result.reached = true;
    struct EscWatch : QObject {
      bool* seen;
      bool eventFilter(QObject* receiver, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && receiver->isWindowType() &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
          *seen = true;
        return false;
      }
    } watch;
    watch.seen = &result.escSeen;
    QTimer limiter;
    limiter.setSingleShot(true);
    QObject::connect(&limiter, &QTimer::timeout, [this] { result.gaveUp = true; });
    limiter.start(limit);
    QObject context;
    if (whileHeld) QTimer::singleShot(0, &context, whileHeld);
    // The pump's dispatch, spread over the whole hold: an Esc pressed in it asks to stop.
    Escape().BeginDispatch();
    while (!result.escSeen && !result.gaveUp) {
      // The filter goes on only now: the Esc that ends the hold is the one the script sends.
      if (!watching_) {
        qApp->installEventFilter(&watch);
        watching_ = true;
      }
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    qApp->removeEventFilter(&watch);
    watching_ = false;
    Escape().EndDispatch();
    // Not the host's own pump: its dispatch would forget the Esc the caller is about to ask for.
    return !QuitRequested();
  }

 private:
  bool watching_ = false;
};

// The window manager's close box of `window`: the right end of the title bar of the frame openbox
// put it in ("NLIMC" layout: the close button comes last).
inline std::optional<QPoint> CloseBoxOf(QWidget* window) {
  const WId frame = FrameOf(window);
  const std::optional<QPoint> client = XPlace(window);
  if (!frame || !client) return std::nullopt;
  const QString info = XTool("xwininfo", {"-id", "0x" + QString::number(frame, 16)});
  static const QRegularExpression x("Absolute upper-left X:\\s+(-?\\d+)"), y("Absolute upper-left Y:\\s+(-?\\d+)"),
      w("Width:\\s+(\\d+)");
  const auto mx = x.match(info), my = y.match(info), mw = w.match(info);
  if (!mx.hasMatch() || !my.hasMatch() || !mw.hasMatch()) return std::nullopt;
  const int top = my.captured(1).toInt(), title = client->y() - top;
  if (title <= 4) return std::nullopt;
  return QPoint(mx.captured(1).toInt() + mw.captured(1).toInt() - title / 2 - 2, top + title / 2);
}

// The script run while the operation is held: each input through the X server, awaited until the
// program's windows have it (so it was given during the operation), then Esc.
inline void GiveInputWhileHeld(HeldPumpHost& host, QWidget* frame, QMenuBar* menuBar) {
  HeldInput& r = host.result;
  struct Watch : QObject {
    HeldInput* r;
    QWidget* frame;
    bool eventFilter(QObject* receiver, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && receiver->isWindowType()) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) r->keys.insert(k->key());
        if (!kyp::ui::InputHold::Instance().Active()) r->busyThroughout = false;
      }
      if (e->type() == QEvent::Close && receiver == frame->windowHandle()) r->closeSeen = true;
      if (e->type() == QEvent::Show && qobject_cast<QMenu*>(receiver)) r->menuShown = true;
      return false;
    }
  } watch;
  watch.r = &r;
  watch.frame = frame;
  qApp->installEventFilter(&watch);
  for (const char* chord : {"ctrl+s", "ctrl+o", "ctrl+n", "ctrl+b", "alt+F4"}) XKeyTap(chord);
  const bool keys = WaitForWm([&] {
    // Alt+F4 is the window manager's close where it binds it, else keys of the program.
    for (int k : {Qt::Key_S, Qt::Key_O, Qt::Key_N, Qt::Key_B})
      if (!r.keys.count(k)) return false;
    return true;
  });
  if (!keys) {
    std::string seen;
    for (int k : r.keys) seen += QKeySequence(k).toString().toStdString() + " ";
    ADD_FAILURE() << "the keys did not all arrive, only " << seen << "; " << XState();
  }
  // A click on the first menu of the menu bar.
  const QList<QAction*> menus = menuBar->actions();
  if (!menus.isEmpty()) XClick(menuBar, menuBar->actionGeometry(menus.first()).center());
  // The close box: the window manager asks the window to close.
  if (const std::optional<QPoint> box = CloseBoxOf(frame)) {
    XTool("xdotool", {"mousemove", QString::number(box->x()), QString::number(box->y())});
    XTool("xdotool", {"click", "1"});
    if (!WaitForWm([&] { return r.closeSeen; })) ADD_FAILURE() << "the close did not arrive; " << XState();
  } else {
    ADD_FAILURE() << "no close box found; " << XState();
  }
  r.closeAskedStop = kyp::ui::InputHold::Instance().TakeStopRequest();
  if (!kyp::ui::InputHold::Instance().Active()) r.busyThroughout = false;
  qApp->removeEventFilter(&watch);
  XKeyTap("Escape");
}

// Whatever input still waits after the operation is handled now (none of it may run against the
// document opened), then what the hold saw: the operation was held from its first pump until the
// Esc, the window manager's close asked it to stop, and no menu opened.
inline void ExpectInputHeldThroughout(const HeldInput& r) {
  QCoreApplication::processEvents();
  QGuiApplication::sync();
  QCoreApplication::processEvents();
  EXPECT_TRUE(r.reached);
  EXPECT_FALSE(r.gaveUp);
  EXPECT_TRUE(r.escSeen);
  EXPECT_TRUE(r.busyThroughout);
  EXPECT_TRUE(r.closeSeen);
  EXPECT_TRUE(r.closeAskedStop);
  EXPECT_FALSE(r.menuShown);
}

}  // namespace kyptest
