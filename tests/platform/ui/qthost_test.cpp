// Esc held down on Qt: tracked from our windows' key events, let go when the application loses
// the keyboard, and waited for without spinning.
#include "platform/ui/qthost.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "uiapp.h"

using namespace kyp;
using namespace kyp::ui;

namespace {

using uitest::App;

void SendKey(QWidget* to, QEvent::Type type) {
  QKeyEvent key(type, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(to, &key);
}

// The window has the keyboard, as the application and the platform both see it.
bool HasTheKeyboard(QWidget* window) {
  return QTest::qWaitFor([window] {
    return QGuiApplication::focusWindow() == window->windowHandle() && QApplication::activeWindow() == window &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
  });
}

// A dialog over `parent` that Esc closes; the press reaches it, the release never does.
void CloseWithEscAndDestroy(QWidget* parent) {
  auto* dlg = new QDialog(parent);
  dlg->show();
  dlg->activateWindow();
  EXPECT_TRUE(HasTheKeyboard(dlg));
  SendKey(dlg, QEvent::KeyPress);
  EXPECT_FALSE(dlg->isVisible());  // Esc rejected it
  delete dlg;
}

// What the event loop saw of one wait for the release, from its start (releaseAwaited) to its end.
struct WaitResult {
  bool started = false;    // it began to wait for the key
  int sleeps = 0;          // passes that asked the event loop to sleep until an event comes
  int passes = 0;          // passes of the event loop
  bool delivered = false;  // `whenAsleep` ran
  bool heldThen = false;   // the key was still down when it ran: the wait was waiting for it
  bool spun = false;       // ended after kSpinning passes without sleeping once
  bool watchdog = false;
};
constexpr int kSpinning = 1000;

// Runs the wait. `whenAsleep` is posted once the wait first asks the event loop to sleep, so it
// comes as the event that wakes it: what it does happens while the wait is waiting, however slow
// the machine. A wait that never sleeps is ended after kSpinning passes, one that never ends by a
// watchdog.
WaitResult Wait(QtHost& host, const std::function<void()>& whenAsleep = {}) {
  WaitResult r;
  QObject scope;
  QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
  QObject::connect(&host.Escape(), &EscapeKey::releaseAwaited, &scope, [&] { r.started = true; });
  QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, &scope, [&] {
    if (!r.started || r.sleeps++ > 0 || !whenAsleep) return;
    QMetaObject::invokeMethod(
        &scope,
        [&] {
          r.delivered = true;
          r.heldThen = host.Escape().IsHeld();
          whenAsleep();
        },
        Qt::QueuedConnection);
  });
  QObject::connect(loop, &QAbstractEventDispatcher::awake, &scope, [&] {
    if (!r.started || ++r.passes < kSpinning || r.sleeps > 0 || r.spun) return;
    r.spun = true;
    host.RequestQuit();
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    r.watchdog = true;
    host.RequestQuit();
  });
  watchdog.start(10000);
  host.AwaitEscapeRelease();
  host.ClearQuitRequest();
  return r;
}

}  // namespace

TEST(QtHostEscape, ReleaseLostWithADestroyedDialog) {
  App();
  QtHost host;
  host.Escape().SetSilenceLimit(60000);  // only the release or the loss of the keyboard ends a wait

  // No window of ours keeps the keyboard (the dialog was the only one): nothing could deliver
  // the release, so Esc counts as let go and the wait returns without waiting.
  CloseWithEscAndDestroy(nullptr);
  WaitResult r = Wait(host);
  EXPECT_FALSE(host.Escape().IsHeld());
  EXPECT_FALSE(r.started);
  EXPECT_FALSE(r.watchdog);

  // With the main window behind the dialog: whether or not the platform reported the keyboard
  // as gone in between, once the window has it back the state follows its key events.
  QMainWindow frame;
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(HasTheKeyboard(&frame));
  CloseWithEscAndDestroy(&frame);
  frame.activateWindow();
  ASSERT_TRUE(HasTheKeyboard(&frame));
  SendKey(&frame, QEvent::KeyPress);  // still held (auto-repeat reaches the window)
  ASSERT_TRUE(host.Escape().IsHeld());
  // The wait sleeps until the key is let go there.
  r = Wait(host, [&] { SendKey(&frame, QEvent::KeyRelease); });
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.delivered) << "the wait ended before the release, in " << r.passes << " passes";
  EXPECT_TRUE(r.heldThen) << "something else let the key go first";
  EXPECT_FALSE(r.spun) << "the wait made " << r.passes << " passes without sleeping";
  EXPECT_FALSE(r.watchdog);
  EXPECT_FALSE(host.Escape().IsHeld());

  // The application loses the keyboard while the key is down: the wait ends with it.
  SendKey(&frame, QEvent::KeyPress);
  ASSERT_TRUE(host.Escape().IsHeld());
  r = Wait(host, [] {
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivate);
  });
  EXPECT_TRUE(r.delivered) << "the wait ended before the keyboard was lost, in " << r.passes << " passes";
  EXPECT_TRUE(r.heldThen) << "something else let the key go first";
  EXPECT_FALSE(r.spun) << "the wait made " << r.passes << " passes without sleeping";
  EXPECT_FALSE(r.watchdog);
  EXPECT_FALSE(host.Escape().IsHeld());

  // A quit request ends the wait too.
  SendKey(&frame, QEvent::KeyPress);
  r = Wait(host, [&] { host.RequestQuit(); });
  EXPECT_TRUE(r.delivered) << "the wait ended before the quit request, in " << r.passes << " passes";
  EXPECT_TRUE(r.heldThen) << "something else let the key go first";
  EXPECT_FALSE(r.spun) << "the wait made " << r.passes << " passes without sleeping";
  EXPECT_FALSE(r.watchdog);
  EXPECT_TRUE(host.Escape().IsHeld());
  SendKey(&frame, QEvent::KeyRelease);
}

// While paced, the status text and the progress reach the status bar only when events are
// dispatched (the latest of each), and nothing stays held back once the pacing ends or the event
// loop runs.
TEST(QtHostPacing, StatusAndProgressFollowTheDispatch) {
  App();
  QMainWindow frame;
  QtHost host;
  host.Attach(frame.statusBar(), &frame);
  host.ShowProgress(true);
  host.SetStatusText("direct");
  EXPECT_EQ(frame.statusBar()->currentMessage().toStdString(), "direct");

  const int shownPosition = host.progressBar()->value();
  host.SetPumpInterval(60000);
  EXPECT_TRUE(host.PumpMessages());  // the first pump dispatches and starts the tick
  host.SetStatusText("file 1");
  host.SetProgress(100, "1.00 %");
  host.SetStatusText("file 2");
  host.SetProgress(200, "2.00 %");
  EXPECT_TRUE(host.PumpMessages());  // within the tick: nothing shown yet
  EXPECT_EQ(frame.statusBar()->currentMessage().toStdString(), "direct");
  EXPECT_EQ(host.progressBar()->value(), shownPosition);
  // The event loop shows the latest of each.
  QApplication::processEvents();
  EXPECT_EQ(frame.statusBar()->currentMessage().toStdString(), "file 2");
  EXPECT_EQ(host.progressBar()->value(), 200);
  EXPECT_EQ(host.progressLabel()->text().toStdString(), "2.00 %");

  // Ending the pacing shows what was held back at once.
  host.SetStatusText("file 3");
  host.SetProgress(300, "3.00 %");
  EXPECT_EQ(host.SetPumpInterval(0), 60000);
  EXPECT_EQ(frame.statusBar()->currentMessage().toStdString(), "file 3");
  EXPECT_EQ(host.progressBar()->value(), 300);
  host.SetStatusText("direct again");
  EXPECT_EQ(frame.statusBar()->currentMessage().toStdString(), "direct again");

  // Hiding the progress is never overtaken by a held-back position.
  host.SetPumpInterval(60000);
  host.SetProgress(400, "4.00 %");
  host.ShowProgress(false);
  QApplication::processEvents();
  EXPECT_EQ(host.progressBar()->value(), 0);
  EXPECT_TRUE(host.progressLabel()->text().isEmpty());
  host.SetPumpInterval(0);
}

// Held pumps dispatch nothing, not even what was posted before; the first event loop ends the hold.
TEST(QtHostPacing, HeldPumpsDispatchOnceAnEventLoopRuns) {
  App();
  QtHost host;
  int delivered = 0;
  host.HoldPumpsUntilEventLoop();
  QTimer::singleShot(0, [&] { ++delivered; });
  EXPECT_TRUE(host.PumpMessages());
  EXPECT_TRUE(host.PumpMessages());
  EXPECT_EQ(delivered, 0);
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(delivered, 1);
  QTimer::singleShot(0, [&] { ++delivered; });
  EXPECT_TRUE(host.PumpMessages());
  EXPECT_EQ(delivered, 2);
}

// A tap of Esc whose press and release a long operation's pump dispatches together counts once;
// a press the event loop handled outside any pump (a dialog's Esc) or one that closes a menu does
// not carry over.
TEST(QtHostEscape, TapDuringAPumpCountsOnce) {
  App();
  QMainWindow frame;
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(HasTheKeyboard(&frame));
  QtHost host;
  // The user taps Esc while the pump dispatches events.
  const auto tapInPump = [&](QWidget* target) {
    QTimer::singleShot(0, target, [target] { QTest::keyClick(target, Qt::Key_Escape); });
    EXPECT_TRUE(host.PumpMessages());
  };

  tapInPump(&frame);
  EXPECT_TRUE(host.IsEscapeDown());
  EXPECT_FALSE(host.IsEscapeDown());  // asked once

  QTest::keyClick(&frame, Qt::Key_Escape);
  EXPECT_TRUE(host.PumpMessages());
  EXPECT_FALSE(host.IsEscapeDown());

  // The Esc that closes a menu, asked about before the key is let go.
  QMenu menu(&frame);
  menu.addAction("Open");
  menu.popup(frame.mapToGlobal(frame.rect().center()));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  QTimer::singleShot(0, &menu, [&menu] { QTest::keyPress(&menu, Qt::Key_Escape); });
  EXPECT_TRUE(host.PumpMessages());
  EXPECT_FALSE(menu.isVisible());
  EXPECT_FALSE(host.IsEscapeDown());
  QTest::keyRelease(&frame, Qt::Key_Escape);
}

// The progress and its percentage stay in the status bar for the whole operation, also after a
// menu showed an item's prompt there; the idle text comes back once the progress goes.
TEST(QtHostProgress, StaysAfterAMenuPrompt) {
  App();
  QMainWindow frame;
  QMenu* menu = frame.menuBar()->addMenu("File");
  QAction* item = menu->addAction("Open");
  item->setStatusTip("Opens a file");
  frame.statusBar();
  frame.resize(500, 300);
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  QtHost host;
  host.Attach(frame.statusBar(), &frame);
  host.SetIdleText("ready");
  ASSERT_EQ(frame.statusBar()->currentMessage().toStdString(), "ready");

  host.ShowProgress(true);
  host.SetProgress(2500, FormatProgress(2500));
  EXPECT_TRUE(host.progressBar()->isVisible());

  // The user opens the menu, points at the item and closes the menu with Esc. The pointer starts
  // away from where the item will be, so that pointing at it is a move (also on a repeated run).
  QTest::mouseMove(&frame, frame.rect().center());
  QTest::mouseClick(frame.menuBar(), Qt::LeftButton, {}, frame.menuBar()->actionGeometry(menu->menuAction()).center());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QTest::mouseMove(menu, menu->actionGeometry(item).center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return frame.statusBar()->currentMessage() == "Opens a file"; }));
  QTest::keyClick(menu, Qt::Key_Escape);
  QTest::keyClick(frame.menuBar(), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
  QApplication::processEvents();

  EXPECT_TRUE(frame.statusBar()->currentMessage().isEmpty());
  EXPECT_TRUE(host.progressBar()->isVisible());
  EXPECT_TRUE(host.progressLabel()->isVisible());
  EXPECT_EQ(host.progressLabel()->text().toStdString(), "25.00 %");

  host.ShowProgress(false);
  EXPECT_FALSE(host.progressBar()->isVisible());
  EXPECT_EQ(frame.statusBar()->currentMessage().toStdString(), "ready");
}
