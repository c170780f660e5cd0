/*
 * Tests ApplyWizardAnswers, which turns the answers a new-project wizard leaves on each version
 * into scanned items, item flags, shortcuts, finish-page texts and uninstaller fields, and returns
 * what it could not apply; UnappliedAnswersReport words that list, and ScannedItemName maps a host
 * path to an item name under a source folder. Before each test the fixture writes a small tree of
 * files and a language file into a scratch folder. WizardVersion gives a version with one source
 * folder and one empty group, as the wizard leaves it. Timing bits of item flags are compared
 * through kTimingBits.
 */
#include "installer/model/wizanswers.h"

#include <gtest/gtest.h>

#include "installer/model/project.h"
#include "modeltest.h"
#include "testutil.h"

using namespace kyp;
using namespace kyptest;

namespace {

// Within these bits a run answer gives 0x04000000, a view answer 0x0C000000, and 0 means neither.
constexpr uint32_t kTimingBits = 0x0F000000;  // view/run timing and the view bit
// Default finish-page captions of texts[6][3] and texts[6][4], kept when no language file replaces
// them.
const char kViewCaption[] = "如果你想查看关于 #title 的最新信息，单击下列按钮:";
const char kRunCaption[] = "如果你想让 #title 在退出安装程序后运行，选择下列选项:";

class WizAnswersTest : public testing::Test {
 protected:
  // The language file's entries *0603* and *0604* end up in texts[6][3] and texts[6][4], as the
  // first test checks.
  void SetUp() override {
    EnsureModelStrings();
    // one2 begins with the same letters as one, so its files test that a path only starting like a
    // source folder is not taken as inside it.
    for (const char* f : {"one/app.exe", "one/readme.txt", "one/icons/app.ico", "one/sub/help.txt", "two/tool.exe",
                          "two/notes.txt", "two/sub/deep.exe", "one2/app.exe"})
      WriteFile(dir / f, "x");
    // A language file translating the two finish-page captions (ASCII, so code page 936 as is).
    WriteFile(dir / "lang.txt", "#04#\r\n*0603*\r\nView #title\r\n\r\n*0604*\r\nRun #title\r\n\r\n");
  }

  // A version as the wizard leaves it: one source folder, one empty group, nothing scanned.
  CData WizardVersion(const std::string& folder, const std::string& title) {
    CData v;
    // The folder ends with '/', as ScannedItemName expects of the folders it matches against.
    v.sourceFolders = {dir.str() + folder + "/"};
    v.fileGroups.assign(1, CFileGroup());
    v.productTitle = title;
    return v;
  }
  std::string Path(const std::string& rel) { return dir / rel; }

  RecordingHost host;
  ScopedHost scope{&host};
  // Built with the fixture, so it exists before SetUp writes into it.
  ScratchDir dir;
};

// Throws rather than returning null, so a missing item fails the test with its name and nothing
// dereferences a null pointer.
CFileItem& Item(CData& v, const std::string& name) {
  CFileItem* item = v.FindItem(name);
  if (!item) throw std::runtime_error("no item " + name);
  return *item;
}

}  // namespace

// Two versions, a language file, icons, finish-page actions and both uninstaller answers: every
// answer lands on the item, text or uninstaller field it names.
TEST_F(WizAnswersTest, TwoVersionsLandWhereTheAnswersSay) {
  CDataArray p;
  p.versions.push_back(WizardVersion("one", "Alpha"));
  CWizAnswers& a0 = p.versions[0].answers;
  a0.buildAfterWizard = 1;
  a0.startMenuIconFile = Path("one/app.exe");
  a0.startMenuIconName = "Alpha App";
  a0.desktopShortcut = 1;
  a0.desktopIconFile = "icons\\app.ico";
  a0.documentToView = Path("one/readme.txt");
  a0.programToRun = Path("one/app.exe");
  a0.languageFile = Path("lang.txt");

  p.versions.push_back(WizardVersion("two", "Beta"));
  p.versions[1].name = "版本 2";
  p.versions[1].includeSubfolders = 0;
  CWizAnswers& a1 = p.versions[1].answers;
  a1.startMenuIconFile = Path("two/tool.exe");
  a1.startMenuIconName = "Beta Tool";
  a1.desktopIconFile = "ignored.ico";  // no desktop shortcut asked
  a1.documentToView = Path("two/notes.txt");
  a1.programToRun = Path("elsewhere/run.exe");
  a1.createUninstaller = 0;
  // Taken before applying, to show that the run text of version 1 is left as it was.
  const std::string defaultRunText = p.versions[1].texts[6][4];

  const std::vector<CUnappliedAnswer> unapplied = ApplyWizardAnswers(p);

  CData& v0 = p.versions[0];
  ASSERT_EQ(v0.fileGroups.size(), 1u);
  // app.exe, readme.txt, icons\\app.ico and sub\\help.txt.
  EXPECT_EQ(v0.fileGroups[0].items.size(), 4u);  // subfolders included
  const CFileItem& app = Item(v0, "app.exe");
  // The Start Menu folder takes the product title.
  EXPECT_EQ(app.startMenuFolder, "Alpha");
  EXPECT_EQ(app.startMenuName, "Alpha App");
  // The desktop shortcut takes the Start Menu icon name and the relative icon file of the answer.
  EXPECT_EQ(app.shortcutName, "Alpha App");
  EXPECT_EQ(app.shortcutIconFile, "icons\\app.ico");
  // The run answer sets only the timing bits; the other flag bits stay at 0xCFE000.
  EXPECT_EQ(app.flags & kTimingBits, 0x04000000u);
  EXPECT_EQ(app.flags & ~kTimingBits, 0xCFE000u);
  EXPECT_EQ(Item(v0, "readme.txt").flags & kTimingBits, 0x0C000000u);
  EXPECT_EQ(Item(v0, "readme.txt").startMenuName, "");
  EXPECT_EQ(v0.texts[6][3], "View #title");
  EXPECT_EQ(v0.texts[6][4], "Run #title");
  // An uninstaller is made: default file name, title as the Start Menu folder, and a shortcut
  // named after the title.
  EXPECT_EQ(v0.uninstallFile, "Uninstal.exe");
  EXPECT_EQ(v0.uninstallStartMenu, "Alpha");
  EXPECT_EQ(v0.uninstallShortcut, "卸载 Alpha");
  // Answers that were applied are cleared and createUninstaller is reset, while buildAfterWizard,
  // desktopShortcut and languageFile stay.
  CWizAnswers applied;
  applied.buildAfterWizard = 1;  // left for the Files page
  applied.desktopShortcut = 1;
  applied.createUninstaller = 0;
  applied.languageFile = Path("lang.txt");
  EXPECT_EQ(v0.answers, applied);

  CData& v1 = p.versions[1];
  // With subfolders off, sub\\deep.exe is not scanned.
  EXPECT_EQ(v1.fileGroups[0].items.size(), 2u);  // sub/deep.exe not scanned
  const CFileItem& tool = Item(v1, "tool.exe");
  EXPECT_EQ(tool.startMenuFolder, "Beta");
  EXPECT_EQ(tool.startMenuName, "Beta Tool");
  EXPECT_EQ(tool.shortcutName, "");
  EXPECT_EQ(tool.shortcutIconFile, "");
  // The run answer points outside the source folder, so tool.exe gets no timing.
  EXPECT_EQ(tool.flags & kTimingBits, 0u);
  EXPECT_EQ(Item(v1, "notes.txt").flags & kTimingBits, 0x0C000000u);
  EXPECT_EQ(v1.texts[6][3], kViewCaption);  // no language file: the caption as it stands
  EXPECT_EQ(v1.texts[6][4], defaultRunText);
  // createUninstaller 0 empties the uninstaller fields, including the default file name.
  EXPECT_EQ(v1.uninstallFile, "");
  EXPECT_EQ(v1.uninstallStartMenu, "");
  // An answer that was not applied stays, while the applied Start Menu icon is cleared.
  EXPECT_EQ(v1.answers.programToRun, Path("elsewhere/run.exe"));
  EXPECT_EQ(v1.answers.startMenuIconFile, "");

  // The one miss is named by version index, kind and path as given.
  EXPECT_EQ(unapplied,
            (std::vector<CUnappliedAnswer>{{1, CUnappliedAnswer::kProgramToRun, Path("elsewhere/run.exe")}}));
  // The report names the version by its name.
  EXPECT_EQ(UnappliedAnswersReport(p, unapplied),
            std::vector<std::string>{"版本“版本 2”：要运行的程序: " + Path("elsewhere/run.exe") +
                                     "（源目录中没有扫描到这个文件）"});
}

// Answers that cannot be applied are reported, never dropped without a word, and what can be
// applied still is.
TEST_F(WizAnswersTest, AnswersThatMatchNoScannedFileAreReported) {
  using K = CUnappliedAnswer;
  struct Case {
    const char* what;
    const char* folder;
    int includeSubfolders;
    std::string iconFile, iconName, desktopIcon, view, run;
    std::vector<CUnappliedAnswer> expected;
  };
  const std::string missingFolder = dir.str() + "missing/";
  // A desktop icon given with '/' is reported with '\\', an unreadable folder is reported before
  // the answers it leaves unmatched, and a relative path matches nothing.
  const std::vector<Case> cases = {
      {"icon in a folder whose name only starts like the source",
       "one",
       1,
       Path("one2/app.exe"),
       "A",
       "",
       "",
       "",
       {{0, K::kStartMenuIcon, Path("one2/app.exe")}}},
      {"view file in a subfolder that is not scanned",
       "one",
       0,
       "",
       "",
       "",
       Path("one/sub/help.txt"),
       "",
       {{0, K::kDocumentToView, Path("one/sub/help.txt")}}},
      {"run file that does not exist",
       "one",
       1,
       "",
       "",
       "",
       "",
       Path("one/gone.exe"),
       {{0, K::kProgramToRun, Path("one/gone.exe")}}},
      {"desktop icon not among the scanned files",
       "one",
       1,
       Path("one/app.exe"),
       "A",
       "icons\\none.ico",
       "",
       "",
       {{0, K::kDesktopIcon, "icons\\none.ico"}}},
      {"desktop icon in a subfolder that is not scanned",
       "one",
       0,
       Path("one/app.exe"),
       "A",
       "icons/app.ico",
       "",
       "",
       {{0, K::kDesktopIcon, "icons\\app.ico"}}},
      {"source folder that cannot be read",
       "missing",
       1,
       dir.str() + "missing/a.exe",
       "A",
       "",
       "",
       "",
       {{0, K::kFolderNotRead, missingFolder}, {0, K::kStartMenuIcon, dir.str() + "missing/a.exe"}}},
      {"relative path", "one", 1, "", "", "", "one/readme.txt", "", {{0, K::kDocumentToView, "one/readme.txt"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDataArray p;
    p.versions.push_back(WizardVersion(c.folder, "T"));
    CData& v = p.versions[0];
    v.includeSubfolders = c.includeSubfolders;
    v.answers.startMenuIconFile = c.iconFile;
    v.answers.startMenuIconName = c.iconName;
    // The desktop shortcut is asked for only when a desktop icon is given.
    v.answers.desktopShortcut = c.desktopIcon.empty() ? 0 : 1;
    v.answers.desktopIconFile = c.desktopIcon;
    v.answers.documentToView = c.view;
    v.answers.programToRun = c.run;
    EXPECT_EQ(ApplyWizardAnswers(p), c.expected);
    if (!c.desktopIcon.empty()) {
      // The shortcut is made all the same, with the file's own icon.
      EXPECT_EQ(Item(v, "app.exe").shortcutName, "A");
      EXPECT_EQ(Item(v, "app.exe").shortcutIconFile, "");
    }
  }
}

// "/Z" keeps an opened project's folders as they are, but a new project has only what the wizard
// named: its folders are scanned and the answers applied whatever the switch says.
TEST_F(WizAnswersTest, FoldersAreScannedUnderTheNoRescanSwitch) {
  ScopedNoRescan noRescan(true);
  CDataArray p;
  p.versions.push_back(WizardVersion("two", "T"));
  p.versions[0].answers.programToRun = Path("two/tool.exe");
  // The new project's folder is scanned despite the switch, so the run answer finds tool.exe.
  EXPECT_TRUE(ApplyWizardAnswers(p).empty());
  EXPECT_EQ(Item(p.versions[0], "tool.exe").flags & kTimingBits, 0x04000000u);
  // The run caption stays at its default, as no language file is given.
  EXPECT_EQ(p.versions[0].texts[6][4], kRunCaption);
  // Applying the answers leaves the switch on.
  EXPECT_TRUE(IsNoRescan());
}

TEST_F(WizAnswersTest, ScannedItemName) {
  struct Case {
    std::string path, folder;
    bool subfolders;
    std::optional<std::string> name;
  };
  // Names use '\\' between folders, and without subfolders only direct children count; a folder
  // that only shares a prefix, a different case, the folder itself, a relative path or an empty
  // folder gives no name.
  const std::vector<Case> cases = {
      {"/src/a.exe", "/src/", true, "a.exe"},
      {"/src/sub/b/c.txt", "/src/", true, "sub\\b\\c.txt"},
      {"/src/sub/c.txt", "/src/", false, std::nullopt},
      {"/src2/a.exe", "/src/", true, std::nullopt},
      {"/src/", "/src/", true, std::nullopt},
      {"/SRC/a.exe", "/src/", true, std::nullopt},  // host paths compare exactly
      {"a.exe", "/src/", true, std::nullopt},
      {"/src/a.exe", "", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " in " + c.folder);
    EXPECT_EQ(ScannedItemName(c.path, c.folder, c.subfolders), c.name);
  }
}
