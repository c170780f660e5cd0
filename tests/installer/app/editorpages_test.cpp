// The Options and Install information pages and the file association dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include "answers_testutil.h"
#include "common/ui/instdirsrc.h"
#include "dialogs_testutil.h"
#include "installer/app/assocdlg.h"
#include "installer/app/document.h"
#include "installer/app/instinfopage.h"
#include "installer/app/optionspage.h"
#include "installer/app/writeopdlgs.h"
#include "installer/model/project.h"
#include "platform/host.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

// Each association gives exactly three registry writes, in order: the extension key names the
// type, the type's open command names the quoted program plus its arguments, and the type's
// default icon names the program with the index. Row 2 has empty arguments, so the command is just
// "\"a.exe\"", and an .ICO icon file is quoted without an index. Row 3's program is already
// quoted, so it is not quoted again.
TEST(FileAssociation, Operations) {
  struct Row {
    const char* name;
    FileAssociation in;
    const char* command;
    const char* icon;
  } rows[] = {
      {"initial texts, index 3",
       {".xxx", "XXXFile", "#InstallDir#\\YourFile.exe", "\"%1\"", "", 3},
       "\"#InstallDir#\\YourFile.exe\" \"%1\"",
       "\"#InstallDir#\\YourFile.exe\",3"},
      {"an .ICO icon has no index",
       {".txt", "TxtFile", "a.exe", "", "#InstallDir#\\T.ICO", 2},
       "\"a.exe\"",
       "\"#InstallDir#\\T.ICO\""},
      {"a quoted program stays",
       {".txt", "TxtFile", "\"C:\\a b.exe\"", "-o", "", 0},
       "\"C:\\a b.exe\" -o",
       "\"C:\\a b.exe\",0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const CRegInfoArray ops = MakeAssociationOps(r.in);
    // ASSERT stops the row here, before the loop below indexes three entries.
    ASSERT_EQ(ops.size(), 3u);
    const std::string type = r.in.typeName;
    const std::pair<std::string, std::string> want[3] = {
        {r.in.extension, type}, {type + "\\shell\\open\\command", r.command}, {type + "\\Defaulticon", r.icon}};
    for (int i = 0; i < 3; ++i) {
      // All three writes use root 0, the key's unnamed value and no flags.
      EXPECT_EQ(ops[i].root, 0);
      EXPECT_EQ(ops[i].valueName, "");
      EXPECT_EQ(ops[i].flags, 0u);
      EXPECT_EQ(ops[i].key, want[i].first);
      EXPECT_EQ(ops[i].data, want[i].second);
    }
  }
  // An association is complete only when the extension starts with a dot, the type is not empty,
  // and the program is neither empty nor the install-dir variable alone, in any case, or followed
  // by a bare backslash.
  struct Ok {
    const char *ext, *type, *program;
    bool ok;
  } oks[] = {{".txt", "T", "a.exe", true},           {"txt", "T", "a.exe", false},
             {".txt", "", "a.exe", false},           {".txt", "T", "", false},
             {".txt", "T", "#installdir#", false},   {".txt", "T", "#InstallDir#\\", false},
             {".txt", "T", "#InstallDir#\\a", true}, {"", "T", "a.exe", false}};
  // The extension and program are printed with any failure to show which case failed.
  for (const Ok& o : oks) EXPECT_EQ(IsAssociationComplete(o.ext, o.type, o.program), o.ok) << o.ext << o.program;
}

TEST(FileAssociation, MergingTwiceAddsOnceAndANewProgramReplacesTheData) {
  CData v;
  // The extension's key is already listed in lowercase, and the expected list below still holds it
  // once, so the match against it ignores case.
  v.registryKeysToDelete = {"hkey_classes_root\\.xxx"};
  FileAssociation a{".xxx", "XXXFile", "#InstallDir#\\A.exe", "", "", 0};
  MergeResult first = MergeRegistryOps(v, MakeAssociationOps(a));
  EXPECT_EQ(first.appended.size(), 3u);
  // The author's flags on the values already there.
  v.regOps[0].flags = CRegInfo::kNoOverwrite;
  v.regOps[1].flags = CRegInfo::kNoOverwrite | CRegInfo::kDelete;
  // Identical operations merge to nothing: no rows appended or replaced and no keys added.
  MergeResult again = MergeRegistryOps(v, MakeAssociationOps(a));
  EXPECT_TRUE(again.appended.empty());
  EXPECT_TRUE(again.replaced.empty());
  EXPECT_FALSE(again.keysAdded);
  ASSERT_EQ(v.regOps.size(), 3u);
  EXPECT_EQ(v.registryKeysToDelete,
            (std::vector<std::string>{"hkey_classes_root\\.xxx", "HKEY_CLASSES_ROOT\\XXXFile"}));
  // The same extension for another program: the values take the new data, nothing is added.
  a.program = "#InstallDir#\\B.exe";
  // A new program changes the command and the icon data, so rows 1 and 2 are replaced in place;
  // row 0, the extension key, is untouched.
  MergeResult other = MergeRegistryOps(v, MakeAssociationOps(a));
  EXPECT_TRUE(other.appended.empty());
  EXPECT_EQ(other.replaced, (std::vector<size_t>{1, 2}));
  ASSERT_EQ(v.regOps.size(), 3u);
  EXPECT_EQ(v.regOps[1].data, "\"#InstallDir#\\B.exe\"");
  EXPECT_EQ(v.regOps[0].flags, CRegInfo::kNoOverwrite);
  EXPECT_EQ(v.regOps[1].flags, CRegInfo::kNoOverwrite | CRegInfo::kDelete);
  // The display key puts the root name before the stored key.
  EXPECT_EQ(v.regOps[1].GetDisplayKey(), "HKEY_CLASSES_ROOT\\XXXFile\\shell\\open\\command");
}

// A document and a sheet of pages with no running application; dialogs opened by the pages take
// their answers in order from the queue.
class EditorPages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The new document must exist before CreatePages, which is given it; the flag is cleared so
    // each check sees only the page's own edits.
    doc.OnNewDocument();
    doc.SetModifiedFlag(false);
    sheet.CreatePages(&doc);
  }
  CData& V() { return doc.project.versions[0]; }
  template <class T>
  T* Page(uint32_t idd) {
    auto* p = dynamic_cast<T*>(sheet.Page(idd));
    EXPECT_NE(p, nullptr);
    // Page widgets are created on demand, so each test forces creation before using the page.
    p->EnsureCreated();
    return p;
  }
  // Answers are taken in the order they were added, one for each dialog that opens.
  void Answer(dialogtest::DialogAnswers::Answer f) { answers.Add(std::move(f)); }

  dialogtest::AppReady ready;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
  dialogtest::DialogAnswers answers;
  CKSBDoc doc;
  CKSBSheet sheet;
};

// Clicks button 1 and returns the result that the click set on the dialog.
int Accept(ui::TemplateDialog& d) {
  d.Click(1);
  return d.result();
}

std::vector<std::string> Column(QTreeWidget* list, int column) {
  std::vector<std::string> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out.push_back(ui::S(list->topLevelItem(i)->text(column)));
  return out;
}

// Reads the integer stored under Qt::UserRole in column 0 of each row, which the tests compare
// with the row's own position.
std::vector<int> ItemData(QTreeWidget* list) {
  std::vector<int> out;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    out.push_back(list->topLevelItem(i)->data(0, Qt::UserRole).toInt());
  return out;
}

// For each selection the same four rows a to d are loaded into one list and deleted with the
// Delete key. Selecting rows 0 and 2 leaves b and d, whose stored numbers must become 0 and 1.
TEST_F(EditorPages, InstallInformationRemovesSelectionsAndRenumbers) {
  struct Row {
    std::vector<int> selected;
    std::vector<std::string> left;
  } rows[] = {
      {{0}, {"b", "c", "d"}}, {{1, 2}, {"a", "d"}}, {{0, 2}, {"b", "d"}},
      {{3}, {"a", "b", "c"}}, {{0, 1, 2, 3}, {}},   {{}, {"a", "b", "c", "d"}},
  };
  auto* page = Page<CWriteInfoPage>(IDD_PAGE_INSTALL_INFO);
  for (const Row& r : rows) {
    // k runs through the ini, registry and file lists, matching the branches below.
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      // All three lists are refilled in each round so that row positions match the names a to d
      // again.
      V().iniOps.clear();
      V().regOps.clear();
      V().fileOps.clear();
      for (std::string name : {"a", "b", "c", "d"}) {
        V().iniOps.push_back(CIniInfo{name + ".ini", "s", "e", "v", 0});
        CRegInfo reg;
        reg.key = name;
        V().regOps.push_back(reg);
        CFileInfo f;
        f.file = name;
        V().fileOps.push_back(f);
      }
      // Reloads the page's lists from the data; the modified mark is then cleared so only the
      // deletion counts.
      page->UpdateFromData();
      doc.SetModifiedFlag(false);
      QTreeWidget* list = page->List(CWriteInfoPage::Kind(k));
      for (int s : r.selected) list->topLevelItem(s)->setSelected(true);
      // The Delete key in the list removes the selected rows.
      QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
      QApplication::sendEvent(list, &del);
      std::vector<std::string> names;
      if (k == 0)
        for (auto& op : V().iniOps) names.push_back(op.file.substr(0, 1));
      if (k == 1)
        for (auto& op : V().regOps) names.push_back(op.key);
      if (k == 2)
        for (auto& op : V().fileOps) names.push_back(op.file);
      EXPECT_EQ(names, r.left);
      std::vector<int> order(r.left.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
      EXPECT_EQ(ItemData(list), order);
      // The document is marked modified exactly when something was removed; an empty selection
      // leaves it unmodified.
      EXPECT_EQ(doc.IsModified(), !r.selected.empty());
    }
  }
}

TEST_F(EditorPages, InstallInformationAddEditCancel) {
  auto* page = Page<CWriteInfoPage>(IDD_PAGE_INSTALL_INFO);
  QTreeWidget* ini = page->List(CWriteInfoPage::kIni);
  // Cancel: nothing added, the document stays unmodified.
  Answer([](ui::TemplateDialog& d) {
    d.Controls().SetText(IDC_INIINFO_FILE, "a.ini");
    d.Click(IDCANCEL);
    return d.result();
  });
  page->Click(IDC_INSTINFO_INI_ADD);
  EXPECT_TRUE(V().iniOps.empty());
  EXPECT_FALSE(doc.IsModified());
  Answer([](ui::TemplateDialog& d) {
    // "app" is typed without an extension and stored as "app.ini".
    d.Controls().SetText(IDC_INIINFO_FILE, "app");
    d.Controls().SetText(IDC_INIINFO_SECTION, "Main");
    d.Controls().SetText(IDC_INIINFO_ENTRY, "Path");
    d.Controls().SetText(IDC_INIINFO_STRING, "#InstallDir#");
    return Accept(d);
  });
  page->Click(IDC_INSTINFO_INI_ADD);
  ASSERT_EQ(V().iniOps.size(), 1u);
  EXPECT_EQ(V().iniOps[0].file, "app.ini");
  EXPECT_EQ(Column(ini, 0), std::vector<std::string>{"app.ini"});
  EXPECT_EQ(Column(ini, 3), std::vector<std::string>{"#InstallDir#"});
  EXPECT_TRUE(doc.IsModified());
  // Edit without a selection does nothing; with one, it rewrites the row; Cancel changes nothing.
  doc.SetModifiedFlag(false);
  page->Click(IDC_INSTINFO_INI_EDIT);
  // With no row selected, Edit opens no dialog, so the queued answers stay empty.
  EXPECT_TRUE(answers.Empty());
  ini->topLevelItem(0)->setSelected(true);
  Answer([](ui::TemplateDialog& d) {
    d.Controls().SetText(IDC_INIINFO_SECTION, "Other");
    d.Click(IDCANCEL);
    return d.result();
  });
  page->Click(IDC_INSTINFO_INI_EDIT);
  EXPECT_EQ(V().iniOps[0].section, "Main");
  EXPECT_FALSE(doc.IsModified());
  Answer([](ui::TemplateDialog& d) {
    d.Controls().SetText(IDC_INIINFO_SECTION, "Other");
    return Accept(d);
  });
  // A double-click in the list edits the selected row as the Edit button does.
  page->OnCommand(IDC_INSTINFO_INI_LIST, ui::Notify::DblClk);
  EXPECT_EQ(V().iniOps[0].section, "Other");
  EXPECT_EQ(Column(ini, 1), std::vector<std::string>{"Other"});
  EXPECT_TRUE(doc.IsModified());

  // File strings: the position column.
  CFileInfo append, search;
  append.file = "a";
  append.flags = CFileInfo::kAppend;
  append.positionText = "12";
  search.file = "b";
  search.positionKind = 1;
  search.positionText = "0x41,'B'";
  V().fileOps = {append, search};
  page->UpdateFromData();
  // The append row shows an empty position; the search row with position kind 1 shows its text in
  // quotes.
  EXPECT_EQ(Column(page->List(CWriteInfoPage::kFile), 1), (std::vector<std::string>{"", "\"0x41,'B'\""}));

  // The context menu greys Edit and Remove without a selection and runs the chosen command.
  prompts.popupCommands.push_back(0);
  page->ContextMenu(CWriteInfoPage::kReg, {});
  ASSERT_FALSE(prompts.calls.empty());
  EXPECT_EQ(prompts.calls.back().kind, "popup");
}

// Cancel in each write-operation editor, after typing into every field, leaves the operations and
// the modified mark as they were: when editing a row picked with the mouse and when adding.
TEST_F(EditorPages, CancelInTheWriteEditorsChangesNothing) {
  const struct {
    CWriteInfoPage::Kind kind;
    int add, edit;
  } editors[] = {{CWriteInfoPage::kIni, IDC_INSTINFO_INI_ADD, IDC_INSTINFO_INI_EDIT},
                 {CWriteInfoPage::kReg, IDC_INSTINFO_REG_ADD, IDC_INSTINFO_REG_EDIT},
                 {CWriteInfoPage::kFile, IDC_INSTINFO_FILE_ADD, IDC_INSTINFO_FILE_EDIT}};
  auto* page = Page<CWriteInfoPage>(IDD_PAGE_INSTALL_INFO);
  // The sheet is shown and exposed so the real mouse clicks below reach visible widgets.
  sheet.resize(900, 640);
  sheet.show();
  sheet.setCurrentWidget(page);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  V().iniOps = {CIniInfo{"a.ini", "s", "e", "v", 0}};
  CRegInfo reg;
  reg.key = "Software\\Kestrel";
  reg.valueName = "v";
  reg.data = "x\r\ny";
  V().regOps = {reg};
  CFileInfo file;
  file.file = "#InstallDir#\\a.txt";
  file.text = "line";
  V().fileOps = {file};
  // A copy of the version, compared with the data after every Cancel.
  const CData before = V();
  page->UpdateFromData();
  // Types into every field of the editor, then clicks Cancel.
  const auto typeAndCancel = [](ui::TemplateDialog& d) {
    d.show();
    for (QLineEdit* e : d.findChildren<QLineEdit*>())
      if (e->isEnabled()) QTest::keyClicks(e, "zz");
    for (QPlainTextEdit* e : d.findChildren<QPlainTextEdit*>())
      if (e->isEnabled()) QTest::keyClicks(e, "zz");
    // Cancel is clicked with the mouse, not through Click, so the button's own signal path runs.
    QTest::mouseClick(d.Controls().Item(IDCANCEL), Qt::LeftButton);
    return d.result();
  };
  for (const auto& e : editors) {
    SCOPED_TRACE(int(e.kind));
    doc.SetModifiedFlag(false);
    QTreeWidget* list = page->List(e.kind);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // The row is selected by clicking its centre, as a user would.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    ASSERT_TRUE(list->topLevelItem(0)->isSelected());
    Answer(typeAndCancel);
    QTest::mouseClick(page->Controls().Item(e.edit), Qt::LeftButton);
    // An empty queue shows that the editor opened and took the answer.
    EXPECT_TRUE(answers.Empty()) << "the editor opened";
    Answer(typeAndCancel);
    QTest::mouseClick(page->Controls().Item(e.add), Qt::LeftButton);
    EXPECT_TRUE(answers.Empty()) << "the editor opened";
    EXPECT_EQ(V().iniOps, before.iniOps);
    EXPECT_EQ(V().regOps, before.regOps);
    EXPECT_EQ(V().fileOps, before.fileOps);
    EXPECT_EQ(list->topLevelItemCount(), 1);
    EXPECT_FALSE(doc.IsModified());
  }
}

TEST_F(EditorPages, AddExternalTwiceAddsOnce) {
  auto* page = Page<CWriteInfoPage>(IDD_PAGE_INSTALL_INFO);
  for (int round = 0; round < 2; ++round) {
    Answer([](ui::TemplateDialog& d) {
      d.Controls().SetText(IDC_ASSOC_EXT, ".kyx");
      d.Controls().SetText(IDC_ASSOC_TYPE, "KyxFile");
      // Only the extension, type and icon index are typed; the command and the icon data use the
      // program text the dialog starts with, as the expected icon data shows.
      d.Controls().SetText(IDC_ASSOC_ICON_INDEX, "3");
      return Accept(d);
    });
    Answer([](ui::TemplateDialog& d) {
      // The second dialog lists the three keys the association would write, under their display
      // names.
      auto* list = d.Controls().ItemAs<QTreeWidget>(IDC_REGLIST_KEYS);
      EXPECT_EQ(Column(list, 0),
                (std::vector<std::string>{"HKEY_CLASSES_ROOT\\.kyx", "HKEY_CLASSES_ROOT\\KyxFile\\shell\\open\\command",
                                          "HKEY_CLASSES_ROOT\\KyxFile\\Defaulticon"}));
      return Accept(d);
    });
    page->Click(IDC_INSTINFO_REG_ADD_EXTERNAL);
  }
  // The second round adds no rows, because the merge finds the same three operations.
  ASSERT_EQ(V().regOps.size(), 3u);
  EXPECT_EQ(V().regOps[2].data, "\"#InstallDir#\\YourFile.exe\",3");
  EXPECT_EQ(page->List(CWriteInfoPage::kReg)->topLevelItemCount(), 3);
  // Both keys are listed for deletion once, in uppercase root form.
  EXPECT_EQ(V().registryKeysToDelete,
            (std::vector<std::string>{"HKEY_CLASSES_ROOT\\.kyx", "HKEY_CLASSES_ROOT\\KyxFile"}));
  // Cancel in the list dialog adds nothing.
  doc.SetModifiedFlag(false);
  Answer([](ui::TemplateDialog& d) {
    d.Controls().SetText(IDC_ASSOC_EXT, ".new");
    return Accept(d);
  });
  Answer([](ui::TemplateDialog& d) {
    d.Click(IDCANCEL);
    return d.result();
  });
  // The association dialog is accepted but the list dialog is cancelled, so nothing is merged.
  page->Click(IDC_INSTINFO_REG_ADD_EXTERNAL);
  EXPECT_EQ(V().regOps.size(), 3u);
  EXPECT_FALSE(doc.IsModified());
}

// The install directory is compared without case, while the download folder, the address and the
// registry key compare with case, so only edits in the last three mark the document modified.
TEST_F(EditorPages, OptionsPageStoresWithTheRightComparison) {
  auto* page = Page<CInstDirPage>(IDD_PAGE_OPTIONS);
  ui::ControlMap& c = page->Controls();
  CDataArray& p = doc.project;
  V().installDir = "#ProgramFiles#\\App";
  p.downloadUrl = "http://example.invalid/a";
  p.downloadFolder = "/home/me/dl/";
  V().dirSourceKey = "Software\\App";
  page->UpdateFromData();
  EXPECT_FALSE(doc.IsModified());
  c.SetText(IDC_OPTIONS_INSTALL_DIR, "#PROGRAMFILES#\\APP");
  EXPECT_FALSE(doc.IsModified()) << "case-only edits of Windows paths";
  c.SetText(IDC_OPTIONS_DOWNLOAD_FOLDER, "/home/me/Dl/");
  EXPECT_TRUE(doc.IsModified()) << "the download folder is a path on this machine";
  EXPECT_EQ(p.downloadFolder, "/home/me/Dl/");
  doc.SetModifiedFlag(false);
  c.SetText(IDC_OPTIONS_DOWNLOAD_URL, "http://example.invalid/A");
  EXPECT_TRUE(doc.IsModified()) << "an address keeps its case";
  EXPECT_EQ(p.downloadUrl, "http://example.invalid/A");
  doc.SetModifiedFlag(false);
  // Differs from the stored key only in case and still counts as a change.
  c.SetText(IDC_OPTIONS_KEY, "software\\app");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(V().dirSourceKey, "software\\app");
  // The INI file: ".ini" added to what is stored, the field keeps the typed text.
  struct Ini {
    const char *typed, *stored;
  } inis[] = {{"setup", "setup.ini"}, {"my.cfg", "my.cfg"}, {"", ""}};
  // ".ini" is added only to a name with no extension; an empty name stays empty.
  for (const Ini& i : inis) {
    c.SetText(IDC_OPTIONS_INI_FILE, i.typed);
    EXPECT_EQ(V().dirSourceIniFile, i.stored);
    EXPECT_EQ(c.GetText(IDC_OPTIONS_INI_FILE), i.typed);
  }
  // Check boxes.
  page->Click(IDC_OPTIONS_READ_ONLY);  // ticks "只读"
  // Ticking read-only clears the flag that lets the user change the directory; unticking sets it
  // again.
  EXPECT_EQ(V().installOptions & installopt::kUserMayChangeDir, 0u);
  page->Click(IDC_OPTIONS_READ_ONLY);
  EXPECT_NE(V().installOptions & installopt::kUserMayChangeDir, 0u);
  // Run-as-admin starts ticked; unticking it sets the project's as-invoker flag.
  EXPECT_EQ(c.GetCheck(IDC_OPTIONS_RUN_AS_ADMIN), 1);
  page->Click(IDC_OPTIONS_RUN_AS_ADMIN);
  EXPECT_NE(p.generalFlags & genflag::kAsInvoker, 0u) << "unchecked: run with the invoker's rights";
  // Root list.
  auto* roots = c.ItemAs<QComboBox>(IDC_OPTIONS_ROOT);
  ASSERT_EQ(roots->count(), 5);
  EXPECT_EQ(ui::S(roots->itemText(4)), "HKEY_LOCAL_MACHINE or CURRENT_USER");
  EXPECT_EQ(ui::S(roots->itemText(0)), "HKEY_CLASSES_ROOT");
  // The root is stored only when the page receives the selection-change notification.
  roots->setCurrentIndex(1);
  page->OnCommand(IDC_OPTIONS_ROOT, ui::Notify::SelChange);
  EXPECT_EQ(V().dirSourceRoot, 1);
  // Variables: popup 11 for the required file offers the install directory first; 7 does not.
  prompts.popupCommands = {ID_PATHVAR_INSTALL_DIR};
  page->Click(IDC_OPTIONS_REQUIRED_VARS);
  EXPECT_EQ(p.requiredFile, "#InstallDir#");
  prompts.popupCommands = {ID_PATHVAR_INSTALL_DIR};
  page->Click(IDC_OPTIONS_DIR_VARS);
  EXPECT_EQ(c.GetText(IDC_OPTIONS_INSTALL_DIR), "#PROGRAMFILES#\\APP") << "popup 7 has no install directory";
}

TEST_F(EditorPages, OptionsPageWithoutAVersionOnlyTakesTheProjectFlags) {
  auto* page = Page<CInstDirPage>(IDD_PAGE_OPTIONS);
  // An index with no version behind it: version fields are left alone and only project-wide flags
  // change.
  doc.project.currentVersion = 5;
  page->Controls().SetText(IDC_OPTIONS_INSTALL_DIR, "X");
  page->Click(IDC_OPTIONS_READ_ONLY);
  EXPECT_NE(V().installDir, "X");
  EXPECT_FALSE(doc.IsModified());
  page->Click(IDC_OPTIONS_SILENT_UNINSTALL);
  EXPECT_NE(doc.project.generalFlags & genflag::kSilentOldUninstaller, 0u);
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(EditorPages, SourceDialogsReadBackOnEnter) {
  ui::CIniSourceDlg ini(Program::Kyp, IDD_INI_SOURCE, "a.ini", "S", "E");
  ini.Initialize();
  EXPECT_EQ(ini.windowTitle().toStdString(), "INI 文件");
  ini.Controls().SetText(IDC_SRC_INI_FILE, "setup");
  // OnOK reads the fields back: "setup" gains ".ini" while the untouched section keeps "S".
  ini.OnOK();
  EXPECT_EQ(ini.file, "setup.ini");
  EXPECT_EQ(ini.section, "S");
  // The root list is preselected with the index passed to the constructor.
  ui::CRegSourceDlg reg(Program::Kyp, IDD_REG_SOURCE, ui::RegistryRootChoices(), 2, "K", "V");
  reg.Initialize();
  EXPECT_EQ(reg.Controls().ItemAs<QComboBox>(IDC_SRC_REG_ROOT)->currentIndex(), 2);
  reg.Controls().SetText(IDC_SRC_REG_KEY, "Software\\X");
  // Losing focus reads the key back without OK.
  reg.OnCommand(IDC_SRC_REG_KEY, ui::Notify::KillFocus);
  EXPECT_EQ(reg.key, "Software\\X");
  reg.Controls().SetText(IDC_SRC_REG_VALUE, "Dir");
  reg.OnOK();
  EXPECT_EQ(reg.value, "Dir");
  dialogtest::SaveScreen(ini, "dlg_422_ini_source");
  dialogtest::SaveScreen(reg, "dlg_415_registry_source");
}

TEST_F(EditorPages, Screenshots) {
  // One row in each list so the saved pictures show filled lists.
  V().installDir = "#ProgramFiles#\\Kestrel";
  V().iniOps.push_back(CIniInfo{"#InstallDir#\\app.ini", "Main", "Path", "#InstallDir#", 0});
  CRegInfo reg;
  reg.root = 2;
  reg.key = "Software\\Kestrel";
  reg.valueName = "Path";
  reg.data = "#InstallDir#";
  V().regOps.push_back(reg);
  CFileInfo f;
  f.file = "readme.txt";
  f.positionKind = 1;
  f.positionText = "\"[dir]\"";
  f.text = "#InstallDir#";
  V().fileOps.push_back(f);
  sheet.resize(sheet.DesignedSize());
  sheet.show();
  // Each page is made current and events are processed so the layout settles before the grab.
  for (uint32_t idd : {458u, 447u}) {
    sheet.setCurrentWidget(sheet.Page(idd));
    QApplication::processEvents();
    dialogtest::SaveScreen(sheet, QString("page_%1").arg(idd));
  }
  CRegInfoArray ops;
  // An empty operation array, so the dialog starts from its initial texts.
  CFileAssocDlg assoc(ops);
  assoc.Initialize();
  dialogtest::SaveScreen(assoc, "dlg_20037_file_association");
  // The registry list dialog is shown with the three operations of a sample association.
  ops = MakeAssociationOps({".xxx", "XXXFile", "#InstallDir#\\YourFile.exe", "\"%1\"", "", 0});
  CRegListDlg list(ops);
  list.Initialize();
  dialogtest::SaveScreen(list, "dlg_20038_registry_list");
}

}  // namespace
}  // namespace kyp
