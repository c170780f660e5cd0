/*
 * Exercises the prompt layer and the Qt host. It covers how filter strings are turned into Qt's
 * form, and a scripted prompt object that hands out queued answers and then falls back to cautious
 * ones. It checks the font dialog's round trip through a stored LOGFONT, where file dialogs open,
 * and the host's progress, Esc and quit handling. Dialog tests install a ScopedModalRunner whose
 * callback plays the user inside the modal dialog and returns its result, so ChooseFont runs
 * without a person. Each widget test calls App() first so that a QApplication exists.
 */
#include "platform/ui/prompts.h"

#include <gtest/gtest.h>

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

#include "fontdialog.h"
#include "platform/ui/modal.h"
#include "platform/ui/qthost.h"
#include "uiapp.h"

using namespace kyp;
using namespace kyp::ui;

namespace {
using uitest::App;
}  // namespace

TEST(Prompts, FilterConversion) {
  // Entries are description|pattern pairs ended by "||". Only the descriptions are kept, joined by
  // ";;", and the ';' between patterns inside a description becomes a space.
  EXPECT_EQ(QtFilter("模板文件 (*.ktm)|*.ktm||"), QString::fromUtf8("模板文件 (*.ktm)"));
  EXPECT_EQ(QtFilter("图片 (*.bmp;*.dib)|*.bmp;*.dib|所有文件 (*.*)|*.*||"),
            QString::fromUtf8("图片 (*.bmp *.dib);;所有文件 (*.*)"));
}

TEST(Prompts, ScriptedAnswersAndSafeDefaults) {
  ScriptedPrompts p;
  p.messageAnswers = {IDYES};
  EXPECT_EQ(p.MessageBox(nullptr, "q1", mb::YESNO), IDYES);
  // The single queued answer went to q1, so from here the defaults apply: IDNO for a yes/no
  // question and IDCANCEL when cancel is offered.
  EXPECT_EQ(p.MessageBox(nullptr, "q2", mb::YESNO), IDNO);
  EXPECT_EQ(p.MessageBox(nullptr, "q3", mb::YESNOCANCEL), IDCANCEL);
  // Paths are consumed in order: the first feeds OpenFile, and the nullopt makes the next prompt,
  // SaveFile, report a cancel.
  p.paths = {std::string("/tmp/a.kpj"), std::nullopt};
  std::string path;
  EXPECT_TRUE(p.OpenFile(nullptr, {}, path));
  EXPECT_EQ(path, "/tmp/a.kpj");
  EXPECT_FALSE(p.SaveFile(nullptr, {}, path));
  // Every prompt is recorded, answered or defaulted: three message boxes plus two file prompts.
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
  // Plays a user who presses OK without touching anything and returns the dialog's result, as exec
  // would.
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
  // Whole-struct equality also covers fields not checked one by one, such as lfCharSet and
  // lfQuality.
  EXPECT_TRUE(font == stored);
}

// The dialog opens on the stored font as this machine draws it (the face's substitute, the style
// nearest to its weight and slant, its height in points), and what the user then picks is stored.
TEST(Prompts, FontDialogShowsTheStoredFontAndStoresWhatIsPicked) {
  App();
  auto logfont = [](const char* face, int32_t height, int32_t weight, uint8_t italic) {
    LOGFONT f;
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfItalic = italic;
    f.lfCharSet = 134;
    f.SetFaceName(face);
    return f;
  };
  enum Pick { kRegular, kItalic, kBold, kSize14 };
  struct Case {
    const char* name;
    LOGFONT stored;
    bool bold, slanted;
    const char* points;
    Pick pick;
    int32_t height, weight;
    uint8_t italic;
  };
  // A style pick keeps the stored height and a size pick keeps the weight and slant. The -16 shown
  // as 12 points gives 14 points as -19 (16×14/12 = 18.67, rounded). A positive cell height, 15,
  // shows as 9 points and is stored back unchanged.
  const Case cases[] = {
      {"900 italic, regular picked", logfont("Arial", -16, 900, 1), true, true, "12", kRegular, -16, 400, 0},
      {"900 italic, italic picked", logfont("Arial", -16, 900, 1), true, true, "12", kItalic, -16, 400, 1},
      {"900 italic, a size picked", logfont("Arial", -16, 900, 1), true, true, "12", kSize14, -19, 900, 1},
      {"a cell height, bold picked", logfont("Arial", 15, 400, 0), false, false, "9", kBold, 15, 700, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The family Qt actually resolves the stored face to here. It is matched by prefix because the
    // dialog may append a maker.
    const QString substitute = QFontInfo(QFont(Q(c.stored.FaceName()))).family();
    ScopedModalRunner person([&](QDialog& dlg) {
      kyptest::FontDialogDriver d;
      if (!d.Attach(dlg)) {
        ADD_FAILURE() << "not the font dialog";
        return int(QDialog::Rejected);
      }
      EXPECT_TRUE(d.Family().startsWith(substitute)) << d.Family().toStdString() << " for " << substitute.toStdString();
      EXPECT_EQ(d.StyleIsBold(), c.bold) << d.Style().toStdString();
      EXPECT_EQ(d.StyleIsSlanted(), c.slanted) << d.Style().toStdString();
      EXPECT_EQ(d.Size().toStdString(), c.points);
      switch (c.pick) {
        case kRegular: EXPECT_TRUE(d.ClickStyle(400, false)); break;
        case kItalic: EXPECT_TRUE(d.ClickStyle(400, true)); break;
        case kBold: EXPECT_TRUE(d.ClickStyle(700, false)); break;
        case kSize14: EXPECT_TRUE(d.ClickSize(14)); break;
      }
      return d.PressOk();
    });
    LOGFONT font = c.stored;
    ASSERT_TRUE(QtPrompts().ChooseFont(nullptr, font));
    // The stored face name survives even though the dialog showed its substitute.
    EXPECT_EQ(font.FaceName(), c.stored.FaceName());
    EXPECT_EQ(font.lfHeight, c.height);
    EXPECT_EQ(font.lfWeight, c.weight);
    EXPECT_EQ(font.lfItalic, c.italic);
    EXPECT_EQ(font.lfCharSet, 134);
  }
}

// Fonts of one family from two makers are listed as "Family [maker]"; the file keeps the family.
TEST(Prompts, FontDialogStoresAFamilyByItsNameAlone) {
  App();
  QString listed;
  ScopedModalRunner person([&](QDialog& dlg) {
    kyptest::FontDialogDriver d;
    if (!d.Attach(dlg)) return int(QDialog::Rejected);
    listed = d.ClickFamilyWithMaker();
    return d.PressOk();
  });
  LOGFONT font;
  font.lfHeight = -12;
  font.SetFaceName("Arial");
  ASSERT_TRUE(QtPrompts().ChooseFont(nullptr, font));
  // Skipped only after ChooseFont has run, so the dialog was still closed normally.
  if (listed.isEmpty()) GTEST_SKIP() << "no family of two makers on this machine";
  // "Family [maker]" is cut at " [" to leave just the family.
  EXPECT_EQ(font.FaceName(), listed.left(listed.indexOf(" [")).toStdString());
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
    // Both sides are made absolute so that a trailing slash or a relative form does not matter.
    // The missing "out" folder falls back to project, and the earlier dialog's v1 never appears.
    EXPECT_EQ(S(QDir(NewFileDialog(nullptr, o, true)->directory()).absolutePath()), S(QDir(c.start).absolutePath()))
        << c.name;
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
  // The position is in hundredths of a percent: 1234 shows as "12.34 %".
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
  // The pump dispatches the queued key events and reports that no quit was requested.
  EXPECT_TRUE(host.PumpMessages());
  EXPECT_TRUE(host.IsEscapeDown());
  // The first query consumes the press, so the same press is never reported twice.
  EXPECT_FALSE(host.IsEscapeDown());

  // ScopedPrompts routes the host's message box to the scripted prompts, which answer IDYES.
  prompts.messageAnswers = {IDYES};
  EXPECT_EQ(host.MessageBox("你想要停止吗？", mb::YESNO | mb::ICONQUESTION), IDYES);
  EXPECT_TRUE(host.PumpMessages());
  host.RequestQuit();
  // After RequestQuit the pump returns false so the caller can stop.
  EXPECT_FALSE(host.PumpMessages());
}
