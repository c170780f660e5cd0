// The project's lists driven by mouse and keys: an in-place edit ended with Tab, Shift+Tab,
// Enter, a click elsewhere or a click on another page lands in the row it began in; a click on a
// page of the wizard texts page shows that page's texts; a key added while another new one is
// open leaves no empty key; line breaks typed in the write-operation editors are CR LF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "dialogs_testutil.h"
#include "installer/app/document.h"
#include "installer/app/filespage.h"
#include "installer/app/textspage.h"
#include "installer/app/uninstpage.h"
#include "installer/app/writeopdlgs.h"
#include "installer/model/project.h"
#include "platform/ui/editlist.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

// Centre of the row's first column in viewport coordinates, which is where the mouse clicks below
// are sent.
QPoint RowCenter(QAbstractItemView* view, int row) { return view->visualRect(view->model()->index(row, 0)).center(); }
void ClickRow(QAbstractItemView* view, int row) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, RowCenter(view, row));
}
void ClickTab(QTabWidget* tabs, int index) {
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}
// An open in-place editor shows as a visible QLineEdit child of the viewport; hidden editors do
// not count.
bool EditorOpen(QAbstractItemView* view) {
  for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) return true;
  return false;
}

// Project with one version whose files come from folder a/, with folder b/ also on disk for the
// folders list to switch to, and two registry keys; the sheet is shown and made active so real
// mouse and key input reach it.
class ListEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    kyptest::WriteFile(dir / "a/one.txt", "1");
    kyptest::WriteFile(dir / "b/two.txt", "2");
    doc.OnNewDocument();
    V().RescanFolders({dir.str() + "a/"}, {});
    V().registryKeysToDelete = {"Software\\One", "Software\\Two"};
    sheet.CreatePages(&doc);
    sheet.resize(sheet.DesignedSize());
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
  }
  CData& V() { return doc.project.versions[0]; }
  template <class T>
  T* Show(uint32_t id) {
    auto* page = dynamic_cast<T*>(sheet.Page(id));
    sheet.setCurrentWidget(page);
    page->EnsureCreated();
    return page;
  }
  template <class T>
  T* ShowUninstaller(int tab) {
    auto* page = Show<CUninstPage>(431);
    page->OptionSheet()->setCurrentIndex(tab);
    auto* child = dynamic_cast<T*>(page->OptionSheet()->widget(tab));
    child->EnsureCreated();
    return child;
  }

  dialogtest::AppReady ready;
  kyptest::ScratchDir dir;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
  CKSBDoc doc;
  CKSBSheet sheet;
};

// The four lists and five ways of ending an edit; the test runs every pair, 4 × 5 = 20 cases.
enum class List { kWizardTexts, kUninstallerTexts, kUninstallerKeys, kFolders };
enum class End { kTab, kBacktab, kEnter, kClickElsewhere, kClickOtherPage };

// One list of the table: where an edit happens and where the project keeps each row.
struct Target {
  QAbstractItemView* view = nullptr;
  int row = 0;
  // Reads what the project holds for a row index; the keys and folders readers give an empty
  // string past the end, so the row after the edited one can be checked even when it does not
  // exist.
  std::function<std::string(int)> stored;
  QWidget* elsewhere = nullptr;          // another control of the same page
  std::function<void()> clickOtherPage;  // a click that shows another page
  // typed is entered into the editor; want is what must be stored, which differs where spaces are
  // trimmed or the folder gains its trailing slash.
  std::string typed, want;
};

TEST_F(ListEdits, AnEditEndsInTheRowItBeganIn) {
  const List lists[] = {List::kWizardTexts, List::kUninstallerTexts, List::kUninstallerKeys, List::kFolders};
  const End ends[] = {End::kTab, End::kBacktab, End::kEnter, End::kClickElsewhere, End::kClickOtherPage};
  const std::string dirA = dir.str() + "a/", dirB = dir.str() + "b/";
  for (List list : lists)
    for (End end : ends) {
      SCOPED_TRACE("list " + std::to_string(int(list)) + ", end " + std::to_string(int(end)));
      // Every case starts from the same data: texts, keys and the single folder are reset and
      // every created page refilled, so an earlier case's edit cannot leak into this one.
      V().texts[0][1] = "welcome";
      V().texts[0][2] = "next";
      V().texts[9][1] = "uninstall";
      V().texts[9][2] = "next";
      V().registryKeysToDelete = {"Software\\One", "Software\\Two"};
      // Rescanned only when it differs, since the folders case replaces a/ with b/.
      if (V().sourceFolders != std::vector<std::string>{dirA}) V().RescanFolders({dirA}, {});
      for (ui::CSheetPage* p : sheet.Pages())
        if (p->HasWindow()) p->UpdateFromData();
      doc.SetModifiedFlag(false);

      Target t;
      switch (list) {
        case List::kWizardTexts: {
          auto* page = Show<CWizardPagesPage>(IDD_PAGE_TEXTS);
          // Selects the first wizard page so the text list shows page type 0.
          ClickRow(page->PageList()->List(), 0);
          ASSERT_EQ(page->GetSelectedPageType(), 0);
          // Row 1 of that page's texts; clicking the title field ends the edit on the same page,
          // and clicking row 3 of the page list switches to another page's texts.
          t = {page->TextList(),
               1,
               [this](int r) { return V().texts.Text(0, r); },
               page->Controls().Item(IDC_TEXTS_TITLE),
               [page] { ClickRow(page->PageList()->List(), 3); },
               "Hello",
               "Hello"};
          break;
        }
        case List::kUninstallerTexts: {
          auto* texts = ShowUninstaller<CUnOptTexts>(1);
          auto* owner = dynamic_cast<CUninstPage*>(sheet.Page(IDD_PAGE_UNINSTALL));
          // Uninstaller texts are the type 9 rows; the other control is the uninstall page's file
          // field and the other page is the option sheet's first tab.
          t = {texts->List(),
               1,
               [this](int r) { return V().texts.Text(9, r); },
               owner->Controls().Item(IDC_UNINST_FILE),
               [owner] { ClickTab(owner->OptionSheet(), 0); },
               "Bye",
               "Bye"};
          break;
        }
        case List::kUninstallerKeys: {
          auto* keys = ShowUninstaller<CUnOptKeys>(2);
          auto* owner = dynamic_cast<CUninstPage*>(sheet.Page(IDD_PAGE_UNINSTALL));
          t = {keys->List(),
               0,
               [this](int r) {
                 return size_t(r) < V().registryKeysToDelete.size() ? V().registryKeysToDelete[size_t(r)] : "";
               },
               owner->Controls().Item(IDC_UNINST_FILE),
               [owner] { ClickTab(owner->OptionSheet(), 0); },
               " Software\\New ",
               "Software\\New"};
          break;
        }
        case List::kFolders: {
          auto* files = Show<CFilesPage>(425);
          // The folder is typed without its trailing slash and must be stored as b/ with it;
          // clicking sheet tab 1 leaves the Files page.
          t = {files->Folders()->List(),
               0,
               [this](int r) { return size_t(r) < V().sourceFolders.size() ? V().sourceFolders[size_t(r)] : ""; },
               files->FileList(),
               [this] { ClickTab(&sheet, 1); },
               dir.str() + "b",
               dirB};
          break;
        }
      }
      ASSERT_NE(t.view, nullptr);
      // Captured before editing so the checks below show the edit went into no neighbouring row.
      const std::string next = t.stored(t.row + 1);
      // Selected first: the double click lands on a row that is already selected.
      ClickRow(t.view, t.row);
      // The double click opens the in-place editor, which takes the focus.
      QTest::mouseDClick(t.view->viewport(), Qt::LeftButton, {}, RowCenter(t.view, t.row));
      auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      ASSERT_NE(editor, nullptr);
      // Ctrl+A selects the old text so the typed text replaces it.
      QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(editor, QString::fromStdString(t.typed));
      switch (end) {
        case End::kTab: QTest::keyClick(editor, Qt::Key_Tab); break;
        case End::kBacktab: QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier); break;
        case End::kEnter: QTest::keyClick(editor, Qt::Key_Return); break;
        case End::kClickElsewhere: QTest::mouseClick(t.elsewhere, Qt::LeftButton); break;
        case End::kClickOtherPage: t.clickOtherPage(); break;
      }
      // Pending events run so that a commit caused by a focus change or page switch happens before
      // the checks.
      QApplication::processEvents();
      EXPECT_EQ(t.stored(t.row), t.want);
      EXPECT_EQ(t.stored(t.row + 1), next);
      EXPECT_FALSE(EditorOpen(t.view));
      EXPECT_TRUE(doc.IsModified());
    }
}

// The uninstaller's texts open as the wizard texts do: F2 and a second click on the selected row.
TEST_F(ListEdits, UninstallerTextsOpenWithF2AndASecondClick) {
  V().texts[9][1] = "uninstall";
  auto* texts = ShowUninstaller<CUnOptTexts>(1);
  texts->UpdateFromData();
  QTreeWidget* list = texts->List();
  for (bool f2 : {true, false}) {
    SCOPED_TRACE(f2 ? "F2" : "second click");
    // Selected by a click that starts no edit (the row was not selected before).
    ClickRow(list, 0);
    ClickRow(list, 1);
    // Then either F2, or a second click on the row now selected, must open the editor holding the
    // stored text.
    if (f2) QTest::keyClick(list, Qt::Key_F2);
    else ClickRow(list, 1);
    // Waited for rather than checked at once, so an editor opened by a later event still counts.
    ASSERT_TRUE(QTest::qWaitFor([list] { return EditorOpen(list); }));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "uninstall");
    // Esc closes the editor so the next pass starts without one open.
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(EditorOpen(list));
  }
}

TEST_F(ListEdits, ClickingAPageShowsItsTextsAndEnablesItsButtons) {
  auto* page = Show<CWizardPagesPage>(IDD_PAGE_TEXTS);
  QListWidget* pages = page->PageList()->List();
  // Each case gives a row of the page list, the page type it shows, and whether Hide, Up and Down
  // are enabled; e.g. row 3 shows type 2 with Hide off, Up on and Down off.
  const struct {
    int row, kind;
    bool hide, up, down;
  } cases[] = {{1, 1, true, true, true},
               {3, 2, false, true, false},
               {7, 6, true, false, false},
               {9, 8, false, false, false},
               {0, 0, true, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    ClickRow(pages, c.row);
    ASSERT_EQ(page->GetSelectedPageType(), c.kind);
    QTreeWidget* texts = page->TextList();
    ASSERT_EQ(size_t(texts->topLevelItemCount()), V().texts[size_t(c.kind)].size());
    ASSERT_GT(texts->topLevelItemCount(), 0);
    // Preview must be off for type 8 and for a hideable page whose bit is set in pageHideMask;
    // e.g. type 6 counts as hidden when bit 1 << 6 = 64 is set.
    const bool hidden = c.hide && (V().pageHideMask & (1u << c.kind));
    EXPECT_EQ(page->Controls().Item(IDC_TEXTS_HIDE)->isEnabled(), c.hide);
    EXPECT_EQ(page->Controls().Item(IDC_TEXTS_PREVIEW)->isEnabled(), c.kind != 8 && !hidden);
    EXPECT_TRUE(page->Controls().Item(IDC_TEXTS_DESIGNER)->isEnabled());
    EXPECT_EQ(page->PageList()->ButtonOf(ui::EditListBox::kUp)->isEnabled(), c.up);
    EXPECT_EQ(page->PageList()->ButtonOf(ui::EditListBox::kDown)->isEnabled(), c.down);
  }
}

TEST_F(ListEdits, AddingAKeyWhileANewOneIsOpenLeavesNoEmptyKey) {
  auto* keys = ShowUninstaller<CUnOptKeys>(2);
  QWidget* add = keys->Controls().Item(IDC_UNOPT_KEY_ADD);
  // The first Add opens an editor on a new empty row.
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
  QTest::mouseClick(add, Qt::LeftButton);  // the first new key left empty
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "Software\\Three");
  // Enter ends the second edit; the empty first key must not remain, leaving three keys.
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  const std::vector<std::string> want{"Software\\One", "Software\\Two", "Software\\Three"};
  EXPECT_EQ(V().registryKeysToDelete, want);
  EXPECT_EQ(keys->List()->topLevelItemCount(), 3);
  // Saved and reopened to show that the file holds no empty key either.
  const std::string path = dir / "p.kpj";
  ASSERT_TRUE(doc.OnSaveDocument(path));
  CKSBDoc reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(path));
  EXPECT_EQ(reopened.project.versions[0].registryKeysToDelete, want);
}

// A Windows multi-line edit returns CR LF for a typed line break; opening changes nothing.
TEST(WriteOpLineBreaks, TypedBreaksAreCrLfAndOpeningKeepsTheText) {
  // Data already holding CR LF comes through Initialize unchanged, and a Return typed at its end
  // adds another CR LF, giving x CR LF y CR LF z.
  dialogtest::AppReady ready;
  CRegInfo reg;
  reg.key = "Software\\Kestrel";
  reg.data = "x\r\ny";
  CRegInfoDlg r(reg);
  r.Initialize();
  EXPECT_EQ(r.info.data, "x\r\ny");
  auto* data = r.Controls().ItemAs<QPlainTextEdit>(IDC_REGINFO_DATA);
  ASSERT_NE(data, nullptr);
  // Ctrl+End puts the caret after the last character before the break is typed.
  QTest::keyClick(data, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(data, Qt::Key_Return);
  QTest::keyClicks(data, "z");
  EXPECT_EQ(r.info.data, "x\r\ny\r\nz");

  CFileInfo file;
  file.file = "a.txt";
  file.text = "p\r\nq";
  CFileInfoDlg f(file, {});
  f.Initialize();
  EXPECT_EQ(f.info.text, "p\r\nq");
  auto* text = f.Controls().ItemAs<QPlainTextEdit>(IDC_FILEINFO_TEXT);
  ASSERT_NE(text, nullptr);
  // Ctrl+A then typing replaces the whole text, so the result holds only the newly typed lines.
  QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(text, "a");
  QTest::keyClick(text, Qt::Key_Return);
  QTest::keyClicks(text, "b");
  EXPECT_EQ(f.info.text, "a\r\nb");
}

}  // namespace
}  // namespace kyp
