// The Files page against real folders, its selection services and the sort of its rows.
#include "installer/app/filespage.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "dialogs_testutil.h"
#include "filespage_testutil.h"
#include "installer/app/fileopts.h"
#include "platform/ui/editlist.h"
#include "platform/ui/unattended.h"
#include "realinput.h"

namespace kyp {
namespace {

using filestest::FilesPageTest;

// Builds a test item with the given flags, destination kind and custom path; the path defaults to
// empty.
CFileItem Item(const std::string& name, uint32_t flags, int32_t kind = destkind::kInstallDir, std::string path = {}) {
  CFileItem i(name);
  i.flags = flags;
  i.destKind = kind;
  i.customDest = std::move(path);
  return i;
}

// GetFlags gives the AND of the selected flags as `common` and a `mask` of the bits that apply:
// all bits, minus kSharedCount when one file goes to the install folder, and 0 for no selection;
// for a, b and c, 0x1 & 0x3 & 0x7 = 0x1.
TEST(FileSelection, FlagAndDestinationRules) {
  const CFileItem a = Item("a", 0x1, destkind::kWindows), b = Item("b", 0x3, destkind::kWindows),
                  c = Item("c", 0x7, destkind::kWindows), d = Item("d", 0x7, destkind::kInstallDir);
  struct Case {
    const char* name;
    std::vector<const CFileItem*> items;
    uint32_t common, mask;
  } cases[] = {
      {"nothing selected", {}, 0, 0},
      {"one file", {&c}, 0x7, ~0u},
      {"common bits of three", {&a, &b, &c}, 0x1, ~0u},
      {"one file to the install folder", {&a, &b, &d}, 0x1, ~0u & ~fileflag::kSharedCount},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const filesel::Flags f = filesel::GetFlags(k.items);
    EXPECT_EQ(f.common, k.common);
    EXPECT_EQ(f.mask, k.mask);
  }

  CFileItem x = Item("x", 0), y = Item("y", 0);
  x.flags2 = 0x13;
  y.flags2 = 0x11;
  // 0x13 & 0x11 leaves 0x11 in common, and keep-path-names stays in the mask.
  EXPECT_EQ(filesel::GetFlags2({&x, &y}).common, 0x11u);
  EXPECT_EQ(filesel::GetFlags2({&x, &y}).mask & fileflag2::kKeepPathNames, fileflag2::kKeepPathNames);
  EXPECT_EQ(filesel::GetFlags2({}).mask, 0u);

  // GetDestination reports whether anything is selected, the shared kind or -1 when kinds differ,
  // and the shared custom path or "" when paths differ; a custom and a Windows file still yield
  // the custom path, and a single non-custom file yields "".
  const CFileItem o1 = Item("o1", 0, destkind::kOther, "#Windows#\\a"),
                  o2 = Item("o2", 0, destkind::kOther, "#Windows#\\b"),
                  o3 = Item("o3", 0, destkind::kOther, "#Windows#\\a"), w = Item("w", 0, destkind::kWindows);
  struct Dest {
    const char* name;
    std::vector<const CFileItem*> items;
    bool any;
    int32_t kind;
    std::string path;
  } dests[] = {
      {"nothing", {}, false, -1, ""},
      {"other, same paths", {&o1, &o3}, true, 8, "#Windows#\\a"},
      {"other, different paths", {&o1, &o2}, true, 8, ""},
      {"other and Windows", {&o1, &w}, true, -1, "#Windows#\\a"},
      {"one file", {&w}, true, 1, ""},
  };
  for (const Dest& k : dests) {
    SCOPED_TRACE(k.name);
    const filesel::Destination d = filesel::GetDestination(k.items);
    EXPECT_EQ(d.any, k.any);
    EXPECT_EQ(d.kind, k.kind);
    EXPECT_EQ(d.path, k.path);
  }
}

// FileRowLess puts top-level files before files in subfolders, compares without case and breaks a
// case-only tie with upper case first; sorting the reversed result must give the same order, so
// the order does not depend on the input order.
TEST(FileRows, OrderOfTheList) {
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"b.txt", "A.txt", "sub\\c.txt", "Sub\\a.txt"}, {"A.txt", "b.txt", "Sub\\a.txt", "sub\\c.txt"}},
      {{"B.txt", "a.txt"}, {"a.txt", "B.txt"}},
      {{"z\\a.txt", "a\\z\\b.txt", "a\\b.txt", "y.txt"}, {"y.txt", "a\\b.txt", "a\\z\\b.txt", "z\\a.txt"}},
      {{"x.txt", "X.txt"}, {"X.txt", "x.txt"}},  // equal without case: a fixed order all the same
  };
  for (const Case& c : cases) {
    std::vector<std::string> v = c.in;
    std::sort(v.begin(), v.end(), FileRowLess);
    EXPECT_EQ(v, c.out);
    std::reverse(v.begin(), v.end());
    std::sort(v.begin(), v.end(), FileRowLess);
    EXPECT_EQ(v, c.out);
  }
}

// A match returns the part below the folder with backslashes; an empty entry matches nothing, a
// folder without a trailing slash still matches its own files, and "/x/Src" does not match
// "/x/Src2", so a match must end at a separator.
TEST(FileRows, IconNamesBelowTheSourceFolders) {
  const std::vector<std::string> folders = {"", "/x/Src/", "/x/Src2", "/y/"};
  EXPECT_EQ(NameInSourceFolders(folders, "/x/Src/sub/icon.ico"), "sub\\icon.ico");
  EXPECT_EQ(NameInSourceFolders(folders, "/x/src/a.ico"), std::nullopt);  // host paths compare exactly
  EXPECT_EQ(NameInSourceFolders(folders, "/x/Src2/a.ico"), "a.ico");      // the second folder, not the first
  EXPECT_EQ(NameInSourceFolders({"/x/Src"}, "/x/Src2/a.ico"), std::nullopt);
  EXPECT_EQ(NameInSourceFolders(folders, "/z/a.ico"), std::nullopt);
}

// The folder list driven as a person does: New or a double click opens the editor, the path is
// typed over what it holds and the edit ends with `end` (Enter or Tab).
class FolderListTest : public FilesPageTest {
 protected:
  void SetUp() override {
    FilesPageTest::SetUp();
    // The real mouse and key input below reaches only a shown, active window.
    ASSERT_TRUE(kyptest::ShowActive(view.get()));
  }
  // The folder list sits inside an EditListBox, whose buttons drive New and Delete.
  ui::EditListBox* Box() { return qobject_cast<ui::EditListBox*>(Folders().List()->parentWidget()); }
  void AddByMouse(const std::string& path, Qt::Key end) {
    kyptest::Click(Box()->ButtonOf(ui::EditListBox::kNew));
    // The typed path is committed by the given end key; the helper fails the test if the editor
    // cannot be reached.
    ASSERT_TRUE(kyptest::TypeIntoEditorAndEnd(ui::Q(path), end));
  }
  void RenameByMouse(int row, const std::string& path, Qt::Key end) {
    ASSERT_TRUE(kyptest::EditRow(Folders().List(), row, ui::Q(path), end));
  }
};

TEST_F(FolderListTest, AddingAFolderListsItsFilesAndRefusesADuplicate) {
  Write("src/b.txt");
  Write("src/A.txt");
  Write("src/sub/c.txt");
  Write("src/Sub2/a.txt");
  UseFolders({""});  // a version whose only folder is empty
  ASSERT_EQ(Folders().List()->count(), 1);

  // New edits the empty entry instead of adding a second one.
  AddByMouse(dir / "src", Qt::Key_Return);
  // New reused the empty entry, the folder is stored with a trailing slash and its rows come
  // sorted with top-level files first.
  EXPECT_EQ(Folders().List()->count(), 1);
  EXPECT_EQ(Data().sourceFolders, std::vector<std::string>{dir.str() + "src/"});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A.txt", "b.txt", "Sub2\\a.txt", "sub\\c.txt"}));
  EXPECT_TRUE(doc.IsModified());

  // The same folder again: refused and the entry removed.
  AddByMouse(dir.str() + "src", Qt::Key_Return);
  // Typed without the slash, the path still equals the stored "src/", so it is refused and the
  // list keeps one entry.
  EXPECT_EQ(Data().sourceFolders.size(), 1u);
  EXPECT_EQ(Folders().List()->count(), 1);

  // A second folder, ended with Tab, gets a group of its own.
  Write("more/m.txt");
  // Tab commits the edit as well, and the folder gets a second file group.
  AddByMouse(dir / "more", Qt::Key_Tab);
  EXPECT_EQ(Data().sourceFolders, (std::vector<std::string>{dir.str() + "src/", dir.str() + "more/"}));
  EXPECT_EQ(Data().fileGroups.size(), 2u);
  EXPECT_EQ(Rows().front(), "A.txt");
  EXPECT_NE(std::find(Rows().begin(), Rows().end(), "m.txt"), Rows().end());
  EXPECT_EQ(Folders().List()->count(), 2);
}

TEST_F(FilesPageTest, RescanKeepsSettingsAndShowsAddedAndRemovedFiles) {
  Write("src/a.txt");
  Write("src/b.txt");
  UseFolders({dir.str() + "src/"});
  Select({"a.txt"});
  files->SetSelectedFlags(fileflag::kDoNotInstall, 0);
  // The flag set here must survive the rescan, and so must the row summary.
  const std::string summary = RowSummary("a.txt");

  Write("src/c.txt");
  std::filesystem::remove(dir / "src/b.txt");
  std::vector<std::string> shown;
  {
    ScopedModalRunner report([&](QDialog& d) {
      auto& changes = dynamic_cast<CFileChangesDlg&>(d);
      shown = changes.added;
      shown.insert(shown.end(), changes.removed.begin(), changes.removed.end());
      return int(QDialog::Accepted);
    });
    // The changes dialog is answered by the runner above; it lists added files before removed
    // ones.
    files->UpdateFromData();  // a refresh reports what changed
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"c.txt", "b.txt"}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.txt", "c.txt"}));
  EXPECT_EQ(Data().fileGroups[0].Find("a.txt")->flags & fileflag::kDoNotInstall, fileflag::kDoNotInstall);
  EXPECT_EQ(RowSummary("a.txt"), summary);

  // Refresh from the menu: no report.
  Write("src/d.txt");
  // No runner is installed for this refresh, and the new file is still listed.
  files->OnCommand(ID_FILES_REFRESH, ui::Notify::Clicked);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.txt", "c.txt", "d.txt"}));
}

// Choosing a version reports names a Windows machine cannot take, even when no file came or went.
TEST_F(FilesPageTest, RescanReportNamesFilesWindowsCannotTake) {
  Write("src/a.txt");
  Write("src/A.TXT");
  UseFolders({dir.str() + "src/"});
  std::vector<std::string> badNames;
  int reports = 0;
  {
    ScopedModalRunner report([&](QDialog& d) {
      ++reports;
      badNames = dynamic_cast<CFileChangesDlg&>(d).badNames;
      return int(QDialog::Accepted);
    });
    files->UpdateFromData();
  }
  // One report although no file came or went; its bad-name lines start with the folder, then the
  // clash, only A.TXT stays as a row and the document is not modified.
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(badNames, (std::vector<std::string>{dir.str() + "src/ 中：",
                                                "a.txt：与 A.TXT 只有大小写不同，Windows 把它们当作同一个文件。"}));
  EXPECT_EQ(Rows(), std::vector<std::string>{"A.TXT"});
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(FilesPageTest, EscDuringARescanKeepsTheList) {
  Write("src/a.txt");
  Write("src/b.txt");
  UseFolders({dir.str() + "src/"});
  Write("src/c.txt");
  HeadlessHost headless;
  // Esc arrives at the first pump of the rescan, so c.txt is not added and the old rows stay.
  headless.escapeAtPump = 1;
  {
    ScopedHost useHeadless(&headless);
    files->OnCommand(ID_FILES_REFRESH, ui::Notify::Clicked);
  }
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(FilesPageTest, MissingFolderIsReportedAndStaysListed) {
  Write("src/a.txt");
  const std::string gone = dir.str() + "gone/";
  UseFolders({dir.str() + "src/", gone});
  ASSERT_FALSE(prompts.calls.empty());
  // The message is IDS_FILES_FOLDER_MISSING with its first %s replaced by the folder; the folder
  // keeps its entry and the other folder's files are listed.
  EXPECT_EQ(prompts.calls.back().text, ReplaceFirstPercentS(ResString(IDS_FILES_FOLDER_MISSING), gone));
  EXPECT_EQ(Folders().List()->count(), 2);
  EXPECT_EQ(Folders().Text(1), gone);
  EXPECT_EQ(Rows(), std::vector<std::string>{"a.txt"});

  // A batch build has nobody to answer: the message goes to standard error and the build goes on.
  prompts.calls.clear();
  // In unattended mode the same refresh prompts nothing, writes the folder to standard error and
  // keeps both folders.
  ui::ScopedUnattended unattended(true);
  testing::internal::CaptureStderr();
  files->OnCommand(ID_FILES_REFRESH, ui::Notify::Clicked);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(prompts.calls.empty());
  EXPECT_NE(err.find(gone), std::string::npos);
  EXPECT_EQ(Data().sourceFolders.size(), 2u);
}

TEST_F(FolderListTest, FolderRenamedToAnotherIsRemovedWithItsOptions) {
  Write("one/a.txt");
  Write("two/b.txt");
  UseFolders({dir.str() + "one/", dir.str() + "two/"});
  Select({"b.txt"});
  // b's flag lives in the second folder's group, which later goes away with that folder.
  files->SetSelectedFlags(fileflag::kDoNotInstall, 0);
  // A folder in other letters is another folder on this machine: the entry is renamed.
  Write("ONE/c.txt");
  // On this host "ONE" differs from "one", so renaming the second entry keeps two folders and
  // lists c.txt in place of b.txt.
  RenameByMouse(1, dir.str() + "ONE", Qt::Key_Tab);
  EXPECT_EQ(Data().sourceFolders, (std::vector<std::string>{dir.str() + "one/", dir.str() + "ONE/"}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a.txt", "c.txt"}));
  // Renaming it to the first folder's path duplicates that folder, so the entry and its group are
  // removed.
  RenameByMouse(1, dir.str() + "one", Qt::Key_Return);
  EXPECT_EQ(Data().sourceFolders, std::vector<std::string>{dir.str() + "one/"});
  EXPECT_EQ(Data().fileGroups.size(), 1u);
  EXPECT_EQ(Rows(), std::vector<std::string>{"a.txt"});

  // Delete removes the folder and its files; the version keeps its other folders.
  kyptest::ClickRow(Folders().List(), 0);
  // Delete on the selected row empties both the folder list and the rows.
  QTest::keyClick(Folders().List(), Qt::Key_Delete);
  EXPECT_TRUE(Data().sourceFolders.empty());
  EXPECT_TRUE(Rows().empty());
}

// File settings pair with folders by position: removing the first of two folders with the mouse
// leaves the second its own settings, also for a file of the same name in both.
TEST_F(FilesPageTest, RemovingAFolderLeavesTheOtherItsOwnFileSettings) {
  Write("one/same.txt");
  Write("one/a.txt");
  Write("two/same.txt");
  UseFolders({dir.str() + "one/", dir.str() + "two/"});
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  // The first folder's same.txt gets different flags from the second's, so a wrong pairing after
  // the removal would show.
  Data().fileGroups[0].Find("same.txt")->SetFlags(fileflag::kDoNotInstall, 0);
  Data()
      .fileGroups[1]
      .Find("same.txt")
      ->SetFlags(fileflag::kSkipIfExists | fileflag::kSharedCount, fileflag::kDoNotInstall);
  const uint32_t secondFlags = Data().fileGroups[1].Find("same.txt")->flags;

  QListWidget* folders = Folders().List();
  // Clicks the centre of the first row to select it, then the box's Delete button.
  QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, folders->visualItemRect(folders->item(0)).center());
  auto* box = qobject_cast<ui::EditListBox*>(folders->parentWidget());
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box->ButtonOf(ui::EditListBox::kDelete), Qt::LeftButton);

  EXPECT_EQ(Data().sourceFolders, std::vector<std::string>{dir.str() + "two/"});
  ASSERT_EQ(Data().fileGroups.size(), 1u);
  ASSERT_NE(Data().fileGroups[0].Find("same.txt"), nullptr);
  // Settings follow position: the remaining group keeps the second folder's flags, and a.txt of
  // the first folder is gone.
  EXPECT_EQ(Data().fileGroups[0].Find("same.txt")->flags, secondFlags);
  EXPECT_EQ(Data().fileGroups[0].Find("a.txt"), nullptr);
  EXPECT_EQ(Rows(), std::vector<std::string>{"same.txt"});
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(FilesPageTest, BrowseButtonAddsTheChosenFolder) {
  Write("src/a.txt");
  UseFolders({});
  prompts.paths = {dir.str() + "src"};
  // NewEntry opens an entry; Browse fills it from prompts.paths, and the folder is stored with a
  // trailing slash.
  Folders().NewEntry();
  Folders().Browse();
  EXPECT_EQ(Data().sourceFolders, std::vector<std::string>{dir.str() + "src/"});
  EXPECT_EQ(Rows(), std::vector<std::string>{"a.txt"});
}

TEST_F(FilesPageTest, RowsKeepFolderAndItemApartBeyondFiveHundredTwelveFolders) {
  // 600 groups of one file each; the row of group 550 edits that group's file and no other.
  UseFolders({});
  CData& d = Data();
  for (int g = 0; g < 600; ++g) {
    d.sourceFolders.push_back(dir.str() + "f" + std::to_string(g) + "/");
    d.fileGroups.emplace_back();
    d.fileGroups.back().items.emplace_back("file" + std::to_string(g) + ".txt");
  }
  // Rebuilds the rows from the data added directly above.
  files->FillFileList();
  Select({"file550.txt"});
  files->SetSelectedFlags(fileflag::kDoNotInstall, 0);
  // Only group 550's file gets the flag, and SingleSelected must name folder 550, item 0.
  for (int g = 0; g < 600; ++g)
    EXPECT_EQ(d.fileGroups[size_t(g)].items[0].flags & fileflag::kDoNotInstall, g == 550 ? fileflag::kDoNotInstall : 0u)
        << g;
  int folder = -1, item = -1;
  ASSERT_NE(files->SingleSelected(&folder, &item), nullptr);
  EXPECT_EQ(folder, 550);
  EXPECT_EQ(item, 0);
}

TEST_F(FilesPageTest, OneSheetRefreshForABurstOfSelectionChanges) {
  for (int i = 0; i < 40; ++i) Write("src/f" + std::to_string(i) + ".txt");
  UseFolders({dir.str() + "src/"});
  const int before = files->SheetRefreshCount();
  // Select-all, clearing and choosing row 3 each change the selection without running the event
  // loop.
  files->OnCommand(ID_FILES_SELECT_ALL, ui::Notify::Clicked);
  FileList()->clearSelection();
  FileList()->topLevelItem(3)->setSelected(true);
  // The changes only schedule a refresh; the count moves by exactly one once the event loop runs
  // it.
  EXPECT_TRUE(files->RefreshPending());
  EXPECT_EQ(files->SheetRefreshCount(), before) << "the burst itself refreshes nothing";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !files->RefreshPending(); }));
  EXPECT_EQ(files->SheetRefreshCount(), before + 1);
}

TEST_F(FilesPageTest, ContextMenuAndIncludeSubfolders) {
  Write("src/a.txt");
  Write("src/sub/b.txt");
  UseFolders({dir.str() + "src/"});
  EXPECT_EQ(Rows().size(), 2u);
  // Unchecking the box and sending its click stores 0 and drops sub\b.txt from the rows.
  files->Controls().SetCheck(IDC_FILES_SUBFOLDERS, 0);
  files->OnCommand(IDC_FILES_SUBFOLDERS, ui::Notify::Clicked);
  EXPECT_EQ(Data().includeSubfolders, 0);
  EXPECT_EQ(Rows(), std::vector<std::string>{"a.txt"});

  // Nothing selected: deselect is grayed; the menu's choice runs.
  prompts.popupCommands = {ID_FILES_SELECT_ALL};
  // The menu is requested with nothing selected; the scripted answer runs select-all, which
  // selects the single row.
  FileList()->clearSelection();
  emit FileList()->customContextMenuRequested(QPoint(2, 2));
  EXPECT_EQ(FileList()->selectedItems().size(), 1);
  std::vector<std::pair<int, bool>> items;
  // The recorded menu lists each command with its enabled state; deselect-all is disabled because
  // nothing was selected when the menu opened.
  for (const ui::PopupItem& i : prompts.lastPopup) items.push_back({i.command, i.enabled});
  EXPECT_EQ(items, (std::vector<std::pair<int, bool>>{
                       {ID_FILES_SELECT_ALL, true}, {ID_FILES_DESELECT_ALL, false}, {ID_FILES_REFRESH, true}}));
}

}  // namespace
}  // namespace kyp
