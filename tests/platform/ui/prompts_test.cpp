#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <gtest/gtest.h>

#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"

#include "uiapp.h"

using namespace kyp;
using namespace kyp::ui;

namespace {
using uitest::App;
}  // namespace

TEST(Prompts, FilterConversion) {
  EXPECT_EQ(QtFilter("模板文件 (*.ktm)|*.ktm||"), QString::fromUtf8("模板文件 (*.ktm)"));
  EXPECT_EQ(QtFilter("图片 (*.bmp;*.dib)|*.bmp;*.dib|所有文件 (*.*)|*.*||"),
            QString::fromUtf8("图片 (*.bmp *.dib);;所有文件 (*.*)"));
}

TEST(Prompts, ScriptedAnswersAndSafeDefaults) {
  ScriptedPrompts p;
  p.messageAnswers = {IDYES};
  EXPECT_EQ(p.MessageBox(nullptr, "q1", mb::YESNO), IDYES);
  EXPECT_EQ(p.MessageBox(nullptr, "q2", mb::YESNO), IDNO);
  EXPECT_EQ(p.MessageBox(nullptr, "q3", mb::YESNOCANCEL), IDCANCEL);
  p.paths = {std::string("/tmp/a.kpj"), std::nullopt};
  std::string path;
  EXPECT_TRUE(p.OpenFile(nullptr, {}, path));
  EXPECT_EQ(path, "/tmp/a.kpj");
  EXPECT_FALSE(p.SaveFile(nullptr, {}, path));
  ASSERT_EQ(p.calls.size(), 5u);
  EXPECT_EQ(p.calls[0].text, "q1");
}

TEST(QtHost, ProgressEscapeAndQuit) {
  App();
  QMainWindow w;
  QtHost host;
  host.Attach(w.statusBar(), &w);
  ScriptedPrompts prompts;
  ScopedPrompts usePrompts(&prompts);
  host.ShowProgress(true);
  host.SetProgress(1234, FormatProgress(1234));
  EXPECT_EQ(host.progressBar()->value(), 1234);
  EXPECT_EQ(host.progressLabel()->text(), "12.34 %");

  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&w, &press);
  EXPECT_TRUE(host.IsEscapeDown());
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&w, &release);
  EXPECT_FALSE(host.IsEscapeDown());

  prompts.messageAnswers = {IDYES};
  EXPECT_EQ(host.MessageBox("你想要停止吗？", mb::YESNO | mb::ICONQUESTION), IDYES);
  EXPECT_TRUE(host.PumpMessages());
  host.RequestQuit();
  EXPECT_FALSE(host.PumpMessages());
}
