// Long work held at a known work step (WorkStep) of a build, so that what happens while it is held
// does not depend on the machine's speed. On a worker: the step is held until the stop question is
// answered No, or until the build stops its workers (the held step looks at its thread's check
// meanwhile, as a step of the encoder would); while it is held, the build's thread pumps between
// steps and Esc is pressed at its third such pump. On the build's own thread: Esc is pressed at
// that step. The stop question is answered `answer`.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/workstep.h"
#include "platform/host.h"

namespace kyptest {

class HeldStep {
 public:
  enum Where { kWorker, kBuildThread };

  HeldStep(kyp::HeadlessHost& host, Where where, int at, int answer)
      : host_(host), where_(where), at_(at), answer_(answer), hook_([this] { OnStep(); }) {
    host_.onStepPump = [this] { OnStepPump(); };
    host_.defaultAnswer = [this](const std::string&, unsigned) { return OnQuestion(); };
  }
  ~HeldStep() {
    host_.onStepPump = nullptr;
    host_.defaultAnswer = nullptr;
  }
  HeldStep(const HeldStep&) = delete;
  HeldStep& operator=(const HeldStep&) = delete;

  struct Seen {
    bool held = false;       // the step was reached
    int pumpsWhileHeld = 0;  // the build thread's pumps between steps while it was held
    int questions = 0;
    bool askedWhileHeld = false;   // the question came while the step was still held
    int stepAtQuestion = 0;        // the build thread's steps counted when it was asked
    int stepsAfterHeld = 0;        // steps the held work made after the held one
    bool heldEndedByStop = false;  // the held step ended because the workers were stopped
  };
  Seen seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  void OnStep() {
    if (inHook_) return;  // the held step's own looks at the stop
    const bool buildThread = std::this_thread::get_id() == buildThread_;
    if (buildThread != (where_ == kBuildThread)) return;
    std::unique_lock lock(mutex_);
    const int step = ++steps_;
    if (step > at_) ++seen_.stepsAfterHeld;
    if (step != at_) return;
    seen_.held = true;
    if (buildThread) {
      host_.PressEscape();
      return;
    }
    // Held; the step looks at its thread's check while it waits, so a stop ends it.
    while (!released_) {
      if (changed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return released_; })) break;
      lock.unlock();
      inHook_ = true;
      try {
        kyp::WorkStep();
      } catch (...) {
        inHook_ = false;
        lock.lock();
        seen_.heldEndedByStop = true;
        released_ = true;
        throw;
      }
      inHook_ = false;
      lock.lock();
    }
  }
  void OnStepPump() {
    std::lock_guard lock(mutex_);
    if (where_ != kWorker || !seen_.held || released_) return;
    if (++seen_.pumpsWhileHeld == 3) host_.PressEscape();
  }
  int OnQuestion() {
    std::lock_guard lock(mutex_);
    ++seen_.questions;
    seen_.askedWhileHeld = seen_.held && !released_;
    seen_.stepAtQuestion = steps_;
    if (answer_ == kyp::IDNO && where_ == kWorker) {
      released_ = true;
      changed_.notify_all();
    }
    return answer_;
  }

  kyp::HeadlessHost& host_;
  const Where where_;
  const int at_;
  const int answer_;
  const std::thread::id buildThread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  int steps_ = 0;
  bool released_ = false;
  Seen seen_;
  static inline thread_local bool inHook_ = false;
  kyp::ScopedWorkStepHook hook_;
};

// The stop question was asked once, while the step was held: on a worker at the third pump
// between steps, on the build's thread at the held step itself.
inline void ExpectAskedWhileHeld(const HeldStep::Seen& seen, HeldStep::Where where, int heldStep) {
  ASSERT_TRUE(seen.held);
  EXPECT_EQ(seen.questions, 1);
  EXPECT_TRUE(seen.askedWhileHeld);
  if (where == HeldStep::kWorker) {
    EXPECT_EQ(seen.pumpsWhileHeld, 3);  // the third pump's Esc asked there
  } else {
    EXPECT_EQ(seen.stepAtQuestion, heldStep);
  }
}

}  // namespace kyptest
