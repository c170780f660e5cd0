// Esc held through the X server during a build in a program's window, under the window manager:
// the build runs until it is stopped (an engine that only pumps events, as a build does between
// its steps, so nothing depends on the machine's speed), the key goes down once it runs and up
// once the program has seen the X server repeat it for about 1.5 s, and the stop question is the
// program's real message box, answered Yes with Enter through the X server once it has the
// keyboard. A scan or a comparison is held the same way by PumpsHeldUntilEsc.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/buildengine.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/stop.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "qtestapp.h"
#include "realinput.h"
#include "resources/shared_ids.h"
#include "xkeys.h"

namespace kyptest {

// Every prompt scripted but one message, the stop question unless told, which the program shows
// and Enter through the X server answers once the box has the keyboard; records, at each time it
// is asked, whether the program had seen the key let go, and whether the box was still open for
// the Enter (a repeat of the key closes it first).
struct RealStopQuestion : kyp::ui::ScriptedPrompts {
  explicit RealStopQuestion(std::string shown = kyp::ResString(IDS_ASK_STOP)) : realText(std::move(shown)) {}
  std::string realText;
  XHeldKey* key = nullptr;
  std::vector<bool> letGoAtQuestion;
  std::vector<bool> answeredWithEnter;
  int MessageBox(QWidget* parent, const std::string& text, unsigned flags) override {
    if (text != realText) return ScriptedPrompts::MessageBox(parent, text, flags);
    letGoAtQuestion.push_back(key && key->ReleaseSeenAfterUp());
    auto* context = new QObject(qApp);
    bool entered = false;
    WhenReady(
        context,
        [] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          return box && box->windowHandle() && QGuiApplication::focusWindow() == box->windowHandle();
        },
        [context, &entered] {
          entered = true;
          XKeyTap("Return");
          context->deleteLater();
        });
    const int answer = real.MessageBox(parent, text, flags);
    if (!entered) delete context;
    answeredWithEnter.push_back(entered);
    return answer;
  }
  kyp::ui::QtPrompts real;
};

// While it lives, a long operation in the window (a scan, a comparison) is held at its pumps until
// Esc goes down, however few files it reads: each such pump waits for events and dispatches them
// as the operation's own pumps do, so the press is a request to stop. Holds once; `pumps` counts
// the operation's pumps, `pumpsAfterPress` those that began once the key was down.
class PumpsHeldUntilEsc : public kyp::ForwardingHost {
 public:
  explicit PumpsHeldUntilEsc(kyp::ui::QtHost& host) : host_(host) {}
  bool PumpMessages() override {
    ++pumps;
    if (pressed_) ++pumpsAfterPress;
    if (!Previous().PumpMessages()) return false;
    kyp::ui::EscapeKey& esc = host_.Escape();
    while (!pressed_ && !host_.QuitRequested()) {
      if (esc.IsHeld()) {
        pressed_ = true;
        break;
      }
      holding = true;
      esc.BeginDispatch();
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      esc.EndDispatch();
    }
    return !host_.QuitRequested();
  }
  bool holding = false;  // an operation reached its pumps and waits for the key
  int pumps = 0;
  int pumpsAfterPress = 0;

 private:
  kyp::ui::QtHost& host_;
  bool pressed_ = false;
};

// The prompts asked, for a failure's message.
inline std::string PromptsSeen(const kyp::ui::ScriptedPrompts& prompts) {
  std::string seen = "prompts:";
  for (const auto& c : prompts.calls) seen += " [" + c.kind + " " + c.text + "]";
  return seen;
}

// Esc held through a scan or a comparison that PumpsHeldUntilEsc holds, with key events through
// the platform: down once the operation waits at a pump; once the program waits for the key, a
// repeat as the platform often passes it on (a release and a press, neither marked), one marked
// as a repeat, and the release, each in a pass of its own, the release counting as the key let go
// when the repeat wait ends. Only the test lets the key go while it lives: no silence limit, a
// repeat wait that only the test ends, a clock that never finds that wait late.
class HeldEscThroughAScan {
 public:
  explicit HeldEscThroughAScan(kyp::ui::QtHost& host)
      : esc_(host.Escape()),
        held_(host),
        silence_(esc_.SetSilenceLimit(600000)),
        repeatWait_(esc_.SetRepeatWait(600000)),
        clock_(esc_.SetClock([] { return qint64(0); })) {
    WhenReady(
        &context_, [this] { return held_.holding; }, [] { EXPECT_TRUE(KeyEventToFocusWindow(Qt::Key_Escape, true)); });
    QObject::connect(
        &esc_, &kyp::ui::EscapeKey::releaseAwaited, &context_,
        [this] {
          steps_.emplace(std::vector<std::function<void()>>{
              [] { EXPECT_TRUE(KeyEventToFocusWindow(Qt::Key_Escape, false)); },
              [] { EXPECT_TRUE(KeyEventToFocusWindow(Qt::Key_Escape, true)); },
              [] { EXPECT_TRUE(KeyRepeatToFocusWindow(Qt::Key_Escape)); },
              [] { EXPECT_TRUE(KeyEventToFocusWindow(Qt::Key_Escape, false)); }, [this] { esc_.EndRepeatWait(); }});
        },
        Qt::SingleShotConnection);
  }
  ~HeldEscThroughAScan() {
    esc_.SetSilenceLimit(silence_);
    esc_.SetRepeatWait(repeatWait_);
    esc_.SetClock(std::move(clock_));
  }
  HeldEscThroughAScan(const HeldEscThroughAScan&) = delete;
  HeldEscThroughAScan& operator=(const HeldEscThroughAScan&) = delete;

  // The key went down, and every event of the hold up to its end was sent.
  bool LetGo() const { return steps_ && steps_->finished() && !esc_.IsHeld(); }
  // Pumps of the operation that began once the key was down (none when it stopped at once).
  int PumpsAfterPress() const { return held_.pumpsAfterPress; }

 private:
  kyp::ui::EscapeKey& esc_;
  PumpsHeldUntilEsc held_;
  int silence_, repeatWait_;
  kyp::ui::EscapeKey::Clock clock_;
  std::optional<Steps> steps_;
  QObject context_;
};

// Scripted prompts that note, at each message, whether the held Esc was let go by then and how
// many pumps of the operation began after the press.
struct MessagesAfterHeldEsc : kyp::ui::ScriptedPrompts {
  const HeldEscThroughAScan* held = nullptr;
  std::vector<bool> letGo;
  std::vector<int> pumpsAfterPress;
  int MessageBox(QWidget* parent, const std::string& text, unsigned flags) override {
    if (held) {
      letGo.push_back(held->LetGo());
      pumpsAfterPress.push_back(held->PumpsAfterPress());
    }
    return ScriptedPrompts::MessageBox(parent, text, flags);
  }
};

struct HeldEscRun {
  bool started = false;  // the build ran
  bool stopped = false;  // the user stopped it
  bool gaveUp = false;   // nothing stopped it within the limit
  std::vector<bool> letGoAtQuestion;
  int presses = 0;  // of Esc, the first and its repeats, as the program got them
  int unmarkedRepeats = 0;
};

// Holds Esc (`repeats` repeats) through a build of a `Project` that `start` begins (through the
// X server too); returns once the build ended, or gave up after `limit` ms.
template <class Project>
HeldEscRun HoldEscThroughABuild(RealStopQuestion& prompts, const std::function<void()>& start, int repeats = 21,
                                int limit = 60000) {
  struct Engine : kyp::IBuildEngineOf<Project> {
    explicit Engine(HeldEscRun* r, const bool* giveUp) : r_(r), giveUp_(giveUp) {}
    void Build(Project&, kyp::IBuildReport*) override {
      r_->started = true;
      try {
        while (!*giveUp_) kyp::PumpOrStop(&cancel_);
        r_->gaveUp = true;
      } catch (const kyp::CUserException&) {
        r_->stopped = true;
      }
    }
    void RequestCancel() override { cancel_ = true; }
    bool Succeeded() const override { return false; }
    HeldEscRun* r_;
    const bool* giveUp_;
    bool cancel_ = false;
  };
  HeldEscRun r;
  bool giveUp = false;
  kyp::ScopedBuildEngineOf<Project> engine{[&] { return std::make_unique<Engine>(&r, &giveUp); }};
  XHeldKey esc(Qt::Key_Escape, "Escape", repeats);
  prompts.key = &esc;
  QObject context;
  WhenReady(
      &context, [&] { return r.started; }, [&] { esc.Down(); });
  QTimer limiter;
  limiter.setSingleShot(true);
  QObject::connect(&limiter, &QTimer::timeout, [&] { giveUp = true; });
  limiter.start(limit);
  start();
  // The build runs inside the event that started it; it is over when its Build returned.
  if (!QTest::qWaitFor([&] { return r.stopped || r.gaveUp; }, limit + 60000)) ADD_FAILURE() << "the build did not end";
  prompts.key = nullptr;
  r.letGoAtQuestion = prompts.letGoAtQuestion;
  r.presses = esc.Presses();
  r.unmarkedRepeats = esc.UnmarkedRepeats();
  return r;
}

}  // namespace kyptest
