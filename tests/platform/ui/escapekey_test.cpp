// A held Esc as the X server repeats it: release and press pairs with one timestamp, mostly
// without the repeat flag. What follows a release tells a repeat from the key let go; the repeat
// wait's timer is ended by the test (EndRepeatWait) on a clock of its own, and nothing here runs
// the event loop, so no timer ends it unasked.
#include "platform/ui/escapekey.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTest>
#include <string>

#include "platform/ui/inputhold.h"
#include "realinput.h"
#include "uiapp.h"

using namespace kyp::ui;

namespace {

constexpr int kWait = EscapeKey::kDefaultRepeatWait;

class EscapeKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kyptest::ShowActive(&frame));
    esc.SetClock([this] { return now; });
  }
  void Key(QEvent::Type type, quint64 time, bool repeat = false) {
    QKeyEvent key(type, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
    key.setTimestamp(time);
    QApplication::sendEvent(&frame, &key);
  }
  void Press(quint64 time) { Key(QEvent::KeyPress, time); }
  void Release(quint64 time) { Key(QEvent::KeyRelease, time); }
  // The key pressed while a long operation's pump dispatches events: whether it asked to stop.
  bool PressInPump(quint64 time) {
    esc.BeginDispatch();
    Press(time);
    esc.EndDispatch();
    return esc.TakeRequest();
  }
  // The repeat wait's timer ends `ms` after the release it waits for.
  void WaitEnds(qint64 ms) {
    now += ms;
    esc.EndRepeatWait();
  }

  QApplication& app = kyp::uitest::App();
  QMainWindow frame;
  EscapeKey esc;
  qint64 now = 1000;
};

}  // namespace

// Held for 1.5 s: the pairs neither let the key go nor ask again, however their halves reach the
// pumps; the last release counts once nothing follows it, and the next press asks again.
TEST_F(EscapeKeyTest, UnmarkedRepeatsContinueTheHold) {
  const struct {
    const char* how;
    int pressAfter;  // the press's timestamp after its release's
    bool nextPump;   // the press reaches the next pump, not the release's
    bool noTimes;    // the platform gives no timestamps
  } rows[] = {
      {"pair in one pump", 0, false, false},
      {"press in the next pump", 0, true, false},
      {"press a little later", 30, false, false},
      {"no timestamps", 0, true, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.how);
    const auto at = [&](quint64 t) { return r.noTimes ? 0 : t; };
    ASSERT_TRUE(PressInPump(at(10000)));
    for (quint64 t = 10660; t <= 11500; t += 40) {
      esc.BeginDispatch();
      Release(at(t));
      if (r.nextPump) {
        esc.EndDispatch();
        EXPECT_TRUE(esc.IsHeld()) << "let go at " << t;
        esc.BeginDispatch();
      }
      Press(at(t + r.pressAfter));
      esc.EndDispatch();
      ASSERT_FALSE(esc.TakeRequest()) << "asked again at " << t;
      EXPECT_TRUE(esc.IsHeld());
    }
    Release(at(11520));
    EXPECT_TRUE(esc.IsHeld()) << "a release with nothing after it yet";
    WaitEnds(kWait);
    EXPECT_FALSE(esc.IsHeld());
    EXPECT_TRUE(PressInPump(at(12000))) << "the next press";
    Release(at(12100));
    WaitEnds(kWait);
  }
}

// A release followed by a press later than the wait, by their timestamps, was the key let go
// (the press waited in the queue while the program was busy): the press is a new one.
TEST_F(EscapeKeyTest, APressAfterTheWaitIsANewPress) {
  ASSERT_TRUE(PressInPump(5000));
  Release(5100);
  EXPECT_TRUE(PressInPump(5100 + kWait + 1));
  Release(5400);
  EXPECT_FALSE(PressInPump(5400 + kWait)) << "within the wait";
}

// The wait's timer ends late when the program worked between two pumps without dispatching
// events: the pair's press may be queued behind it, so the release waits once more.
TEST_F(EscapeKeyTest, ALateTimerWaitsOnceMore) {
  ASSERT_TRUE(PressInPump(20000));
  Release(20700);
  WaitEnds(3 * kWait + EscapeKey::kLateMargin);
  EXPECT_TRUE(esc.IsHeld());
  EXPECT_FALSE(PressInPump(20700));
  EXPECT_TRUE(esc.IsHeld());
  Release(21000);
  WaitEnds(kWait);
  EXPECT_FALSE(esc.IsHeld());
}

// With no event after it, the release counts when its timer ends; losing the keyboard lets the
// key go at once.
TEST_F(EscapeKeyTest, TheTimerOrTheLostKeyboardEndsTheWait) {
  esc.SetClock([] { return qint64{0}; });
  ASSERT_TRUE(PressInPump(1000));
  Release(1100);
  ASSERT_TRUE(esc.IsHeld());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !esc.IsHeld(); }, 10000));

  ASSERT_TRUE(PressInPump(2000));
  Release(2100);
  QEvent deactivate(QEvent::ApplicationDeactivate);
  QApplication::sendEvent(&app, &deactivate);
  EXPECT_FALSE(esc.IsHeld());
}

// A late timer with nothing after it: the wait begins anew from its end and the timer runs again,
// so its next end, on time, lets the key go (a wait for the release would otherwise end only at
// the silence limit).
TEST_F(EscapeKeyTest, ALateTimerWaitsOnceMoreFromItsEnd) {
  int looks = 0;
  // The release's wait begins at 1000 on the clock; the timer's first end comes late, the ends after
  // it at once.
  esc.SetClock([&looks] { return ++looks == 1 ? qint64{1000} : qint64{1000 + 3 * kWait + EscapeKey::kLateMargin}; });
  ASSERT_TRUE(PressInPump(30000));
  Release(30100);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !esc.IsHeld(); }, 10000));
  EXPECT_GE(looks, 4);  // the release, the late end (twice), the end after it
  esc.SetClock([this] { return now; });
}

// A dialog open when a long operation began (a wizard whose Finish runs it) is held with the
// window: Esc pressed there asks the operation to stop. In a dialog the operation opened, Esc is
// the dialog's own.
TEST(EscapeKeyInDialogs, AHeldDialogsEscStopsTheOperation) {
  kyp::uitest::App();
  InputHold& hold = InputHold::Instance();  // before the Esc filter, as a host makes them
  EscapeKey esc;
  const auto pressIn = [&esc](QWidget& target) {
    esc.BeginDispatch();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&target, &release);
    esc.EndDispatch();
    esc.EndRepeatWait();
    return esc.TakeRequest();
  };
  QDialog wizard;
  wizard.setModal(true);
  ASSERT_TRUE(kyptest::ShowActive(&wizard));
  ASSERT_EQ(QApplication::activeModalWidget(), &wizard);
  EXPECT_FALSE(pressIn(wizard)) << "no operation holds the dialog: its Esc is its own";
  EXPECT_FALSE(wizard.isVisible());
  ASSERT_TRUE(kyptest::ShowActive(&wizard));
  hold.Begin();
  EXPECT_TRUE(pressIn(wizard)) << "the held dialog's Esc did not stop the operation";
  EXPECT_TRUE(wizard.isVisible()) << "the held dialog was closed under the operation";
  {
    QDialog question(&wizard);
    question.setModal(true);
    ASSERT_TRUE(kyptest::ShowActive(&question));
    EXPECT_FALSE(pressIn(question)) << "a dialog the operation opened lost its Esc";
  }
  hold.End();
}
