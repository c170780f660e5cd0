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
