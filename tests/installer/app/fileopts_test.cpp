// The pages of the file options sheet, driven as a user would, over files of a real folder.
#include "installer/app/fileopts.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "filespage_testutil.h"
#include "realinput.h"

namespace kyp {
namespace {

// Four files at the top of src and one icon below it make the selectable rows; a second icon
// outside the only source folder lets the browse test pick a file that must be refused.
class FileOptions : public filestest::FilesPageTest {
 protected:
  void SetUp() override {
    FilesPageTest::SetUp();
    for (const char* f : {"a.txt", "b.txt", "c.txt", "tool.dll"}) Write(std::string("src/") + f);
    Write("src/sub/icon.ico");
    Write("elsewhere/icon.ico");
    UseFolders({dir.str() + "src/"});
  }
  std::string Text(COptPage* p, int id) { return p->Controls().GetText(id); }
  int Check(COptPage* p, int id) { return p->Controls().GetCheck(id); }
  // A click on the page's control, in the shown and active window.
  void Press(COptPage* p, int id) {
    // The window must be shown and active or the click does not reach the control; a failed ASSERT
    // ends only this helper, not the test.
    ASSERT_TRUE(kyptest::ShowActive(p->window()));
    kyptest::Click(p->Controls().Item(id));
  }
  // Every control of the page that takes input is disabled.
  bool AllDisabled(COptPage* p, std::initializer_list<int> ids) {
    // Returns at the first enabled control, so an empty list counts as all disabled.
    for (int id : ids)
      if (Enabled(p, id)) return false;
    return true;
  }
};

TEST_F(FileOptions, WindowsPageDestinations) {
  COptPage* page = Page(IDD_FILEOPT_WINDOWS);
  // With nothing selected every control is disabled and the destination list shows no item, -1.
  Select({});
  EXPECT_TRUE(
      AllDisabled(page, {IDC_FOPT_DEST, IDC_FOPT_DEST_PATH, IDC_FOPT_VARS, IDC_FOPT_KEEP_PATHS, IDC_FOPT_SCREEN_SAVER,
                         IDC_FOPT_SELF_REGISTER, IDC_FOPT_SHARED_COUNT, IDC_FOPT_WIN95, IDC_FOPT_WINVISTA}));
  EXPECT_EQ(Shown(page, IDC_FOPT_DEST), -1);

  // Different destinations: no item, an empty disabled path; choosing one gives it to all.
  const std::string custom = "#Windows#\\x";
  // a goes to a custom path and b keeps path names, so the two disagree on destination: no item,
  // an empty path and a disabled path field.
  File("a.txt").SetDestination(destkind::kOther, &custom);
  File("b.txt").flags2 |= fileflag2::kKeepPathNames;
  Select({"a.txt", "b.txt"});
  EXPECT_EQ(Shown(page, IDC_FOPT_DEST), -1);
  EXPECT_EQ(Text(page, IDC_FOPT_DEST_PATH), "");
  EXPECT_FALSE(Enabled(page, IDC_FOPT_DEST_PATH));
  // Set after the page was filled; choosing a destination must still clear keep-path-names from
  // both files and set skip-if-newer on each.
  File("a.txt").flags2 |= fileflag2::kKeepPathNames;
  Choose(page, IDC_FOPT_DEST, 1);  // "Windows 目录"
  for (const char* f : {"a.txt", "b.txt"}) {
    EXPECT_EQ(File(f).destKind, destkind::kWindows) << f;
    EXPECT_TRUE(File(f).flags & fileflag::kSkipIfNewer) << f;
    EXPECT_FALSE(File(f).flags2 & fileflag2::kKeepPathNames) << f;
  }
  EXPECT_TRUE(doc.IsModified());

  // The install folder: no shared-library count.
  Choose(page, IDC_FOPT_DEST, 0);
  // Item 0 is the install folder, where the shared-library count is disabled, both right after the
  // choice and after the selection is read again.
  EXPECT_FALSE(Enabled(page, IDC_FOPT_SHARED_COUNT));
  Select({"a.txt", "b.txt"});
  EXPECT_FALSE(Enabled(page, IDC_FOPT_SHARED_COUNT));

  // "其它" with an empty field, then typing: every selected file follows each keystroke.
  const int other = page->Controls().ItemAs<QComboBox>(IDC_FOPT_DEST)->count() - 1;
  // The last combo item is the custom kind; choosing it gives every selected file that kind with
  // an empty path until something is typed.
  Choose(page, IDC_FOPT_DEST, other);
  EXPECT_EQ(File("b.txt").destKind, destkind::kOther);
  EXPECT_EQ(File("b.txt").customDest, "");
  // insert acts as a keystroke and each one is written through at once: "C", then "CD" for both
  // files.
  page->Controls().ItemAs<QLineEdit>(IDC_FOPT_DEST_PATH)->insert("C");
  EXPECT_EQ(File("a.txt").customDest, "C");
  page->Controls().ItemAs<QLineEdit>(IDC_FOPT_DEST_PATH)->insert("D");
  EXPECT_EQ(File("a.txt").customDest, "CD");
  EXPECT_EQ(File("b.txt").customDest, "CD");
  EXPECT_TRUE(Enabled(page, IDC_FOPT_KEEP_PATHS));

  // The ">" button appends a variable to the path, which is applied as typed.
  prompts.popupCommands = {ID_PATHVAR_INSTALL_DIR};
  // The scripted popup answers the variable menu, and the variable is appended: "CD" becomes
  // "CD#InstallDir#".
  Press(page, IDC_FOPT_VARS);
  EXPECT_EQ(File("b.txt").customDest, "CD#InstallDir#");

  // Windows versions: every box may be cleared.
  for (int id = IDC_FOPT_WIN95; id <= IDC_FOPT_WINVISTA; ++id) Press(page, id);
  // The loop relies on the version box ids running contiguously from WIN95 to WINVISTA; each press
  // unchecks a box, leaving no version bit set.
  EXPECT_EQ(File("a.txt").flags & fileflag::kAllWindows, 0u);
}

TEST_F(FileOptions, WindowsPageSelfRegistrationChecksOneFileOnly) {
  COptPage* page = Page(IDD_FILEOPT_WINDOWS);
  Select({"a.txt", "b.txt"});
  // With two files selected the flag is set and no message is shown.
  Press(page, IDC_FOPT_SELF_REGISTER);
  EXPECT_TRUE(File("a.txt").flags & fileflag::kSelfRegister);
  EXPECT_TRUE(prompts.calls.empty());
  Select({"c.txt"});
  // A single file that cannot self-register brings the IDS_FOPT_NOT_REGISTERABLE message, yet the
  // flag is set.
  Press(page, IDC_FOPT_SELF_REGISTER);
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].text, ResString(IDS_FOPT_NOT_REGISTERABLE));
  EXPECT_TRUE(File("c.txt").flags & fileflag::kSelfRegister);  // kept all the same
}

TEST_F(FileOptions, MiscPageExclusivity) {
  COptPage* page = Page(IDD_FILEOPT_MISC);
  const uint32_t all = fileflag::kUninstallLeaves | fileflag::kDoNotInstall | fileflag::kFolderOnly |
                       fileflag::kSkipIfExists | fileflag::kSkipIfNewer;
  // One row per exclusive box: its bit, the bits it must clear and the partner boxes that must
  // show unchecked; for example NO_UNINSTALL sets 0x80 and clears 0x300, the bits set by
  // NO_INSTALL and FOLDER_ONLY.
  struct Case {
    int box;
    uint32_t set, cleared;
    std::vector<int> unchecked;
  } cases[] = {
      {IDC_FOPT_NO_UNINSTALL, 0x80, 0x300, {IDC_FOPT_NO_INSTALL, IDC_FOPT_FOLDER_ONLY}},
      {IDC_FOPT_NO_INSTALL, 0x100, 0x280, {IDC_FOPT_NO_UNINSTALL, IDC_FOPT_FOLDER_ONLY}},
      {IDC_FOPT_FOLDER_ONLY, 0x200, 0x180, {IDC_FOPT_NO_UNINSTALL, IDC_FOPT_NO_INSTALL}},
      {IDC_FOPT_SKIP_NEWER, 0x2, 0x40, {IDC_FOPT_SKIP_SAME_NAME}},
      {IDC_FOPT_SKIP_SAME_NAME, 0x40, 0x2, {IDC_FOPT_SKIP_NEWER}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    // Each case starts with all five bits set except the pressed box's own, so the press checks
    // the box and must clear its partners.
    for (const char* f : {"a.txt", "b.txt"}) File(f).flags = (File(f).flags | all) & ~c.set;
    Select({"a.txt", "b.txt"});
    // The partners are checked on screen too, so their unchecking can be seen below.
    for (int other : c.unchecked) page->Controls().SetCheck(other, 1);
    Press(page, c.box);
    for (const char* f : {"a.txt", "b.txt"}) {
      EXPECT_EQ(File(f).flags & c.set, c.set) << f;
      EXPECT_EQ(File(f).flags & c.cleared, 0u) << f;
    }
    for (int other : c.unchecked) EXPECT_EQ(Check(page, other), 0) << other;
    // The second press clears the box's bit while the other bits outside the cleared group stay
    // set; the cleared group is not restored.
    Press(page, c.box);  // unchecking clears only its own bit
    EXPECT_EQ(File("a.txt").flags & (all & ~c.cleared), (all & ~c.cleared & ~c.set));
  }

  // Download disables keep-external without changing its bit.
  File("a.txt").flags |= fileflag::kKeepExternal;
  // Keep-external is set first so the test can see that download disables its box but leaves the
  // bit alone.
  Select({"a.txt"});
  Press(page, IDC_FOPT_DOWNLOAD);
  EXPECT_FALSE(Enabled(page, IDC_FOPT_KEEP_EXTERNAL));
  EXPECT_TRUE(File("a.txt").flags & fileflag::kKeepExternal);
  Select({"a.txt"});
  EXPECT_FALSE(Enabled(page, IDC_FOPT_KEEP_EXTERNAL));
  Select({"a.txt", "b.txt"});  // not every file downloads
  // With one of the files not downloading, the box is enabled again.
  EXPECT_TRUE(Enabled(page, IDC_FOPT_KEEP_EXTERNAL));
}

TEST_F(FileOptions, ViewRunPageTimingRules) {
  COptPage* page = Page(IDD_FILEOPT_RUN);
  Select({"a.txt", "b.txt"});
  // Two files with no view or run timing: every control is disabled and both lists are on item 0.
  EXPECT_TRUE(AllDisabled(page, {IDC_FOPT_VIEW, IDC_FOPT_RUN, IDC_FOPT_RUN_ARGS, IDC_FOPT_VARS, IDC_FOPT_RUN_WAIT,
                                 IDC_FOPT_RUN_DELETE, IDC_FOPT_RUN_ASK, IDC_FOPT_RUN_RESTART, IDC_FOPT_RUN_CONDITION}));
  EXPECT_EQ(Shown(page, IDC_FOPT_VIEW), 0);
  EXPECT_EQ(Shown(page, IDC_FOPT_RUN), 0);

  // One file is run at the end page: choosing it for b takes it from a; a viewed file keeps its own.
  File("a.txt").flags |= 0x4000000;
  // The 0xF000000 field holds the timing: a is run with 0x4000000 and c is viewed with 0xC000000;
  // run choice 4 for b writes 0x4000000 to b and clears a, while c keeps its viewed timing.
  File("c.txt").flags |= 0xC000000;
  Select({"b.txt"});
  Choose(page, IDC_FOPT_RUN, 4);
  EXPECT_EQ(File("a.txt").flags & 0xF000000, 0u);
  EXPECT_EQ(File("b.txt").flags & 0xF000000, 0x4000000u);
  EXPECT_EQ(File("c.txt").flags & 0xF000000, 0xC000000u);
  // a's row summary follows the change made through b's selection.
  EXPECT_EQ(RowSummary("a.txt"), File("a.txt").GetFlagSummary());
  EXPECT_FALSE(Enabled(page, IDC_FOPT_RUN_RESTART));  // only for timings 1 and 2

  // A view timing resets the run list, and the reverse.
  Choose(page, IDC_FOPT_VIEW, 2);
  // View choice 2 writes 0xA000000 and the run list falls back to item 0; later run choice 1
  // writes 0x1000000 and the view list falls back to item 0.
  EXPECT_EQ(File("b.txt").flags & 0xF000000, 0xA000000u);
  EXPECT_EQ(Shown(page, IDC_FOPT_RUN), 0);
  EXPECT_TRUE(Enabled(page, IDC_FOPT_RUN_RESTART));
  // Wait is disabled because the file is now viewed, not run.
  EXPECT_FALSE(Enabled(page, IDC_FOPT_RUN_WAIT));  // a viewed file has no wait
  Choose(page, IDC_FOPT_RUN, 1);
  EXPECT_EQ(File("b.txt").flags & 0xF000000, 0x1000000u);
  EXPECT_EQ(Shown(page, IDC_FOPT_VIEW), 0);

  // Unchecking wait also clears delete-afterwards.
  Press(page, IDC_FOPT_RUN_WAIT);
  // Wait and then delete-afterwards are checked, so the single uncheck of wait below must clear
  // both bits.
  Press(page, IDC_FOPT_RUN_DELETE);
  EXPECT_EQ(File("b.txt").flags & (fileflag::kWait | fileflag::kDeleteAfterRun),
            fileflag::kWait | fileflag::kDeleteAfterRun);
  Press(page, IDC_FOPT_RUN_WAIT);
  EXPECT_EQ(File("b.txt").flags & (fileflag::kWait | fileflag::kDeleteAfterRun), 0u);

  // Run condition and command line with its ">" button.
  Choose(page, IDC_FOPT_RUN_CONDITION, 7);
  // Condition item 7 is stored as 7 shifted into the run-condition field of flags2.
  EXPECT_EQ(File("b.txt").flags2 & fileflag2::kRunConditionMask, 7u << fileflag2::kRunConditionShift);
  prompts.popupCommands = {ID_PATHVAR_SOURCE_DIR};
  Press(page, IDC_FOPT_VARS);
  // The command line was empty, so the variable becomes its whole text.
  EXPECT_EQ(File("b.txt").commandLine, "#SourceDir#");
}

// A viewed file shows an empty command-line field, yet its stored "-kept" survives filling the
// page and re-selection, and filling does not mark the document modified.
TEST_F(FileOptions, ViewedFileKeepsItsCommandLineUnshown) {
  File("a.txt").flags |= 0x9000000;  // viewed before the end page
  File("a.txt").commandLine = "-kept";
  COptPage* page = Page(IDD_FILEOPT_RUN);
  doc.SetModifiedFlag(false);
  Select({"a.txt"});
  EXPECT_EQ(Text(page, IDC_FOPT_RUN_ARGS), "");
  EXPECT_EQ(File("a.txt").commandLine, "-kept");
  EXPECT_FALSE(doc.IsModified());
  Select({"b.txt"});
  Select({"a.txt"});
  EXPECT_EQ(File("a.txt").commandLine, "-kept");
}

// The three folders differ only in case and the field shows the first, "Acme"; name and browse
// need a single file, and the show list has no item because only a has flags2 bit 0 set.
TEST_F(FileOptions, StartMenuPageSeveralAndOneFile) {
  COptPage* page = Page(IDD_FILEOPT_ICON);
  File("a.txt").startMenuFolder = "Acme";
  File("b.txt").startMenuFolder = "ACME";
  File("c.txt").startMenuFolder = "acme";
  File("a.txt").flags2 |= 1;
  Select({"a.txt", "b.txt", "c.txt"});
  EXPECT_EQ(Text(page, IDC_FOPT_ICON_FOLDER), "Acme");
  EXPECT_FALSE(Enabled(page, IDC_FOPT_ICON_NAME));
  EXPECT_FALSE(Enabled(page, IDC_FOPT_BROWSE));
  EXPECT_EQ(Shown(page, IDC_FOPT_SHOW), -1);
  kyptest::TypeIntoField(page->Controls().Item(IDC_FOPT_ICON_FOLDER), "Tools");
  // Typing writes the folder to every selected file.
  for (const char* f : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(File(f).startMenuFolder, "Tools") << f;
  Choose(page, IDC_FOPT_SHOW, 2);
  // The show choice is held in the low two bits of flags2.
  for (const char* f : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(File(f).flags2 & 3, 2u) << f;
  prompts.popupCommands = {ID_PATHVAR_STARTUP};
  Press(page, IDC_FOPT_VARS);
  EXPECT_EQ(File("b.txt").startMenuFolder, "Tools#Startup#");

  Select({"a.txt"});
  // A single file enables the name field.
  EXPECT_TRUE(Enabled(page, IDC_FOPT_ICON_NAME));
  kyptest::TypeIntoField(page->Controls().Item(IDC_FOPT_ICON_NAME), "Read me");
  EXPECT_EQ(File("a.txt").startMenuName, "Read me");
  EXPECT_EQ(RowSummary("a.txt"), File("a.txt").GetFlagSummary());
  kyptest::TypeIntoField(page->Controls().Item(IDC_FOPT_ICON_INDEX), "12");
  EXPECT_EQ(File("a.txt").iconIndex, 12);
  kyptest::TypeIntoField(page->Controls().Item(IDC_FOPT_ICON_INDEX), "");
  // An emptied index field stores 0.
  EXPECT_EQ(File("a.txt").iconIndex, 0);

  // The icon file: a Windows name below its source folder, or a message and nothing.
  prompts.paths = {dir.str() + "src/sub/icon.ico", dir.str() + "elsewhere/icon.ico"};
  // Two browse answers: the first lies below src and is stored as "sub\\icon.ico" with a
  // backslash; the second is outside every source folder, so the icon file is cleared and
  // IDS_FOPT_NOT_IN_SOURCES is shown.
  Press(page, IDC_FOPT_BROWSE);
  EXPECT_EQ(File("a.txt").iconFile, "sub\\icon.ico");
  Press(page, IDC_FOPT_BROWSE);
  EXPECT_EQ(File("a.txt").iconFile, "");
  ASSERT_FALSE(prompts.calls.empty());
  EXPECT_EQ(prompts.calls.back().text, ResString(IDS_FOPT_NOT_IN_SOURCES));

  // Without a selected file the browse asks nothing.
  const size_t calls = prompts.calls.size();
  // BrowseIconFile with no file selected returns without any prompt, so the call count stays the
  // same.
  Select({});
  BrowseIconFile(*page, IDC_FOPT_ICON_FILE);
  EXPECT_EQ(prompts.calls.size(), calls);
}

TEST_F(FileOptions, ShortcutPage) {
  COptPage* page = Page(IDD_FILEOPT_SHORTCUT);
  // a has flags2 0x4 and b has none, so the show list has no item; choice 2 then writes 0x8 into
  // the 0xC field of both.
  File("a.txt").flags2 |= 0x4;
  Select({"a.txt", "b.txt"});
  EXPECT_EQ(Shown(page, IDC_FOPT_SHOW), -1);
  EXPECT_FALSE(Enabled(page, IDC_FOPT_SC_NAME));
  Choose(page, IDC_FOPT_SHOW, 2);
  EXPECT_EQ(File("a.txt").flags2 & 0xC, 0x8u);
  EXPECT_EQ(File("b.txt").flags2 & 0xC, 0x8u);
  EXPECT_EQ(Check(page, IDC_FOPT_ALL_USERS), 1);  // new files have all-users shortcuts
  // The box starts checked, and one press clears the all-users flag on both files.
  Press(page, IDC_FOPT_ALL_USERS);
  EXPECT_FALSE(File("b.txt").flags & fileflag::kShortcutAllUsers);
  EXPECT_FALSE(File("a.txt").flags & fileflag::kShortcutAllUsers);
  Select({"b.txt"});
  // With b alone selected, name and arguments are written to b only and a keeps an empty name.
  kyptest::TypeIntoField(page->Controls().Item(IDC_FOPT_SC_NAME), "B");
  kyptest::TypeIntoField(page->Controls().Item(IDC_FOPT_SC_ARGS), "/x");
  EXPECT_EQ(File("b.txt").shortcutName, "B");
  EXPECT_EQ(File("b.txt").shortcutArgs, "/x");
  EXPECT_EQ(File("a.txt").shortcutName, "");
}

}  // namespace
}  // namespace kyp
