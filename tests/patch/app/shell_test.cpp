// Fennick in its shell: the recent files of the File menu reopen their settings when clicked,
// saving over settings that another window saved since asks first, the file list's options
// sub-menu is greyed without a selection, and the zone dialog's size label shows whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <optional>

#include "fennick_testutil.h"
#include "menuclicks.h"
#include "patch/app/app.h"
#include "patch/app/document.h"
#include "patch/app/filespage.h"
#include "patch/app/mainframe.h"
#include "patch/app/sheet.h"
#include "patch/app/textspage.h"
#include "patch/app/view.h"
#include "patch/app/zonedlg.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "realinput.h"
#include "resources/fennick/resource.h"
#include "resources/shared_ids.h"
#include "scopedenv.h"

namespace kyp::fennick {
namespace {

class FennickShell : public ::testing::Test {
 protected:
  void SetUp() override {
    test::App();
    xdgData.emplace("XDG_DATA_HOME", dir / "xdg");
    root = dir.str();
    test::MakeVersions(root);
  }
  // Settings over the test versions whose output tells them apart.
  std::string Save(const std::string& name, const std::string& output) {
    const std::string path = root + name;
    test::SaveSettings(test::MakeSettings(root, output), path);
    return path;
  }
  std::string OutputOf(const std::string& path) {
    CFennickDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(path));
    return doc.Data() ? doc.Data()->outputFile : std::string();
  }

  kyptest::ScratchDir dir;
  std::optional<kyptest::ScopedEnv> xdgData;
  std::string root;
  test::ScratchProfile profile;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
  ScopedModalRunner modal{[](QDialog& d) { return d.result(); }};
};

}  // namespace

// File menu: four entries numbered from 1 in the placeholder's place, between Preferences and
// Exit; a click on one reopens its settings.
TEST_F(FennickShell, RecentFilesReopenFromTheirPlaceInTheFileMenu) {
  std::vector<std::string> files;
  for (const char* n : {"a", "b", "c", "d", "e"}) files.push_back(Save(std::string(n) + ".fns", root + n + ".exe"));
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame* frame = app.Frame();
  frame->resize(900, 620);
  frame->show();
  frame->activateWindow();
  for (const std::string& f : files) ASSERT_TRUE(app.OpenDocumentFile(f));

  QMenu* file = kyptest::ClickMenuBar(*frame, 0);
  ASSERT_TRUE(file && file->isVisible());
  const std::vector<std::string> texts = kyptest::VisibleTexts(file);
  const std::vector<std::string> tail = {"参数选择(&P)",   "-", "&1 " + files[4], "&2 " + files[3], "&3 " + files[2],
                                         "&4 " + files[1], "-", "退出(&X)"};
  ASSERT_GE(texts.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(texts.end() - tail.size(), texts.end()), tail);

  // Entry 4 (b), entry 1 (b again, now the latest), entry 2 (e).
  const std::pair<int, std::string> clicks[] = {{4, files[1]}, {1, files[1]}, {2, files[4]}};
  for (const auto& [entry, expected] : clicks) {
    SCOPED_TRACE(entry);
    if (!file->isVisible()) file = kyptest::ClickMenuBar(*frame, 0);
    const std::vector<QAction*> entries = kyptest::VisibleEntries(file);
    QAction* clicked = entries[entries.size() - 7 + entry];
    ASSERT_EQ(clicked->text().toStdString().substr(0, 3), "&" + std::to_string(entry) + " ");
    kyptest::ClickMenuEntry(file, clicked);
    EXPECT_EQ(app.Doc()->GetPathName(), expected);
    ASSERT_TRUE(app.Doc()->Data());
    EXPECT_EQ(app.Doc()->Data()->outputFile, hostpath::ChangeExtension(expected, ".exe"));
    EXPECT_EQ(app.DocManager()->RecentFiles().front(), expected);
  }
  frame->close();
  app.ExitInstance(0);
}

// Two windows on one settings file: the other saved since this one opened it. No keeps the
// other's file and this window's changes; Yes overwrites.
TEST_F(FennickShell, SavingOverSettingsChangedOnDiskAsksFirst) {
  const std::string p = Save("p.fns", root + "first.exe");
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({p}));
  app.Doc()->Data()->outputFile = root + "mine.exe";
  app.Doc()->SetModifiedFlag(true);
  ASSERT_TRUE(app.Frame()->Commands().Execute(ID_FILE_SAVE));
  ASSERT_TRUE(app.Frame()->Commands().Execute(ID_FILE_SAVE));
  EXPECT_TRUE(prompts.calls.empty());
  EXPECT_EQ(OutputOf(p), root + "mine.exe");

  test::SaveSettings(test::MakeSettings(root, root + "other.exe"), p + ".new");
  std::filesystem::rename(p + ".new", p);
  app.Doc()->Data()->outputFile = root + "mine2.exe";
  app.Doc()->SetModifiedFlag(true);
  const std::string question = ReplacePercentS(ResString(IDS_ASK_OVERWRITE_CHANGED), {p});
  prompts.messageAnswers = {IDNO};
  app.Frame()->Commands().Execute(ID_FILE_SAVE);
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].text, question);
  EXPECT_EQ(OutputOf(p), root + "other.exe");
  EXPECT_TRUE(app.Doc()->IsModified());

  prompts.messageAnswers = {IDYES};
  app.Frame()->Commands().Execute(ID_FILE_SAVE);
  ASSERT_EQ(prompts.calls.size(), 2u);
  EXPECT_EQ(OutputOf(p), root + "mine2.exe");
  EXPECT_FALSE(app.Doc()->IsModified());
  app.ExitInstance(0);
}

// The file list's context menu without a selected row: the options sub-menu is there, greyed,
// in the menu the program really shows.
TEST_F(FennickShell, OptionsSubmenuIsGreyedWithoutASelection) {
  const std::string p = Save("s.fns", root + "out.exe");
  CFennickApp app(&profile.Get());
  ASSERT_TRUE(app.InitInstance({p}));
  app.Frame()->resize(900, 620);
  app.Frame()->show();
  CPatchSheet* sheet = app.View()->Sheet();
  auto* page = static_cast<CFilesPage*>(sheet->Page(IDD_FILES_PAGE));
  for (size_t i = 0; i < sheet->Pages().size(); ++i)
    if (sheet->Pages()[i] == page) sheet->setCurrentIndex(static_cast<int>(i));
  QTreeWidget* list = page->FileList();
  ASSERT_GT(list->topLevelItemCount(), 0);

  ui::QtPrompts real;
  ui::ScopedPrompts useReal(&real);
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected);
    list->clearSelection();
    if (selected) list->topLevelItem(0)->setSelected(true);
    std::optional<bool> optionsEnabled;
    // Once the popup shows: read its sub-menu's state, then close it.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* a : menu->actions())
        if (a->menu() && a->text().startsWith(QString::fromUtf8("选项"))) optionsEnabled = a->isEnabled();
      menu->close();
    });
    emit list->customContextMenuRequested(QPoint(5, 5));
    ASSERT_TRUE(optionsEnabled.has_value());
    EXPECT_EQ(*optionsEnabled, selected);
  }
  app.ExitInstance(0);
}

// The size label's two lines fit its rectangle at the dialog's font.
TEST_F(FennickShell, ZoneDialogSizeLabelIsWhole) {
  CPatchData settings = test::MakeSettings(root, root + "out.exe");
  CExcludedZoneDlg dlg(CExcludedZone(), &settings, "a.txt", nullptr);
  dlg.Initialize();
  QLabel* size = nullptr;
  for (QLabel* l : dlg.findChildren<QLabel*>())
    if (l->text().startsWith(QString::fromUtf8("大小"))) size = l;
  ASSERT_NE(size, nullptr);
  ASSERT_TRUE(size->text().contains('\n'));
  const QSize needed = QFontMetrics(size->font()).size(0, size->text());
  EXPECT_LE(needed.width(), size->contentsRect().width());
  EXPECT_LE(needed.height(), size->contentsRect().height());
}

// Text typed into the wizard texts list's open editor, or into the new-version folder while it
// still has the focus, is saved by Ctrl+S; closing the window asks about it.
TEST_F(FennickShell, SaveAndCloseTakeWhatIsBeingTyped) {
  const std::string p = Save("p.fns", root + "out.exe");
  for (bool folder : {false, true})
    for (bool save : {true, false}) {
      SCOPED_TRACE(std::string(folder ? "folder" : "texts") + (save ? ", Ctrl+S" : ", close"));
      CFennickApp app(&profile.Get());
      ASSERT_TRUE(app.InitInstance({p}));
      CMainFrame* frame = app.Frame();
      frame->resize(900, 700);
      ASSERT_TRUE(kyptest::ShowActive(frame));
      CPatchSheet* sheet = app.View()->Sheet();
      QWidget* typing = nullptr;
      std::string typed, stored;
      if (folder) {
        auto* page = dynamic_cast<CFilesPage*>(sheet->Page(IDD_FILES_PAGE));
        sheet->setCurrentWidget(page);
        page->EnsureCreated();
        typing = page->Controls().Item(IDC_FILES_NEW_DIR);
        typed = root + "old2";
        stored = root + "old2/";
        kyptest::TypeIntoField(typing, QString::fromStdString(typed), false);
      } else {
        auto* page = dynamic_cast<CWizardPagesPage*>(sheet->Page(IDD_TEXTS_PAGE));
        sheet->setCurrentWidget(page);
        page->EnsureCreated();
        kyptest::ClickRow(page->TextList(), 0);
        QTest::keyClick(page->TextList(), Qt::Key_F2);
        typing = QApplication::focusWidget();
        ASSERT_NE(qobject_cast<QLineEdit*>(typing), nullptr);
        typed = stored = "Hello";
        QTest::keyClick(typing, Qt::Key_A, Qt::ControlModifier);
        kyptest::Type(typing, QString::fromStdString(typed));
      }
      ASSERT_FALSE(app.Doc()->IsModified());
      auto storedIn = [folder](CPatchData* d) -> std::string {
        if (!d) return {};
        return folder ? d->newDir : d->texts[0][0];
      };
      prompts.calls.clear();
      if (save) {
        QTest::keyClick(typing, Qt::Key_S, Qt::ControlModifier);
        CFennickDoc saved;
        ASSERT_TRUE(saved.OnOpenDocument(p));
        EXPECT_EQ(storedIn(saved.Data()), stored);
        EXPECT_FALSE(app.Doc()->IsModified());
      } else {
        prompts.messageAnswers = {IDCANCEL};
        frame->close();
        ASSERT_EQ(prompts.calls.size(), 1u);
        EXPECT_EQ(prompts.calls[0].text, ReplacePercentS(ResString(IDS_ASK_SAVE_CHANGES), {"p.fns"}));
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(storedIn(app.Doc()->Data()), stored);
      }
      app.Doc()->SetModifiedFlag(false);
      frame->close();
      app.ExitInstance(0);
      Save("p.fns", root + "out.exe");
    }
}

}  // namespace kyp::fennick
