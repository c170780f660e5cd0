// Esc as a request to stop a long operation, with real key events through the platform: only a
// press during the operation asks; the one that closes a dialog, its auto-repeat and a release
// that never comes leave nothing behind; the question waits until the key is let go, but never
// without bound.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "platform/resources.h"
#include "platform/stop.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "qtestapp.h"
#include "realinput.h"
#include "resources/shared_ids.h"
#include "uiapp.h"

using namespace kyp;
using namespace kyp::ui;

namespace {

using uitest::App;

using kyptest::Steps;

std::function<void()> EscPress() {
  return [] { EXPECT_TRUE(kyptest::KeyEventToFocusWindow(Qt::Key_Escape, true)); };
}
std::function<void()> EscRelease() {
  return [] { EXPECT_TRUE(kyptest::KeyEventToFocusWindow(Qt::Key_Escape, false)); };
}
std::function<void()> EscRepeat() {
  return [] { EXPECT_TRUE(kyptest::KeyRepeatToFocusWindow(Qt::Key_Escape)); };
}
// The two halves of a repeat, when they come in passes of their own.
std::function<void()> EscRepeatRelease() {
  return [] { EXPECT_TRUE(kyptest::KeyEventToFocusWindow(Qt::Key_Escape, false, true)); };
}
std::function<void()> EscRepeatPress() {
  return [] { EXPECT_TRUE(kyptest::KeyEventToFocusWindow(Qt::Key_Escape, true, true)); };
}

// The questions asked, with how many steps had run at each.
struct CountingPrompts : ScriptedPrompts {
  using Counter = std::function<size_t()>;
  Counter count = [] { return size_t{0}; };
  std::vector<size_t> stepsAtQuestion;
  int MessageBox(QWidget* parent, const std::string& text, unsigned flags) override {
    stepsAtQuestion.push_back(count());
    return ScriptedPrompts::MessageBox(parent, text, flags);
  }
};

class EscStop : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.resize(300, 200);
    ASSERT_TRUE(kyptest::ShowActive(&frame));
    host.Attach(frame.statusBar(), &frame);
    // A wait that never ends fails the test instead of holding it.
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      watchdogFired = true;
      host.RequestQuit();
    });
    watchdog.start(10000);
  }
  void TearDown() override {
    EXPECT_FALSE(watchdogFired) << "a wait did not end";
    kyptest::KeyEventToFocusWindow(Qt::Key_Escape, false);
  }

  // A modal dialog over the window that an Esc press closes; its release does not come with it.
  void CloseADialogWithEsc() {
    QDialog dlg(&frame);
    dlg.setModal(true);
    ASSERT_TRUE(kyptest::ShowActive(&dlg));
    EXPECT_TRUE(kyptest::KeyEventToFocusWindow(Qt::Key_Escape, true));
    EXPECT_FALSE(dlg.isVisible());
  }
  void GiveTheWindowTheKeyboard() { ASSERT_TRUE(kyptest::ShowActive(&frame)); }

  QApplication& qapp = App();
  QMainWindow frame;
  QtHost host;
  ScopedHost useHost{&host};
  CountingPrompts prompts;
  ScopedPrompts usePrompts{&prompts};
  QTimer watchdog;
  bool watchdogFired = false;
};

}  // namespace

// The press that closes a dialog, held into the operation that follows (its auto-repeat reaching
// the operation's pumps) and let go there, stops nothing; a new press during the operation does.
TEST_F(EscStop, OnlyAPressDuringTheOperationCounts) {
  CloseADialogWithEsc();
  GiveTheWindowTheKeyboard();
  // One key event in each of the operation's pumps.
  const auto inNextPump = [this](const std::function<void()>& step) {
    QTimer::singleShot(0, &frame, step);
    return StopRequested(StopQuestion::kNone);
  };
  EXPECT_FALSE(inNextPump(EscRepeat()));
  EXPECT_FALSE(inNextPump(EscRepeat()));
  EXPECT_FALSE(inNextPump(EscRelease()));
  host.Escape().EndRepeatWait();  // no press followed the release: the key was let go
  EXPECT_FALSE(StopRequested(StopQuestion::kNone));

  // A tap during the operation: one request, however short.
  EXPECT_TRUE(inNextPump([] {
    EscPress()();
    EscRelease()();
  }));
  EXPECT_FALSE(StopRequested(StopQuestion::kNone));  // once
  EXPECT_TRUE(prompts.stepsAtQuestion.empty());      // a scan asks nothing
}

// A dialog closed by a tap whose release is lost: nothing is left down. A build that follows is
// not stopped, asks nothing and does not wait for a release.
TEST_F(EscStop, ALostReleaseLeavesNothingDown) {
  CloseADialogWithEsc();
  GiveTheWindowTheKeyboard();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(StopRequested(StopQuestion::kAsk));
  EXPECT_TRUE(prompts.stepsAtQuestion.empty());
  bool cancel = true;
  prompts.messageAnswers = {IDNO};
  EXPECT_FALSE(StopRequested(StopQuestion::kAsk, &cancel));  // a cancel request still asks
  EXPECT_EQ(prompts.stepsAtQuestion.size(), 1u);
  EXPECT_FALSE(cancel);
}

// Esc held during a build: the question comes once the key is let go. The key's auto-repeat (a
// release and a press marked as repeats) is not the real release and asks nothing more.
TEST_F(EscStop, HeldEscWithAutoRepeatAsksOnceTheKeyIsLetGo) {
  host.Escape().SetSilenceLimit(60000);
  Steps pressed({EscPress()});
  // While the question waits for the key, each of these comes in a pass of its own.
  std::optional<Steps> held;
  QObject::connect(&host.Escape(), &EscapeKey::releaseAwaited, &frame, [&] {
    held.emplace(std::vector<std::function<void()>>{EscRepeatRelease(), EscRepeatPress(), EscRepeat(),
                                                    EscRepeatRelease(), EscRepeatPress(), EscRelease()});
  });
  CountingPrompts::Counter counter = [&] { return pressed.done() + (held ? held->done() : 0); };
  prompts.count = counter;
  prompts.messageAnswers = {IDNO};
  bool stopped = false;
  for (int i = 0; prompts.stepsAtQuestion.empty() && i < 1000; ++i) stopped = StopRequested(StopQuestion::kAsk);
  EXPECT_FALSE(stopped);  // answered No
  ASSERT_EQ(prompts.stepsAtQuestion.size(), 1u);
  EXPECT_EQ(prompts.stepsAtQuestion[0], 7u) << "asked while the key was held";
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].text, ResString(IDS_ASK_STOP));
  EXPECT_FALSE(StopRequested(StopQuestion::kAsk));
  EXPECT_EQ(prompts.stepsAtQuestion.size(), 1u);
}

// The same with the repeats as the X server sends them and the platform often passes them on:
// neither half marked, each in a pass of its own. Only the last release, with no press after it
// (the repeat wait ends), lets the key go.
TEST_F(EscStop, HeldEscWithUnmarkedRepeatsAsksOnceTheKeyIsLetGo) {
  host.Escape().SetSilenceLimit(60000);
  host.Escape().SetRepeatWait(60000);  // only the test ends the wait
  Steps pressed({EscPress()});
  std::optional<Steps> held;
  QObject::connect(&host.Escape(), &EscapeKey::releaseAwaited, &frame, [&] {
    held.emplace(std::vector<std::function<void()>>{EscRelease(), EscPress(), EscRelease(), EscPress(), EscRelease(),
                                                    [this] { host.Escape().EndRepeatWait(); }});
  });
  prompts.count = [&] { return pressed.done() + (held ? held->done() : 0); };
  prompts.messageAnswers = {IDYES};
  bool stopped = false;
  for (int i = 0; prompts.stepsAtQuestion.empty() && i < 1000; ++i) stopped = StopRequested(StopQuestion::kAsk);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(prompts.stepsAtQuestion, std::vector<size_t>{7}) << "asked while the key was held";
  EXPECT_FALSE(host.Escape().IsHeld());
  EXPECT_FALSE(StopRequested(StopQuestion::kAsk));
  EXPECT_EQ(prompts.stepsAtQuestion.size(), 1u);
}

// Esc pressed during a build and its release never seen (the window keeps the keyboard): the
// question comes once the key has been quiet for the silence limit, and nothing stays down.
TEST_F(EscStop, TheQuestionDoesNotWaitForAReleaseThatNeverComes) {
  host.Escape().SetSilenceLimit(0);
  Steps pressed({EscPress()});
  prompts.count = [&] { return pressed.done(); };
  prompts.messageAnswers = {IDYES};
  bool stopped = false;
  for (int i = 0; !stopped && i < 1000; ++i) stopped = StopRequested(StopQuestion::kAsk);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(prompts.stepsAtQuestion, std::vector<size_t>{1});
  EXPECT_FALSE(host.Escape().IsHeld());
}
