// Esc held through the X server during a build in a program's window, under the window manager:
// the build runs until it is stopped (an engine that only pumps events, as a build does between
// its steps, so nothing depends on the machine's speed), the key goes down once it runs and up
// once the program has seen the X server repeat it for about 1.5 s, and the stop question is the
// program's real message box, answered Yes with Enter through the X server once it has the
// keyboard.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/buildengine.h"
#include "platform/exceptions.h"
#include "platform/resources.h"
#include "platform/stop.h"
#include "platform/ui/prompts.h"
#include "resources/shared_ids.h"
#include "qtestapp.h"
#include "xkeys.h"

namespace kyptest {

// Every prompt scripted but the stop question, which the program shows; records, at each time it
// is asked, whether the program had seen the key let go.
struct RealStopQuestion : kyp::ui::ScriptedPrompts {
  XHeldKey* key = nullptr;
  std::vector<bool> letGoAtQuestion;
  int MessageBox(QWidget* parent, const std::string& text, unsigned flags) override {
    if (text != kyp::ResString(IDS_ASK_STOP)) return ScriptedPrompts::MessageBox(parent, text, flags);
    letGoAtQuestion.push_back(key && key->ReleaseSeenAfterUp());
    auto* context = new QObject(qApp);
    WhenReady(
        context,
        [] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          return box && box->windowHandle() && QGuiApplication::focusWindow() == box->windowHandle();
        },
        [context] {
          XKeyTap("Return");
          context->deleteLater();
        });
    return real.MessageBox(parent, text, flags);
  }
  kyp::ui::QtPrompts real;
};

// The prompts asked, for a failure's message.
inline std::string PromptsSeen(const kyp::ui::ScriptedPrompts& prompts) {
  std::string seen = "prompts:";
  for (const auto& c : prompts.calls) seen += " [" + c.kind + " " + c.text + "]";
  return seen;
}

struct HeldEscRun {
  bool started = false;   // the build ran
  bool stopped = false;   // the user stopped it
  bool gaveUp = false;    // nothing stopped it within the limit
  std::vector<bool> letGoAtQuestion;
  int presses = 0;        // of Esc, the first and its repeats, as the program got them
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
  WhenReady(&context, [&] { return r.started; }, [&] { esc.Down(); });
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
