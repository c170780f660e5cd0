// The Wizard texts page: the page list and its moves over stored orders of any length, the
// enabling by page kind, the texts list's display and stored forms, the long texts in their
// editor, and the default and language texts of the templates folder.
#include "installer/app/textspage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "answers_testutil.h"
#include "common/fileutil.h"
#include "dialogs_testutil.h"
#include "installer/app/document.h"
#include "installer/app/smalldlgs.h"
#include "installer/model/project.h"
#include "platform/host.h"
#include "platform/ui/prompts.h"
#include "realinput.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

// Remembers the items of each popup menu it answers.
class MenuPrompts : public ui::ScriptedPrompts {
 public:
  // Records the offered items before the scripted base class chooses its answer, so a test can
  // check each entry's command and enabled state afterwards.
  int PopupMenu(QWidget* parent, const std::vector<ui::PopupItem>& items, QPoint pos) override {
    menus.push_back(items);
    return ui::ScriptedPrompts::PopupMenu(parent, items, pos);
  }
  // One entry per popup shown, in the order shown; tests read the latest with back().
  std::vector<std::vector<ui::PopupItem>> menus;
};

class TextsPage : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body. The modified flag is cleared last, so IsModified in
  // each test reflects only that test's own steps.
  void SetUp() override {
    doc.OnNewDocument();
    sheet.CreatePages(&doc);
    sheet.resize(sheet.DesignedSize());
    page = dynamic_cast<CWizardPagesPage*>(sheet.Page(IDD_PAGE_TEXTS));
    ASSERT_NE(page, nullptr);
    sheet.setCurrentWidget(page);
    page->EnsureCreated();
    doc.SetModifiedFlag(false);
  }
  // The first version of the project; its texts, hide mask and product title are what the page
  // edits.
  CData& V() { return doc.project.versions[0]; }
  QTreeWidget* Texts() { return page->TextList(); }
  // Column 0 of each top-level row, in its displayed form rather than the stored one.
  std::vector<std::string> Rows(QTreeWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out.push_back(ui::S(list->topLevelItem(i)->text(0)));
    return out;
  }
  std::vector<std::string> PageRows() {
    std::vector<std::string> out;
    QListWidget* list = page->PageList()->List();
    for (int i = 0; i < list->count(); ++i) out.push_back(ui::S(list->item(i)->text()));
    return out;
  }
  bool Enabled(ui::EditListBox::Button b) { return page->PageList()->ButtonOf(b)->isEnabled(); }
  void ShowActive() { ASSERT_TRUE(kyptest::ShowActive(&sheet)); }
  // Position is a row of the page list, not a page kind; the kind shown at a row depends on the
  // stored order.
  void ClickPage(int position) { kyptest::ClickRow(page->PageList()->List(), position); }
  void ClickTextRow(int row, Qt::KeyboardModifiers mods = {}) { kyptest::ClickRow(Texts(), row, mods); }
  void ClickButton(ui::EditListBox::Button b) { kyptest::Click(page->PageList()->ButtonOf(b)); }
  void ClickCheck(int id) { kyptest::Click(page->Controls().Item(id)); }
  // Typed text goes into the in-place editor. Return commits it and Escape discards it.
  void EditTextRow(int row, const QString& typed, Qt::Key end) {
    ASSERT_TRUE(kyptest::EditRow(Texts(), row, typed, end));
  }

  dialogtest::AppReady ready;
  MenuPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
  CKSBDoc doc;
  CKSBSheet sheet;
  CWizardPagesPage* page = nullptr;
};

// Rows and allowed moves for stored page orders of four, five and three entries.
TEST(TextsPageOrder, RowsAndMovesByStoredOrder) {
  dialogtest::AppReady ready;
  struct Row {
    int kind;
    bool up, down;
  };
  // Each row gives the kind shown at that list position and whether Up and Down are allowed there.
  const struct {
    std::vector<uint8_t> order;
    std::vector<Row> rows;  // the first five rows; the rest never move
  } cases[] = {
      {{0, 1, 10, 2}, {{0, false, true}, {1, true, true}, {10, true, true}, {2, true, false}, {3, false, false}}},
      {{0, 1, 10, 2, 3}, {{0, false, true}, {1, true, true}, {10, true, true}, {2, true, false}, {3, false, false}}},
      // Three entries: row 3 shows the default kind 2, which has no stored entry to exchange.
      {{0, 1, 3}, {{0, false, true}, {1, true, true}, {3, false, false}, {2, false, false}, {3, false, false}}},
  };
  for (const auto& c : cases) {
    // The result always has ten rows. For {0,1,3} the first five rows are 0, 1, 3, then the
    // default 2, then 3.
    const std::vector<int> kinds = PageListKinds(c.order);
    ASSERT_EQ(kinds.size(), 10u);
    for (size_t i = 0; i < c.rows.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "order size " << c.order.size() << " row " << i);
      EXPECT_EQ(kinds[i], c.rows[i].kind);
      // The table is the rule. In the four- and five-entry orders, rows 0 to 3 exchange among
      // themselves, and row 4 never moves even when it is stored. In {0,1,3}, row 1 may go down,
      // yet row 2 (kind 3) may not go up.
      EXPECT_EQ(CanMovePage(c.order, int(i), kinds[i], true), c.rows[i].up);
      EXPECT_EQ(CanMovePage(c.order, int(i), kinds[i], false), c.rows[i].down);
    }
    // Rows 5 to 9 show kinds 4 to 8 whatever the stored order.
    EXPECT_EQ(std::vector<int>(kinds.begin() + 5, kinds.end()), (std::vector<int>{4, 5, 6, 7, 8}));
  }
  EXPECT_EQ(PageKindName(10), "选择要安装的版本");
  EXPECT_EQ(PageKindName(2), "许可");
  EXPECT_EQ(PageKindName(8), "按钮");
}

TEST(TextsPageOrder, EnablesByPageKind) {
  const struct {
    int kind;
    bool hidden;
    bool hide, preview;
  } rows[] = {
      {-1, false, false, false}, {0, false, true, true},   {0, true, true, false},   {1, true, true, false},
      {2, false, false, true},   {2, true, false, true},   {3, false, true, true},   {6, true, true, false},
      {7, false, false, false},  {8, false, false, false}, {9, false, false, false}, {10, false, false, true},
      {11, true, false, true},
  };
  // Kind -1 (no row) and kinds 7 to 9 enable neither box. For kinds 0, 1, 3 and 6, hiding is
  // allowed and preview follows "not hidden". Kinds 2, 10 and 11 never offer hiding, but keep
  // preview even when hidden.
  for (const auto& r : rows) {
    const PageKindEnables e = EnablesForKind(r.kind, r.hidden);
    EXPECT_EQ(e.hide, r.hide) << r.kind << " " << r.hidden;
    EXPECT_EQ(e.preview, r.preview) << r.kind << " " << r.hidden;
  }
}

TEST_F(TextsPage, MovesExchangeStoredEntries) {
  ShowActive();
  EXPECT_EQ(PageRows(), (std::vector<std::string>{"介绍", "信息", "选择要安装的版本", "许可", "目录", "确认", "进度",
                                                  "结束", "杂项文字", "按钮"}));
  // A new project's order is {0,1,10,2}. Two Up moves swap the licence first with 10, then with 1,
  // giving {0,2,1,10}, and the selection follows it to row 1.
  ClickPage(3);  // the licence moves up twice
  EXPECT_EQ(page->GetSelectedPageType(), 2);
  EXPECT_TRUE(Enabled(ui::EditListBox::kUp));
  EXPECT_FALSE(Enabled(ui::EditListBox::kDown));
  ClickButton(ui::EditListBox::kUp);
  ClickButton(ui::EditListBox::kUp);
  EXPECT_EQ(doc.project.pageOrder, (std::vector<uint8_t>{0, 2, 1, 10}));
  EXPECT_EQ(page->GetSelectedPageType(), 2);
  EXPECT_EQ(page->PageList()->Edit().Selected(), 1);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(PageRows()[1], "许可");
  // Rows below the fourth never move, Alt+Down included.
  doc.SetModifiedFlag(false);
  // Row 5 lies past the stored order. The Up button is off, Alt+Down is refused as well, and the
  // document stays unmodified.
  ClickPage(5);
  EXPECT_FALSE(Enabled(ui::EditListBox::kUp));
  QTest::keyClick(page->PageList()->List(), Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(doc.project.pageOrder, (std::vector<uint8_t>{0, 2, 1, 10}));
  EXPECT_EQ(PageRows()[5], "确认");
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(TextsPage, AShortStoredOrderIsNeverWrittenBeyondItsEnd) {
  ShowActive();
  // Three stored entries: row 3 shows the default licence, with no slot behind it in pageOrder.
  doc.project.pageOrder = {0, 1, 3};
  page->UpdateFromData();  // the sheet's refresh shows the project's order
  EXPECT_EQ(PageRows()[2], "目录");
  EXPECT_EQ(PageRows()[3], "许可");
  ClickPage(3);
  EXPECT_FALSE(Enabled(ui::EditListBox::kUp));
  // Alt+Up is refused just as the disabled button is. The order keeps its three entries, and the
  // selection stays on row 3.
  QTest::keyClick(page->PageList()->List(), Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(doc.project.pageOrder, (std::vector<uint8_t>{0, 1, 3}));
  EXPECT_EQ(PageRows()[3], "许可");
  EXPECT_EQ(page->PageList()->Edit().Selected(), 3);
  EXPECT_FALSE(doc.IsModified());
  // A move inside the stored entries still works.
  ClickPage(1);
  // Row 1 moving down exchanges stored entries 1 and 2, so {0,1,3} becomes {0,3,1}.
  ClickButton(ui::EditListBox::kDown);
  EXPECT_EQ(doc.project.pageOrder, (std::vector<uint8_t>{0, 3, 1}));
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(TextsPage, HideAndTitlesByPageKind) {
  ShowActive();
  ui::ControlMap& c = page->Controls();
  ClickPage(4);  // directory
  EXPECT_TRUE(c.Item(IDC_TEXTS_HIDE)->isEnabled());
  EXPECT_TRUE(c.Item(IDC_TEXTS_PREVIEW)->isEnabled());
  ClickCheck(IDC_TEXTS_HIDE);
  // The mask bit is the page kind. Directory is kind 3, so hiding it sets 1 << 3 = 8, and preview
  // turns off as EnablesForKind gives for a hidden kind 3.
  EXPECT_EQ(V().pageHideMask, 1u << 3);
  EXPECT_FALSE(c.Item(IDC_TEXTS_PREVIEW)->isEnabled());
  EXPECT_TRUE(doc.IsModified());
  ClickCheck(IDC_TEXTS_TITLES);
  // Titles lives in the same mask as the flag pagekind::kShowTitles, ORed in beside the hide bit.
  EXPECT_EQ(V().pageHideMask, (1u << 3) | pagekind::kShowTitles);
  ClickPage(3);  // licence: never hidden here
  EXPECT_EQ(c.GetCheck(IDC_TEXTS_HIDE), 0);
  EXPECT_FALSE(c.Item(IDC_TEXTS_HIDE)->isEnabled());
  EXPECT_TRUE(c.Item(IDC_TEXTS_PREVIEW)->isEnabled());
  // The titles box still reads 1 on the licence row: it shows a flag of the whole mask, not of the
  // selected kind.
  EXPECT_EQ(c.GetCheck(IDC_TEXTS_TITLES), 1);
  ClickPage(8);  // other texts
  EXPECT_FALSE(c.Item(IDC_TEXTS_HIDE)->isEnabled());
  EXPECT_FALSE(c.Item(IDC_TEXTS_PREVIEW)->isEnabled());
  ClickPage(4);
  // Returning to the directory row reads its hide bit back from the mask.
  EXPECT_EQ(c.GetCheck(IDC_TEXTS_HIDE), 1);
}

TEST_F(TextsPage, TextsShowAndStoreTheirForms) {
  ShowActive();
  ClickPage(0);
  // Stored texts are set directly, then redrawn. A stored line break (the CR LF here too) shows as
  // the two characters \n, and a text of only spaces shows as the <空> placeholder.
  V().texts[0][1] = "a\r\nb";
  V().texts[0][2] = "  ";
  page->FillTextList();
  EXPECT_EQ(Rows(Texts())[1], "a\\nb");
  EXPECT_EQ(Rows(Texts())[2], "<空>");
  // Typing reverses the display form: \n becomes a line break, and the placeholder, blanks or
  // nothing store an empty text. Other backslashes, as in c:\temp\x, stay as typed.
  const struct {
    const char* typed;
    const char* stored;
    const char* shown;
  } rows[] = {
      {"x\\ny", "x\ny", "x\\ny"},
      {"<空>", "", "<空>"},
      {"   ", "", "<空>"},
      {"", "", "<空>"},
      {"c:\\temp\\x", "c:\\temp\\x", "c:\\temp\\x"},
      {"欢迎使用 #title", "欢迎使用 #title", "欢迎使用 #title"},
  };
  for (const auto& r : rows) {
    // Cleared before each row. Rows 2 to 4 each store an empty text over an empty one and must
    // still mark the document modified.
    doc.SetModifiedFlag(false);
    EditTextRow(1, QString::fromUtf8(r.typed), Qt::Key_Return);
    EXPECT_EQ(V().texts[0][1], r.stored) << r.typed;
    EXPECT_EQ(Rows(Texts())[1], r.shown) << r.typed;
    EXPECT_TRUE(doc.IsModified());
  }
  doc.SetModifiedFlag(false);
  EditTextRow(1, "typed", Qt::Key_Escape);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(V().texts[0][1], "欢迎使用 #title");
  // The product title, compared with regard to case.
  page->Controls().SetText(IDC_TEXTS_TITLE, V().productTitle);
  EXPECT_FALSE(doc.IsModified());
  page->Controls().SetText(IDC_TEXTS_TITLE, "kestrel");
  page->Controls().SetText(IDC_TEXTS_TITLE, "Kestrel");
  EXPECT_EQ(V().productTitle, "Kestrel");
  EXPECT_TRUE(doc.IsModified());
  // The description of the clicked text.
  ClickTextRow(2);
  EXPECT_EQ(page->Controls().GetText(IDC_TEXTS_USAGE), V().descriptions.Text(0, 2));
  ClickTextRow(1);
  EXPECT_EQ(page->Controls().GetText(IDC_TEXTS_USAGE), V().descriptions.Text(0, 1));
}

TEST_F(TextsPage, LongTextsGoThroughTheEditor) {
  dialogtest::DialogAnswers answers;
  ShowActive();
  ClickPage(1);  // information
  ASSERT_GT(Texts()->topLevelItemCount(), 2);
  answers.Add([](ui::TemplateDialog& d) {
    d.Controls().SetText(IDC_ET_TEXT, "第一行\n\n第二行");
    d.Click(1);
    return d.result();
  });
  // A double click opens the editor dialog. The queued answer types two lines with an empty one
  // between them and clicks 1 (OK).
  kyptest::DoubleClickRow(Texts(), 2);
  // qWaitFor keeps processing events until the answer has been used, and fails if it times out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return answers.Empty(); }));
  EXPECT_EQ(V().texts.Text(1, 2), "第一行\n\n第二行");
  EXPECT_EQ(Rows(Texts())[2], "第一行\\n\\n第二行");
  EXPECT_TRUE(doc.IsModified());
  // F2 and a slow second click on the selected row open the editor dialog too, never the
  // in-place editor. Cancelled: nothing changes.
  doc.SetModifiedFlag(false);
  for (bool f2 : {true, false}) {
    answers.Add([](ui::TemplateDialog& d) {
      // Clicking 2 cancels the editor, so neither pass should change the text or the flag.
      d.Click(2);
      return d.result();
    });
    if (f2) QTest::keyClick(Texts(), Qt::Key_F2);
    else kyptest::ClickRow(Texts(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answers.Empty(); })) << f2;
    // No QLineEdit has focus, showing that the in-place editor did not open.
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
  }
  // The Edit command with no answer queued must also leave the text and the flag as they were.
  page->OnCommand(ID_TEXTS_EDIT, ui::Notify::Clicked);
  EXPECT_EQ(V().texts.Text(1, 2), "第一行\n\n第二行");
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(TextsPage, LanguageMenuAndTexts) {
  kyptest::ScratchDir dir;
  ScopedProgramDirForTemplates useDir{dir.str()};
  const std::string templ = GetTemplatesDir();
  // A folder named like a text file, a .ktm file and the 简体中文 file are all absent from the list.
  // Zulu.TXT is listed despite its upper-case extension and its lack of texts.
  std::filesystem::create_directories(templ + "Folder.txt");
  kyptest::WriteFile(templ + "简体中文.txt", "#04#\r\n*0000*\r\nbuilt in\r\n\r\n");
  kyptest::WriteFile(templ + "readme.ktm", "");
  kyptest::WriteFile(templ + "Zulu.TXT", "#04#\r\n");
  kyptest::WriteFile(templ + "deutsch.txt", "#04#\r\n*0000*\r\nWillkommen\r\n\r\n");
  kyptest::WriteFile(templ + "English.txt",
                     "#04#\r\n*0000*\r\nWelcome\r\n\r\n*0002*\r\nHello\r\nthere\r\n\r\n*0102*\r\nInfo\r\n\r\n");
  // Sorted without regard to case: deutsch, then English, then Zulu.
  EXPECT_EQ(TemplateLanguages(), (std::vector<std::string>{"deutsch", "English", "Zulu"}));

  ShowActive();
  ClickPage(0);
  const std::string welcome = V().texts.Text(0, 0);
  // No row selected: the menu is grey and applying changes nothing.
  Texts()->clearSelection();
  // Answering 0 dismisses the menu without a command.
  prompts.popupCommands = {0};
  page->ContextMenu(QPoint());
  ASSERT_EQ(prompts.menus.size(), 1u);
  const std::vector<ui::PopupItem>& menu = prompts.menus[0];
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0].command, ID_TEXTS_EDIT);
  EXPECT_FALSE(menu[0].enabled);
  // The third item's submenu holds Default, a separator (command 0), then one entry per language
  // with consecutive command ids, all grey while no row is selected.
  const std::vector<ui::PopupItem>& defaults = menu[2].children;
  ASSERT_EQ(defaults.size(), 5u);
  EXPECT_EQ(defaults[0].command, ID_TEXTS_DEFAULT);
  EXPECT_EQ(defaults[1].command, 0);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(defaults[2 + i].command, ID_TEXTS_LANGUAGE_FIRST + int(i));
    EXPECT_EQ(defaults[2 + i].text, page->Languages()[i]);
    EXPECT_FALSE(defaults[2 + i].enabled);
  }
  // Applying a language with no row selected changes neither the texts nor the flag.
  page->OnDefaultLanguage(ID_TEXTS_LANGUAGE_FIRST + 1);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(V().texts.Text(0, 0), welcome);

  // English on two rows.
  ClickTextRow(0);
  ClickTextRow(2, Qt::ControlModifier);
  // FIRST + 1 is English, the second language in the sorted list.
  prompts.popupCommands = {ID_TEXTS_LANGUAGE_FIRST + 1};
  page->ContextMenu(QPoint());
  EXPECT_TRUE(prompts.menus.back()[2].children[3].enabled);
  // Only the selected rows of the shown page take the file's texts. *0000* is page 0 row 0 and
  // *0002* is page 0 row 2; the lines up to a blank one join with line breaks. *0102*, page 1 row
  // 2, is not applied.
  EXPECT_EQ(V().texts.Text(0, 0), "Welcome");
  EXPECT_EQ(V().texts.Text(0, 2), "Hello\nthere");
  EXPECT_EQ(Rows(Texts())[2], "Hello\\nthere");
  EXPECT_NE(V().texts.Text(1, 2), "Info");  // other pages' texts stay
  EXPECT_TRUE(doc.IsModified());
  // The defaults again; applying them a second time changes nothing.
  doc.SetModifiedFlag(false);
  // Default restores the built-in welcome text and marks the change. A second apply finds nothing
  // different and leaves the flag clear.
  page->OnDefaultLanguage(ID_TEXTS_DEFAULT);
  EXPECT_EQ(V().texts.Text(0, 0), welcome);
  EXPECT_TRUE(doc.IsModified());
  doc.SetModifiedFlag(false);
  page->OnDefaultLanguage(ID_TEXTS_DEFAULT);
  EXPECT_FALSE(doc.IsModified());
  // A damaged language file is reported and changes nothing.
  HeadlessHost host;
  ScopedHost useHost{&host};
  // A damaged deutsch.txt, applied as FIRST, must show one host message and change neither the
  // texts nor the flag.
  kyptest::WriteFile(templ + "deutsch.txt", std::string("#04#\r\n*0000*\r\n\x81\r\n\r\n"));
  page->OnDefaultLanguage(ID_TEXTS_LANGUAGE_FIRST);
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(V().texts.Text(0, 0), welcome);
  EXPECT_FALSE(doc.IsModified());
}

// A rough look at the page, for people: written to build/screens.
TEST_F(TextsPage, Screenshots) {
  // Larger than the designed size, so the screenshot shows how the page stretches, with a text row
  // selected.
  sheet.resize(sheet.DesignedSize() + QSize(120, 60));
  sheet.show();
  QApplication::processEvents();
  page->SelectPage(1);
  Texts()->topLevelItem(2)->setSelected(true);
  QApplication::processEvents();
  dialogtest::SaveScreen(sheet, "texts-page");
  CEditTextDlg dlg(V().texts.Text(1, 2) + "\n第二行\n第三行");
  dlg.Initialize();
  dialogtest::SaveScreen(dlg, "texts-edit-dialog");
}

}  // namespace
}  // namespace kyp
