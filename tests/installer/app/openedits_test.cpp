// Text typed into a row whose in-place editor is still open belongs to the document: Ctrl+S saves
// it and clears the modified mark, closing the window asks the save question about it, and a
// build takes it. Each of the project's in-place lists, driven in the program's window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <optional>

#include "dialogs_testutil.h"
#include "installer/app/app.h"
#include "installer/app/document.h"
#include "installer/app/filespage.h"
#include "installer/app/mainframe.h"
#include "installer/app/prefsdlg.h"
#include "installer/app/sheet.h"
#include "installer/app/textspage.h"
#include "installer/app/uninstpage.h"
#include "installer/app/view.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/editlist.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "realinput.h"
#include "resources/kyp/resource.h"
#include "resources/shared_ids.h"
#include "scopedenv.h"
#include "testutil.h"

namespace kyp {
namespace {

// The four in-place lists the test edits, and the two ways each round ends.
enum class List { kWizardTexts, kUninstallerTexts, kUninstallerKeys, kFolders };
enum class End { kCtrlS, kClose };

// Each test starts from default AppFlags, with kPrefWizard set to 0 and a freshly written project
// file at path.
class OpenEdits : public ::testing::Test, protected dialogtest::AppSandbox {
 protected:
  void SetUp() override {
    TheApp() = AppFlags{};
    GeneralSettings().SetInt(kPrefWizard, 0);
    WriteProject();
  }
  void TearDown() override { TheApp() = AppFlags{}; }
  // Writes folders a and b but scans only a, so the folder case can type b as a real, different
  // folder. Sets the text rows and key that OpenEditor's rows show, then saves to p.kpj.
  void WriteProject() {
    kyptest::WriteFile(dir / "a/one.txt", "1");
    kyptest::WriteFile(dir / "b/two.txt", "2");
    CKSBDoc doc;
    doc.OnNewDocument();
    CData& v = doc.project.versions[0];
    v.RescanFolders({dir.str() + "a/"}, {});
    v.texts[0][1] = "welcome";
    v.texts[9][1] = "uninstall";
    v.registryKeysToDelete = {"Software\\One"};
    path = dir / "p.kpj";
    ASSERT_TRUE(doc.OnSaveDocument(path));
  }
  // What the saved project keeps where the list's row 0 or 1 shows.
  std::string Saved(List list) {
    CKSBDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(path));
    return Stored(doc, list);
  }
  // Reads a document that is already open; an empty key or folder list gives "".
  static std::string Stored(CKSBDoc& doc, List list) {
    CData& v = doc.project.versions[0];
    switch (list) {
      case List::kWizardTexts: return v.texts.Text(0, 1);
      case List::kUninstallerTexts: return v.texts.Text(9, 1);
      case List::kUninstallerKeys: return v.registryKeysToDelete.empty() ? "" : v.registryKeysToDelete[0];
      case List::kFolders: return v.sourceFolders.empty() ? "" : v.sourceFolders[0];
    }
    return {};
  }
  // Shows the list's page and opens the row's editor with a double click, as a person does.
  static QLineEdit* OpenEditor(CKSBSheet* sheet, List list) {
    QAbstractItemView* view = nullptr;
    int row = 1;
    auto show = [sheet](uint32_t idd) {
      ui::CSheetPage* page = sheet->Page(idd);
      sheet->setCurrentWidget(page);
      page->EnsureCreated();
      return page;
    };
    switch (list) {
      case List::kWizardTexts: {
        auto* page = dynamic_cast<CWizardPagesPage*>(show(IDD_PAGE_TEXTS));
        // The wizard text list shows a page's texts only after that page's row is clicked in the
        // page list.
        kyptest::ClickRow(page->PageList()->List(), 0);
        view = page->TextList();
        break;
      }
      case List::kUninstallerTexts:
      case List::kUninstallerKeys: {
        auto* page = dynamic_cast<CUninstPage*>(show(IDD_PAGE_UNINSTALL));
        const int tab = list == List::kUninstallerTexts ? 1 : 2;
        page->OptionSheet()->setCurrentIndex(tab);
        auto* child = dynamic_cast<ui::CLayoutPage*>(page->OptionSheet()->widget(tab));
        child->EnsureCreated();
        if (list == List::kUninstallerTexts) {
          view = dynamic_cast<CUnOptTexts*>(child)->List();
        } else {
          view = dynamic_cast<CUnOptKeys*>(child)->List();
          row = 0;
        }
        break;
      }
      case List::kFolders:
        view = dynamic_cast<CFilesPage*>(show(IDD_PAGE_FILES))->Folders()->List();
        row = 0;
        break;
    }
    if (!view) return nullptr;
    kyptest::DoubleClickRow(view, row);
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
  }

  // Every modal dialog opened during a round is answered by this callback, which returns the
  // dialog's own current result.
  ScopedModalRunner modal{[](QDialog& d) { return d.result(); }};
  std::string path;
};

// Each of the four lists is tried with both endings. Every round opens a new app on the freshly
// written project. The folder case stores the typed "b" with a trailing slash.
TEST_F(OpenEdits, SaveAndCloseTakeWhatTheOpenEditorHolds) {
  struct Case {
    List list;
    std::string typed, stored;
  };
  const Case cases[] = {{List::kWizardTexts, "Hello", "Hello"},
                        {List::kUninstallerTexts, "Bye", "Bye"},
                        {List::kUninstallerKeys, "Software\\New", "Software\\New"},
                        {List::kFolders, dir.str() + "b", dir.str() + "b/"}};
  for (const Case& c : cases)
    for (End end : {End::kCtrlS, End::kClose}) {
      SCOPED_TRACE("list " + std::to_string(int(c.list)) + (end == End::kCtrlS ? ", Ctrl+S" : ", close"));
      CKSBApp app;
      ASSERT_TRUE(app.InitInstance({path}));
      CMainFrame* frame = app.Frame();
      frame->resize(900, 700);
      ASSERT_TRUE(kyptest::ShowActive(frame));
      QLineEdit* editor = OpenEditor(app.View()->Sheet(), c.list);
      ASSERT_NE(editor, nullptr);
      // Ctrl+A selects the row's current text so that typing replaces it.
      QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
      kyptest::Type(editor, QString::fromStdString(c.typed));
      // The document is not yet marked modified while the editor is open, so Save and Close must
      // commit the editor's text themselves.
      ASSERT_FALSE(app.Doc()->IsModified());
      prompts.calls.clear();
      if (end == End::kCtrlS) {
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        // Saved reopens the file from disk, so this checks what Ctrl+S wrote, not the document in
        // memory.
        EXPECT_EQ(Saved(c.list), c.stored);
        EXPECT_FALSE(app.Doc()->IsModified());
        EXPECT_FALSE(frame->windowTitle().endsWith('*')) << frame->windowTitle().toStdString();
        EXPECT_TRUE(prompts.calls.empty());
      } else {
        // Cancel keeps the window open with the text in the document.
        prompts.messageAnswers = {IDCANCEL};
        frame->close();
        ASSERT_EQ(prompts.calls.size(), 1u);
        // The save question names the file "p.kpj".
        EXPECT_EQ(prompts.calls[0].text, ReplacePercentS(ResString(IDS_ASK_SAVE_CHANGES), {"p.kpj"}));
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(Stored(*app.Doc(), c.list), c.stored);
        EXPECT_TRUE(frame->windowTitle().endsWith('*'));
      }
      // Cleared so that the final close asks nothing. WriteProject then rewrites the file, which
      // Ctrl+S has overwritten.
      app.Doc()->SetModifiedFlag(false);
      frame->close();
      app.ExitInstance(0);
      WriteProject();  // back as it was for the next round
    }
}

}  // namespace
}  // namespace kyp
