// The installer builder in its shell: the recent files of the File menu reopen their projects
// when clicked, and saving over a project that another window saved since asks first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <optional>

#include "dialogs_testutil.h"
#include "installer/app/app.h"
#include "installer/app/document.h"
#include "installer/app/mainframe.h"
#include "installer/app/prefsdlg.h"
#include "installer/model/version.h"
#include "menuclicks.h"
#include "platform/host.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/docview.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "resources/shared_ids.h"
#include "scopedenv.h"
#include "testutil.h"

using namespace kyp;

namespace {

class ShellTest : public ::testing::Test, protected dialogtest::AppSandbox {
 protected:
  void SetUp() override {
    TheApp() = AppFlags{};
    // The window starts without the new-project wizard.
    GeneralSettings().SetInt(kPrefWizard, 0);
  }
  void TearDown() override { TheApp() = AppFlags{}; }
  // A saved project whose output path tells it apart.
  std::string SaveProject(const std::string& name, const std::string& output) {
    CKSBDoc doc;
    doc.OnNewDocument();
    doc.project.outputPath = output;
    const std::string path = dir / name;
    EXPECT_TRUE(doc.OnSaveDocument(path));
    return path;
  }
  std::string OutputOf(const std::string& path) {
    CKSBDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(path));
    return doc.project.outputPath;
  }

  ScopedNoRescan rescan{true};
  ScopedModalRunner modal{[](QDialog& d) { return d.result(); }};
};

}  // namespace

// File menu: the entries sit numbered from 1 in the placeholder's place, between Preferences
// and Exit; a click on one reopens its project.
TEST_F(ShellTest, RecentFilesReopenFromTheirPlaceInTheFileMenu) {
  const std::string a = SaveProject("a.kpj", "/out/a.exe"), b = SaveProject("b.kpj", "/out/b.exe"),
                    c = SaveProject("c.kpj", "/out/c.exe");
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame* frame = app.Frame();
  frame->resize(900, 700);
  frame->show();
  frame->activateWindow();
  for (const std::string& p : {a, b, c}) ASSERT_TRUE(app.OpenDocumentFile(p));

  QMenu* file = kyptest::ClickMenuBar(*frame, 0);
  ASSERT_TRUE(file && file->isVisible());
  std::vector<std::string> texts = kyptest::VisibleTexts(file);
  const std::vector<std::string> tail = {"参数选择(&P)", "-", "&1 " + c, "&2 " + b, "&3 " + a, "-", "退出(&X)"};
  ASSERT_GE(texts.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(texts.end() - tail.size(), texts.end()), tail);

  // Entry 3 (a), then entry 3 again (now b), then entry 1 (b, the latest).
  for (const auto& [entry, expected] : std::vector<std::pair<int, std::string>>{{3, a}, {3, b}, {1, b}}) {
    SCOPED_TRACE(entry);
    if (!file->isVisible()) file = kyptest::ClickMenuBar(*frame, 0);
    std::vector<QAction*> entries = kyptest::VisibleEntries(file);
    const size_t exit = entries.size() - 1;
    QAction* clicked = entries[exit - 5 + entry];
    ASSERT_EQ(clicked->text().toStdString().substr(0, 3), "&" + std::to_string(entry) + " ");
    kyptest::ClickMenuEntry(file, clicked);
    EXPECT_EQ(app.Doc()->GetPathName(), expected);
    EXPECT_EQ(app.Doc()->project.outputPath, "/out/" + hostpath::FileName(expected).substr(0, 1) + ".exe");
    EXPECT_EQ(app.DocManager()->RecentFiles().front(), expected);
  }
  frame->close();
  app.ExitInstance(0);
}

// Two windows on one project: the other saved since this one opened it. No keeps the other's
// file and this window's changes; Yes overwrites.
TEST_F(ShellTest, SavingOverAProjectChangedOnDiskAsksFirst) {
  const std::string p = SaveProject("p.kpj", "/out/first.exe");
  CKSBApp app;
  ASSERT_TRUE(app.InitInstance({p}));
  app.Doc()->project.outputPath = "/out/mine.exe";
  app.Doc()->SetModifiedFlag(true);
  // Saved twice in a row by this window: nothing to ask.
  ASSERT_TRUE(app.Frame()->Commands().Execute(ID_FILE_SAVE));
  ASSERT_TRUE(app.Frame()->Commands().Execute(ID_FILE_SAVE));
  EXPECT_TRUE(prompts.calls.empty());
  EXPECT_EQ(OutputOf(p), "/out/mine.exe");

  {
    CKSBDoc other;
    ASSERT_TRUE(other.OnOpenDocument(p));
    other.project.outputPath = "/out/other.exe";
    ASSERT_TRUE(other.OnSaveDocument(p));
  }
  app.Doc()->project.outputPath = "/out/mine2.exe";
  app.Doc()->SetModifiedFlag(true);
  const std::string question = ReplacePercentS(ResString(IDS_ASK_OVERWRITE_CHANGED), {p});
  prompts.messageAnswers = {IDNO};
  app.Frame()->Commands().Execute(ID_FILE_SAVE);
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].text, question);
  EXPECT_EQ(prompts.calls[0].flags, unsigned(mb::YESNO | mb::ICONWARNING));
  EXPECT_EQ(OutputOf(p), "/out/other.exe");
  EXPECT_TRUE(app.Doc()->IsModified());

  prompts.messageAnswers = {IDYES};
  app.Frame()->Commands().Execute(ID_FILE_SAVE);
  ASSERT_EQ(prompts.calls.size(), 2u);
  EXPECT_EQ(prompts.calls[1].text, question);
  EXPECT_EQ(OutputOf(p), "/out/mine2.exe");
  EXPECT_FALSE(app.Doc()->IsModified());
  app.ExitInstance(0);
}
