#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/modal.h"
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

// OK on the font dialog as it opened keeps the stored font, even a face this machine lacks.
TEST(Prompts, FontDialogOkWithoutChangeKeepsTheStoredFont) {
  App();
  LOGFONT stored;
  stored.lfHeight = 50;
  stored.lfWeight = 900;
  stored.lfItalic = 1;
  stored.lfCharSet = 1;
  stored.lfQuality = 2;
  stored.SetFaceName("Arial");
  ScopedModalRunner pressOk([](QDialog& dlg) {
    dlg.show();
    auto* box = dlg.findChild<QDialogButtonBox*>();
    EXPECT_NE(box, nullptr);
    if (box) QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    return dlg.result();
  });
  LOGFONT font = stored;
  ASSERT_TRUE(QtPrompts().ChooseFont(nullptr, font));
  EXPECT_EQ(font.FaceName(), "Arial");
  EXPECT_EQ(font.lfWeight, 900);
  EXPECT_EQ(font.lfItalic, 1);
  EXPECT_EQ(font.lfHeight, 50);
  EXPECT_TRUE(font == stored);
}

// A file dialog starts where its file belongs, never in the folder an earlier dialog was left in.
TEST(Prompts, FileDialogsStartWhereTheirFileBelongs) {
  App();
  QTemporaryDir tmp;
  const QString v1 = tmp.path() + "/v1.0", project = tmp.path() + "/project";
  ASSERT_TRUE(QDir().mkpath(v1) && QDir().mkpath(project));
  { QFileDialog earlier(nullptr, {}, v1); }  // a folder picked for the old version
  const struct {
    const char* name;
    std::string folder, file;
    QString start;
  } cases[] = {
      {"a new document", "", "Untitled.fns", QDir::homePath()},
      {"the document's folder", S(project) + "/", "a.fns", project},
      {"a full path whose folder is gone", "", S(project) + "/out/x.exe", project},
  };
  for (const auto& c : cases) {
    FileDialogOptions o;
    o.initialFolder = c.folder;
    o.initialName = c.file;
    EXPECT_EQ(S(QDir(NewFileDialog(nullptr, o, true)->directory()).absolutePath()), S(QDir(c.start).absolutePath())) << c.name;
  }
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

  // A press that a pump dispatches is a request to stop, reported once.
  QTimer::singleShot(0, &w, [&w] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
  });
  EXPECT_TRUE(host.PumpMessages());
  EXPECT_TRUE(host.IsEscapeDown());
  EXPECT_FALSE(host.IsEscapeDown());

  prompts.messageAnswers = {IDYES};
  EXPECT_EQ(host.MessageBox("你想要停止吗？", mb::YESNO | mb::ICONQUESTION), IDYES);
  EXPECT_TRUE(host.PumpMessages());
  host.RequestQuit();
  EXPECT_FALSE(host.PumpMessages());
}
