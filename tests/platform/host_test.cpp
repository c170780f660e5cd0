// The answer of unattended runs, shared by the headless host, the batch prompts and the
// scripted prompts of the UI tests.
#include <gtest/gtest.h>

#include "platform/host.h"

using namespace kyp;

TEST(SafeAnswer, EachButtonSetGetsTheAnswerThatLosesNothing) {
  const struct {
    unsigned flags;
    int answer;
  } cases[] = {
      {mb::OK | mb::ICONERROR, IDOK},
      {mb::OKCANCEL, IDCANCEL},
      {mb::ABORTRETRYIGNORE | mb::ICONWARNING, IDABORT},
      {mb::YESNOCANCEL | mb::DEFBUTTON2, IDCANCEL},
      {mb::YESNO | mb::ICONQUESTION, IDNO},
      {mb::RETRYCANCEL, IDCANCEL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SafeAnswer(c.flags), c.answer) << c.flags;
    // The headless host answers the same when nothing is scripted, and records the question.
    HeadlessHost host;
    EXPECT_EQ(host.MessageBox("q", c.flags), c.answer) << c.flags;
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].answer, c.answer);
  }
  HeadlessHost scripted;
  scripted.answers = {IDYES};
  EXPECT_EQ(scripted.MessageBox("q", mb::YESNO), IDYES);
  EXPECT_EQ(scripted.MessageBox("q", mb::YESNO), IDNO);
}

// A scoped override puts back what was there before it, also when the scope is left by an
// exception, and nested scopes unwind in order.
TEST(ScopedSeam, RestoresThePreviousOverrideOnEveryExit) {
  IHost* const original = &Host();
  HeadlessHost outer, inner;
  {
    ScopedHost useOuter(&outer);
    EXPECT_EQ(&Host(), &outer);
    try {
      ScopedHost useInner(&inner);
      EXPECT_EQ(&Host(), &inner);
      {
        WaitCursor wait;
        EXPECT_EQ(inner.waitDepth, 1);
        throw 1;
      }
    } catch (int) {
    }
    EXPECT_EQ(inner.waitDepth, 0);
    EXPECT_EQ(&Host(), &outer);
  }
  EXPECT_EQ(&Host(), original);
}
