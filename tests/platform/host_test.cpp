// The answer of unattended runs, shared by the headless host, the batch prompts and the
// scripted prompts of the UI tests.
#include "platform/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// What an unattended run writes for a message it answers by itself: a message as it is; a
// question after the findings it is about, then the answer it took, in words.
TEST(SafeAnswer, UnattendedRunsSayTheirAnswerAndItsReasons) {
  const std::string no = "无人值守的运行没有人回答，按“否”处理。";
  const std::string cancel = "无人值守的运行没有人回答，按“取消”处理。";
  const std::string abort = "无人值守的运行没有人回答，按“中止”处理。";
  EXPECT_EQ(UnattendedAnswerLines("done", mb::OK), std::vector<std::string>{"done"});
  EXPECT_EQ(UnattendedAnswerLines("go on?", mb::YESNO), (std::vector<std::string>{"go on?", no}));
  {
    QuestionReasons reasons({"warning 1", "warning 2"});
    EXPECT_EQ(UnattendedAnswerLines("go on?", mb::YESNO | mb::ICONQUESTION),
              (std::vector<std::string>{"warning 1", "warning 2", "go on?", no}));
    EXPECT_EQ(UnattendedAnswerLines("note", mb::OK | mb::ICONWARNING), std::vector<std::string>{"note"});
    {
      QuestionReasons inner({"inner"});
      EXPECT_EQ(UnattendedAnswerLines("save?", mb::YESNOCANCEL), (std::vector<std::string>{"inner", "save?", cancel}));
    }
    EXPECT_EQ(QuestionReasons::Current(), (std::vector<std::string>{"warning 1", "warning 2"}));
  }
  EXPECT_TRUE(QuestionReasons::Current().empty());
  EXPECT_EQ(UnattendedAnswerLines("disk?", mb::ABORTRETRYIGNORE), (std::vector<std::string>{"disk?", abort}));
  EXPECT_EQ(UnattendedAnswerLines("retry?", mb::RETRYCANCEL), (std::vector<std::string>{"retry?", cancel}));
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
