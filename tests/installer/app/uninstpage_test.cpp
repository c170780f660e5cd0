/*
 * Drives the uninstaller page of the project sheet and its three option tabs (options at index 0,
 * texts at 1, registry keys at 2). A fixture builds a new document, creates the sheet's pages,
 * activates this page and clears the modified flag, so each test sees only its own edits. Edits
 * made through controls, scripted prompts and real mouse or key input are checked against the
 * first version's fields in the document model. Enable states are checked as the uninstaller file
 * and the add-to-existing option change. Scripted prompts answer file, popup and message prompts
 * in queue order, and two tests install the real prompts for a scope so that real context menus
 * open.
 */
#include "installer/app/uninstpage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include "common/fileutil.h"
#include "dialogs_testutil.h"
#include "installer/app/document.h"
#include "installer/model/project.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "realinput.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

class UninstallerPage : public ::testing::Test {
 protected:
  // The order matters here. Pages are created only once the document exists, and the page is made
  // current before OnSetActive is called on it. The modified flag is cleared last so setup's own
  // writes do not count. A failing ASSERT_NE returns from SetUp, and gtest then does not run the
  // test body.
  void SetUp() override {
    doc.OnNewDocument();
    sheet.CreatePages(&doc);
    sheet.resize(sheet.DesignedSize());
    page = dynamic_cast<CUninstPage*>(sheet.Page(IDD_PAGE_UNINSTALL));
    ASSERT_NE(page, nullptr);
    sheet.setCurrentWidget(page);
    page->OnSetActive();
    doc.SetModifiedFlag(false);
  }
  // Every test reads and writes versions[0] only; it is indexed unchecked, so the new document
  // must hold at least one version.
  CData& V() { return doc.project.versions[0]; }
  template <class T>
  T* Child(int tab) {
    // The tab is made current and the child created with EnsureCreated before use, so its controls
    // exist. The cast result is used unchecked, so tab and T must name the same page.
    page->OptionSheet()->setCurrentIndex(tab);
    auto* p = dynamic_cast<T*>(page->OptionSheet()->widget(tab));
    p->EnsureCreated();
    return p;
  }
  // The sheet shown and active, and the child page's tab clicked, for tests that use mouse and keys.
  template <class T>
  T* ShowChild(int tab) {
    EXPECT_TRUE(kyptest::ShowActive(&sheet));
    QTabBar* bar = page->OptionSheet()->tabBar();
    // The tab is switched by clicking its rectangle's centre, through the tab bar as a user would,
    // which is why the sheet is shown and active first.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    auto* p = dynamic_cast<T*>(page->OptionSheet()->currentWidget());
    EXPECT_EQ(p, page->OptionSheet()->widget(tab));
    return p;
  }
  std::vector<std::string> Rows(QTreeWidget* list) {
    std::vector<std::string> out;
    // Column 0 text of each top-level row, in list order, converted with ui::S so it compares with
    // std::string literals.
    for (int i = 0; i < list->topLevelItemCount(); ++i) out.push_back(ui::S(list->topLevelItem(i)->text(0)));
    return out;
  }

  // Members are built in declaration order and destroyed in reverse. The application is ready
  // before any widget, the scripted prompts stay installed for the whole test, and the sheet is
  // destroyed before the document it was built from.
  dialogtest::AppReady ready;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
  CKSBDoc doc;
  CKSBSheet sheet;
  // Owned by the sheet and found in SetUp.
  CUninstPage* page = nullptr;
};

TEST_F(UninstallerPage, EmptyFileOrAddingToAnExistingOneDisablesControls) {
  auto* options = Child<CUnOptOptions>(0);
  auto* texts = Child<CUnOptTexts>(1);
  auto* keys = Child<CUnOptKeys>(2);
  EXPECT_EQ(page->Controls().GetText(IDC_UNINST_FILE), "Uninstal.exe");
  // Each row sets the file name and the add-to-existing state, then lists which controls should be
  // enabled. With no file everything is off; adding to an existing uninstaller leaves only the
  // registry-key tab usable.
  struct State {
    const char* name;
    std::string file;
    bool addToExisting;
    bool icon, startMenu, texts, keys;
  } states[] = {
      {"own uninstaller", "Uninstal.exe", false, true, true, true, true},
      {"no uninstaller", "", false, false, false, false, false},
      {"added to an existing one", "Uninstal.exe", true, false, false, false, true},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    page->Controls().SetText(IDC_UNINST_FILE, s.file);
    page->OptionSheet()->setCurrentIndex(0);
    // Click toggles the check box, so it is clicked only when its current state differs from the
    // row's.
    if (options->Controls().GetCheck(IDC_UNOPT_ADD_TO_EXISTING) != int(s.addToExisting)) {
      options->Click(IDC_UNOPT_ADD_TO_EXISTING);
    }
    EXPECT_EQ(V().uninstallFile, s.file);
    page->OptionSheet()->setCurrentIndex(0);
    EXPECT_EQ(page->Controls().Item(IDC_UNINST_ICON)->isEnabled(), s.icon);
    EXPECT_EQ(page->Controls().Item(IDC_UNINST_ICON_BROWSE)->isEnabled(), s.icon);
    EXPECT_EQ(options->Controls().Item(IDC_UNOPT_START_FOLDER)->isEnabled(), s.startMenu);
    EXPECT_EQ(options->Controls().Item(IDC_UNOPT_CONTROL_PANEL)->isEnabled(), s.startMenu);
    page->OptionSheet()->setCurrentIndex(1);
    EXPECT_EQ(texts->List()->isEnabled(), s.texts);
    page->OptionSheet()->setCurrentIndex(2);
    EXPECT_EQ(keys->List()->isEnabled(), s.keys);
    EXPECT_EQ(keys->Controls().Item(IDC_UNOPT_KEY_ADD)->isEnabled(), s.keys);
  }
  // The file name and the option were changed through the page, so the document reports a change.
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(UninstallerPage, OptionsStoreExactly) {
  auto* options = Child<CUnOptOptions>(0);
  ui::ControlMap& c = options->Controls();
  c.SetText(IDC_UNOPT_START_FOLDER, "Kestrel");
  c.SetText(IDC_UNOPT_SHORTCUT, "卸载 Kestrel");
  c.SetText(IDC_UNOPT_URL_AFTER, "http://example.invalid/Bye");
  EXPECT_EQ(V().uninstallStartMenu, "Kestrel");
  EXPECT_EQ(V().uninstallShortcut, "卸载 Kestrel");
  EXPECT_EQ(V().urlAfterUninstall, "http://example.invalid/Bye");
  doc.SetModifiedFlag(false);
  // A change of case alone is still stored and marks the document modified.
  c.SetText(IDC_UNOPT_START_FOLDER, "kestrel");
  EXPECT_TRUE(doc.IsModified());
  // The variables button opens a popup menu, and the scripted answer picks the Windows path
  // variable. Because the field was empty, the stored text is just that variable.
  prompts.popupCommands = {ID_PATHVAR_WINDOWS};
  options->Click(IDC_UNOPT_OTHER_FILES_VARS);
  EXPECT_EQ(V().uninstallOtherFiles, "#Windows#");
  options->Click(IDC_UNOPT_WAIT);
  // The wait option is stored as bit 0 of uninstallFlags.
  EXPECT_EQ(V().uninstallFlags & 1, 1u);
  // The all-users option starts checked; clicking it clears kUninstallMenuAllUsers in
  // installOptions.
  EXPECT_EQ(c.GetCheck(IDC_UNOPT_ALL_USERS), 1);
  options->Click(IDC_UNOPT_ALL_USERS);
  EXPECT_EQ(V().installOptions & installopt::kUninstallMenuAllUsers, 0u);

  // The program run first is named inside the source folders.
  kyptest::ScratchDir dir;
  V().sourceFolders = {dir.str() + "Src/", dir.str() + "Src2/"};
  prompts.paths.push_back(dir.str() + "Src2/bin/clean.exe");
  options->Click(IDC_UNOPT_RUN_BROWSE);
  // The chosen file lies under the second source folder, so it is stored relative to that folder
  // with backslash separators: Src2/bin/clean.exe becomes bin\clean.exe.
  EXPECT_EQ(V().runBeforeUninstall, "bin\\clean.exe");
  prompts.paths.push_back(dir.str() + "Other/clean.exe");
  options->Click(IDC_UNOPT_RUN_BROWSE);
  // A file outside every source folder brings up the refusal message, and the earlier relative
  // path stays.
  EXPECT_EQ(prompts.calls.back().text, "此文件必须在源目录中!");
  EXPECT_EQ(V().runBeforeUninstall, "bin\\clean.exe");
}

TEST_F(UninstallerPage, TextsShowEmptyAndStoreBack) {
  auto* texts = ShowChild<CUnOptTexts>(1);
  QTreeWidget* list = texts->List();
  ASSERT_GT(list->topLevelItemCount(), 2);
  // One text of blanks only and one holding a real newline, to check how the rows show them.
  V().texts[wiztext::kUninstaller][0] = "   ";
  V().texts[wiztext::kUninstaller][1] = "a\nb";
  texts->UpdateFromData();
  // Blanks only are shown as the empty placeholder; a newline is shown as the two characters
  // backslash and n.
  EXPECT_EQ(ui::S(list->topLevelItem(0)->text(0)), "<空>");
  EXPECT_EQ(ui::S(list->topLevelItem(1)->text(0)), "a\\nb");
  // Editing works the other way: a typed backslash-n is stored as a newline. Typing the
  // placeholder itself stores an empty text, and both Return and Tab commit the edit.
  ASSERT_TRUE(kyptest::EditRow(list, 1, "x\\ny", Qt::Key_Return));
  EXPECT_EQ(V().texts[wiztext::kUninstaller][1], "x\ny");
  ASSERT_TRUE(kyptest::EditRow(list, 1, "<空>", Qt::Key_Tab));
  EXPECT_EQ(V().texts[wiztext::kUninstaller][1], "");
  // Blanks only are stored as empty, and the row goes back to showing the placeholder.
  ASSERT_TRUE(kyptest::EditRow(list, 0, "  ", Qt::Key_Return));
  EXPECT_EQ(ui::S(list->topLevelItem(0)->text(0)), "<空>");
  EXPECT_EQ(V().texts[wiztext::kUninstaller][0], "");
  // Escape abandons the edit, so the typed text is neither stored nor shown.
  ASSERT_TRUE(kyptest::EditRow(list, 0, "typed", Qt::Key_Escape));
  EXPECT_EQ(V().texts[wiztext::kUninstaller][0], "");
  EXPECT_EQ(ui::S(list->topLevelItem(0)->text(0)), "<空>");
  // Reset to the defaults from the context menu: Default (D), then Default language (D).
  kyptest::ClickRow(list, 0);
  ui::QtPrompts real;
  // Until this scope ends, the real prompts replace the scripted ones, so the context menu is a
  // real QMenu that key clicks can drive.
  ui::ScopedPrompts useReal(&real);
  ASSERT_TRUE(kyptest::RightClickMenu(list->viewport(), kyptest::RowCenter(list, 0), [](QMenu* menu) {
    QTest::keyClick(menu, Qt::Key_D);
    // D in the first menu opens its submenu, which becomes the active popup. The assertion makes
    // sure it is a different menu before D is pressed in it.
    auto* languages = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(languages, menu);
    QTest::keyClick(languages, Qt::Key_D);
  }));
  // Only the clicked row 0 is reset, to the value a default-constructed version holds; row 1 keeps
  // its empty text.
  EXPECT_EQ(V().texts[wiztext::kUninstaller][0], CData().texts[wiztext::kUninstaller][0]);
  EXPECT_EQ(V().texts[wiztext::kUninstaller][1], "");
  // The description of the clicked text.
  kyptest::ClickRow(list, 2);
  // The usage field follows the row clicked last, showing that text's description.
  EXPECT_EQ(texts->Controls().GetText(IDC_UNOPT_TEXT_USAGE), V().descriptions.Text(wiztext::kUninstaller, 2));
  kyptest::ClickRow(list, 0);
  EXPECT_EQ(texts->Controls().GetText(IDC_UNOPT_TEXT_USAGE), V().descriptions.Text(wiztext::kUninstaller, 0));
}

TEST_F(UninstallerPage, RegistryKeys) {
  auto* keys = ShowChild<CUnOptKeys>(2);
  QTreeWidget* list = keys->List();
  auto clickAdd = [keys] { kyptest::Click(keys->Controls().Item(IDC_UNOPT_KEY_ADD)); };
  using kyptest::RowCenter;
  // Added and left with Escape: no empty key.
  clickAdd();
  // Add puts an empty key into the model at once and opens the editor on it.
  EXPECT_EQ(V().registryKeysToDelete.size(), 1u);
  // Escape on the still-empty editor takes the new key out of both the model and the list.
  ASSERT_TRUE(kyptest::TypeIntoEditorAndEnd("", Qt::Key_Escape));
  EXPECT_TRUE(V().registryKeysToDelete.empty());
  EXPECT_EQ(list->topLevelItemCount(), 0);
  // The first key has blanks on both sides, which are trimmed before it is stored.
  for (const char* k : {"  HKEY_CLASSES_ROOT\\.a ", "K2", "K3", "K4"}) {
    clickAdd();
    ASSERT_TRUE(kyptest::TypeIntoEditorAndEnd(k, Qt::Key_Return));
  }
  EXPECT_EQ(V().registryKeysToDelete, (std::vector<std::string>{"HKEY_CLASSES_ROOT\\.a", "K2", "K3", "K4"}));
  // Blanks only remove the key.
  ASSERT_TRUE(kyptest::EditRow(list, 3, "   ", Qt::Key_Tab));
  // Editing row 3 to blanks only deleted K4 instead of storing an empty key, in both the list and
  // the model.
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"HKEY_CLASSES_ROOT\\.a", "K2", "K3"}));
  EXPECT_EQ(V().registryKeysToDelete, (std::vector<std::string>{"HKEY_CLASSES_ROOT\\.a", "K2", "K3"}));
  // Three adjacent keys selected with click and Shift+click, and deleted.
  clickAdd();
  ASSERT_TRUE(kyptest::TypeIntoEditorAndEnd("K5", Qt::Key_Return));
  kyptest::ClickRow(list, 0);
  // A click on row 0 then Shift+click on row 2 selects rows 0 to 2, and Delete removes all three,
  // leaving K5.
  kyptest::ClickRow(list, 2, Qt::ShiftModifier);
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(V().registryKeysToDelete, std::vector<std::string>{"K5"});
  EXPECT_EQ(Rows(list), std::vector<std::string>{"K5"});
  // The remaining row's UserRole value now matches its new position 0, not the 3 that K5 held
  // before the delete.
  EXPECT_EQ(list->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 0);
  // No row is selected after the delete, so the Remove button is off.
  EXPECT_FALSE(keys->Controls().Item(IDC_UNOPT_KEY_REMOVE)->isEnabled());
  // The real context menu: without a selection Edit and Remove are grey and A adds a key; on a
  // clicked row R removes it.
  ui::QtPrompts real;
  ui::ScopedPrompts useReal(&real);
  // 60 pixels below the only row is empty list area, so the menu opens with no row under the
  // cursor.
  const QPoint below(RowCenter(list, 0) + QPoint(0, 60));
  ASSERT_TRUE(kyptest::RightClickMenu(list->viewport(), below, [](QMenu* menu) {
    // MenuEntries maps each entry's text to its enabled state.
    EXPECT_EQ(kyptest::MenuEntries(menu),
              (std::map<std::string, bool>{{"添加(&A)", true}, {"编辑(&E)", false}, {"删除(&R)", false}}));
    QTest::keyClick(menu, Qt::Key_A);
  }));
  ASSERT_TRUE(kyptest::TypeIntoEditorAndEnd("K6", Qt::Key_Return));
  EXPECT_EQ(V().registryKeysToDelete, (std::vector<std::string>{"K5", "K6"}));
  kyptest::ClickRow(list, 0);
  ASSERT_TRUE(kyptest::RightClickMenu(list->viewport(), RowCenter(list, 0), [](QMenu* menu) {
    EXPECT_TRUE(kyptest::MenuEntries(menu)["删除(&R)"]);
    QTest::keyClick(menu, Qt::Key_R);
  }));
  EXPECT_EQ(V().registryKeysToDelete, std::vector<std::string>{"K6"});
  EXPECT_EQ(Rows(list), std::vector<std::string>{"K6"});
}

TEST_F(UninstallerPage, IconAndScreens) {
  // With no icon path the page has the program's built-in icon. A path to a missing file leaves no
  // icon to show, and clearing the path brings the built-in one back.
  EXPECT_TRUE(page->HasIcon()) << "the program's own icon";
  ASSERT_TRUE(kyptest::ShowActive(&sheet));
  kyptest::TypeIntoField(page->Controls().Item(IDC_UNINST_ICON), "/nonexistent/u.ico");
  EXPECT_EQ(doc.project.uninstallerIcon, "/nonexistent/u.ico");
  EXPECT_FALSE(page->HasIcon());
  kyptest::TypeIntoField(page->Controls().Item(IDC_UNINST_ICON), "");
  EXPECT_TRUE(page->HasIcon());
  for (int tab = 0; tab < 3; ++tab) {
    page->OptionSheet()->setCurrentIndex(tab);
    // Pending events are processed so each tab is laid out and painted before its screen is saved.
    QApplication::processEvents();
    dialogtest::SaveScreen(sheet, QString("page_431_tab%1").arg(tab));
  }
}

}  // namespace
}  // namespace kyp
