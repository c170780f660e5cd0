// Fennick's Wizard texts page and text edit dialog: groups, the display and stored forms of the
// lines, the information text in its dialog, the default texts, the product title, and texts
// edited on the page reaching a patch built in batch.
#include "patch/app/textspage.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include "common/ui/textlist.h"
#include "fennick_testutil.h"
#include "patch/app/app.h"
#include "patch/app/document.h"
#include "patch/app/mainframe.h"
#include "patch/app/sheet.h"
#include "patch/app/view.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "realinput.h"
#include "scopedenv.h"

namespace kyp::fennick {
namespace {

// Each test starts from saved settings over the test versions, opened in a shown window, with the
// texts page current and created and the document unmodified.
class FennickTextsPage : public ::testing::Test {
 protected:
  // The versions and settings file must exist before InitInstance opens s.fns; EnsureCreated runs
  // before the frame is shown so the page's controls exist for the lookups in the tests.
  void SetUp() override {
    test::App();
    root = dir.str();
    test::MakeVersions(root);
    test::SaveSettings(test::MakeSettings(root, root + "out.exe"), root + "s.fns");
    app = std::make_unique<CFennickApp>(&profile.Get());
    ASSERT_TRUE(app->InitInstance({root + "s.fns"}));
    CPatchSheet* sheet = app->View()->Sheet();
    page = dynamic_cast<CWizardPagesPage*>(sheet->Page(IDD_TEXTS_PAGE));
    ASSERT_NE(page, nullptr);
    sheet->setCurrentWidget(page);
    page->EnsureCreated();
    ASSERT_TRUE(kyptest::ShowActive(app->Frame()));
    Doc()->SetModifiedFlag(false);
  }
  // app is null only after a test has already exited and reset it itself, as the batch test does.
  void TearDown() override {
    if (app) {
      Doc()->SetModifiedFlag(false);
      app->ExitInstance(0);
    }
  }
  CFennickDoc* Doc() { return app->Doc(); }
  CPatchData& D() { return *Doc()->Data(); }
  QTreeWidget* List() { return page->TextList(); }
  // Column 0 holds each line's display form, so stored line breaks come back here as the two
  // characters backslash and n.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int i = 0; i < List()->topLevelItemCount(); ++i) out.push_back(ui::S(List()->topLevelItem(i)->text(0)));
    return out;
  }
  // The group chosen in its list with the keys (Home, then Down).
  void ChooseGroup(int group) {
    // Home always lands on the first group whatever was chosen before, so group 6 is reached with
    // exactly six Down presses.
    auto* combo = page->Controls().ItemAs<QComboBox>(IDC_TEXTS_GROUP);
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < group; ++i) QTest::keyClick(combo, Qt::Key_Down);
  }
  // The first row clicked, the others added with Ctrl+click.
  void Select(std::vector<int> rows) {
    // A plain click replaces any earlier selection, so only the listed rows end up selected.
    for (size_t i = 0; i < rows.size(); ++i)
      kyptest::ClickRow(List(), rows[i], i ? Qt::ControlModifier : Qt::NoModifier);
  }
  void EditRow(int row, const char* typed, Qt::Key end = Qt::Key_Return) {
    // The end key decides the outcome: Return and Tab commit the editor, Escape abandons it.
    ASSERT_TRUE(kyptest::EditRow(List(), row, QString::fromUtf8(typed), end));
  }
  // The title field clicked, its text replaced and (unless told) left with Tab.
  void TypeTitle(const std::string& text, bool leave = true) {
    QWidget* field = page->Controls().Item(IDC_TEXTS_TITLE);
    QTest::mouseClick(field, Qt::LeftButton);
    // Ctrl+A and Backspace empty the field first, so the result is exactly the typed text.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    kyptest::Type(field, QString::fromStdString(text));
    if (leave) QTest::keyClick(field, Qt::Key_Tab);
  }

  // Members are built in declaration order, so dir exists before xdgData points into it; app,
  // declared after the prompts, is destroyed before them and before the scratch directory.
  kyptest::ScratchDir dir;
  kyptest::ScopedEnv xdgData{"XDG_DATA_HOME", dir / "xdg"};
  std::string root;
  test::ScratchProfile profile;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts scopedPrompts{&prompts};
  std::unique_ptr<CFennickApp> app;
  CWizardPagesPage* page = nullptr;
};

TEST_F(FennickTextsPage, GroupsAndPreview) {
  auto* combo = page->Controls().ItemAs<QComboBox>(IDC_TEXTS_GROUP);
  ASSERT_NE(combo, nullptr);
  // Eight groups; only the first six enable the preview button, and the usage text stays empty
  // while no row is selected.
  ASSERT_EQ(combo->count(), 8);
  EXPECT_EQ(ui::S(combo->itemText(6)), "杂项文本");
  EXPECT_EQ(combo->currentIndex(), 0);
  for (int g = 0; g < 8; ++g) {
    ChooseGroup(g);
    EXPECT_EQ(page->Controls().Item(IDC_TEXTS_PREVIEW)->isEnabled(), g <= 5) << g;
    EXPECT_EQ(List()->topLevelItemCount(), int(D().texts[g].size())) << g;
    EXPECT_EQ(page->Controls().GetText(IDC_TEXTS_USAGE), "");
  }
  // Stored line breaks show as "\n".
  ChooseGroup(CPatchData::kMisc);
  // Row 15 of the miscellaneous group holds real line feeds; the list shows each one as
  // backslash-n.
  EXPECT_EQ(Rows()[15],
            "您目前正在升级组件处理的过程中。\\n如果您现在退出，这些组件将无法正确升级。\\n\\n您确定要取消吗？");
  Select({15});
  // Selecting a row fills the usage field with that row's description from the same group.
  EXPECT_EQ(page->Controls().GetText(IDC_TEXTS_USAGE), D().descriptions[CPatchData::kMisc][15]);
}

TEST_F(FennickTextsPage, LinesShowAndStoreTheirForms) {
  ChooseGroup(CPatchData::kWelcome);
  const struct {
    const char* typed;
    const char* stored;
    const char* shown;
  } rows[] = {
      {"一\\n二", "一\n二", "一\\n二"},
      {"<无>", "", "<无>"},
      {"   ", "", "<无>"},
      {"", "", "<无>"},
      {"C:\\temp\\x", "C:\\temp\\x", "C:\\temp\\x"},
  };
  for (const auto& r : rows) {
    Doc()->SetModifiedFlag(false);
    EditRow(2, r.typed, Qt::Key_Tab);
    EXPECT_EQ(D().texts[0][2], r.stored) << r.typed;
    EXPECT_EQ(Rows()[2], r.shown) << r.typed;
    // The document counts as modified even where the stored value was already empty before the
    // edit.
    EXPECT_TRUE(Doc()->IsModified());
  }
  Doc()->SetModifiedFlag(false);
  // Escape abandons the editor: neither the text nor the modified flag changes.
  EditRow(2, "typed", Qt::Key_Escape);
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(D().texts[0][2], "C:\\temp\\x");
  // The default text back on several rows, each its own.
  const CPatchData defaults;
  EditRow(1, "x");
  EXPECT_EQ(D().texts[0][1], "x");
  Select({1, 2});
  // The real prompts show the program's actual context menu, so the key D reaches its Default
  // entry.
  ui::QtPrompts real;
  ui::ScopedPrompts useReal(&real);
  ASSERT_TRUE(kyptest::RightClickMenu(List()->viewport(), kyptest::RowCenter(List(), 2), [](QMenu* menu) {
    EXPECT_EQ(kyptest::MenuEntries(menu), (std::map<std::string, bool>{{"编辑(&E)", true}, {"默认(&D)", true}}));
    QTest::keyClick(menu, Qt::Key_D);
  }));
  // Each selected row gets its own default, not the first row's.
  EXPECT_EQ(D().texts[0][1], defaults.texts[0][1]);
  EXPECT_EQ(D().texts[0][2], defaults.texts[0][2]);
  EXPECT_EQ(Rows()[1], defaults.texts[0][1]);
  // Without a selected row the menu is grey and D does nothing.
  EditRow(1, "y");
  // Ctrl+clicking a selected row deselects it, which leaves no row selected before the
  // right-click.
  for (int row : ui::SelectedRowIndexes(List())) kyptest::ClickRow(List(), row, Qt::ControlModifier);
  ASSERT_EQ(ui::SelectedRowIndexes(List()), std::vector<int>{});
  ASSERT_TRUE(kyptest::RightClickMenu(List()->viewport(), kyptest::RowCenter(List(), 1), [](QMenu* menu) {
    EXPECT_EQ(kyptest::MenuEntries(menu), (std::map<std::string, bool>{{"编辑(&E)", false}, {"默认(&D)", false}}));
    QTest::keyClick(menu, Qt::Key_D);
  }));
  EXPECT_EQ(D().texts[0][1], "y");
}

TEST_F(FennickTextsPage, InformationTextInItsDialog) {
  ChooseGroup(CPatchData::kInformation);
  int shown = 0;
  // The first showing sets two CRLF-separated lines and clicks button 1; later showings click
  // button 2, and the checks below show they leave the text as it was.
  ScopedModalRunner runner([&](QDialog& d) {
    auto& dlg = dynamic_cast<CEditTextDlg&>(d);
    dlg.Initialize();
    ++shown;
    dlg.Controls().SetText(IDC_ET_TEXT, shown == 1 ? "第一行\r\n第二行" : "cancelled");
    if (shown == 1) test::SaveScreen(dlg, "edit-text");
    if (shown == 1) dlg.Click(1);
    else dlg.Click(2);
    return dlg.result();
  });
  kyptest::DoubleClickRow(List(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown == 1; }));
  // The dialog's CRLF is stored as a single line feed and displayed as backslash-n.
  EXPECT_EQ(D().texts[1][1], "第一行\n第二行");
  EXPECT_EQ(Rows()[1], "第一行\\n第二行");
  EXPECT_TRUE(Doc()->IsModified());
  Doc()->SetModifiedFlag(false);
  // F2 and a slow second click on the selected row open the dialog too, never an editor.
  QTest::keyClick(List(), Qt::Key_F2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 2; }));
  kyptest::ClickRow(List(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 3; }));
  EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
  // A direct command opens the dialog synchronously, so the count is already 4 without waiting.
  page->OnCommand(ID_TEXTS_EDIT, ui::Notify::Clicked);
  EXPECT_EQ(shown, 4);
  EXPECT_EQ(D().texts[1][1], "第一行\n第二行");
  EXPECT_FALSE(Doc()->IsModified());
  // The frame is grown to at least 760 x 560 before the screenshot.
  app->Frame()->resize(app->Frame()->minimumSizeHint().expandedTo(QSize(760, 560)));
  app->Frame()->show();
  Select({1});
  QApplication::processEvents();
  test::SaveScreen(*app->Frame(), "texts-page");
}

TEST_F(FennickTextsPage, TitleStoredWhenLeftChanged) {
  // Retyping the current title and leaving leaves the document unmodified; a new title is stored
  // only once the field loses focus.
  TypeTitle(D().productTitle);
  EXPECT_FALSE(Doc()->IsModified());
  TypeTitle("Kestrel", false);
  EXPECT_NE(D().productTitle, "Kestrel");
  QTest::keyClick(page->Controls().Item(IDC_TEXTS_TITLE), Qt::Key_Tab);
  EXPECT_EQ(D().productTitle, "Kestrel");
  EXPECT_TRUE(Doc()->IsModified());
}

TEST_F(FennickTextsPage, EditedTextsReachTheBatchBuiltPatch) {
  TypeTitle("Kestrel");
  ChooseGroup(CPatchData::kWelcome);
  EditRow(1, "欢迎升级 #title\\n第二行");
  ChooseGroup(CPatchData::kInformation);
  ScopedModalRunner runner([](QDialog& d) {
    auto& dlg = dynamic_cast<CEditTextDlg&>(d);
    dlg.Initialize();
    dlg.Controls().SetText(IDC_ET_TEXT, "信息一\r\n\r\n信息二");
    dlg.Click(1);
    return dlg.result();
  });
  Select({1});
  page->EditSelected();
  ChooseGroup(CPatchData::kButtons);
  EditRow(2, "<无>", Qt::Key_Tab);
  // The settings are saved explicitly, then the app is exited and reset so the batch run reads
  // them from disk and TearDown skips its own exit.
  ASSERT_TRUE(Doc()->OnSaveDocument(root + "s.fns"));
  Doc()->SetModifiedFlag(false);
  app->ExitInstance(0);
  app.reset();

  {
    CFennickApp batch(&profile.Get());
    // "/B" with the settings file builds the patch with no window; kExitWritten reports that
    // output was written.
    ASSERT_TRUE(batch.InitInstance({"/B", root + "s.fns"}));
    EXPECT_EQ(batch.RunCommandLineBuild(), kExitWritten);
    batch.ExitInstance(0);
  }
  std::string listing;
  // In the dump "#title" becomes Kestrel, the blank line between the information lines survives as
  // "\n\n", and the cleared button text appears as an empty string.
  ASSERT_EQ(kyptest::RunReader("patch.py", {"dump", root + "out.exe"}, &listing), 0) << listing;
  // The reader's JSON: texts title-expanded, line breaks as single line feeds.
  for (const char* want : {R"("texts": [["欢迎", "欢迎升级 Kestrel\n第二行", )", R"(["信息", "信息一\n\n信息二"])",
                           R"x(["< 上一步(&B)", "下一步(&N) >", "", "开始(&S)")x"})
    EXPECT_NE(listing.find(want), std::string::npos) << want << "\n" << listing;
}

}  // namespace
}  // namespace kyp::fennick
