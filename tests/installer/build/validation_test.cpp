// Pre-build validation: rows, refusals and the warning question.
#include <gtest/gtest.h>

#include "buildtest.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

// Check resets the rows and the host's messages before each call, so a test that checks twice sees
// only what the second call produced. The queued answers are left as the test set them.
class Validation : public buildtest::BuildTest {
 protected:
  // Runs the check; returns its answer.
  bool Check(bool spanning = false) {
    // Without this reset, the rows of the first Check in NamesWindowsCannotTakeAreRefused would
    // still be there when the test expects none after the second.
    rows = buildtest::Rows();
    host.messages.clear();
    // A new builder for each call, so nothing from an earlier check carries over. Only
    // DownloadWarnings sets spanning.
    CSetupBuilder builder;
    return builder.CheckProject(project, &rows, spanning);
  }
  // Only the texts are kept, in the order shown, so a test compares the whole list of messages in
  // one expectation.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& m : host.messages) t.push_back(m.text);
    return t;
  }
};

TEST_F(Validation, SameFileInTwoFoldersIsListedOnceThenRefused) {
  AddVersion({"a", "b"});
  AddVersion({"a", "b"});
  Put("a", "x.txt", "1");
  // X.TXT differs from x.txt only in case. y.txt has no twin, so it must not be listed.
  Put("b", "X.TXT", "2");
  Put("a", "y.txt", "3");
  Scan();
  EXPECT_FALSE(Check());
  // One heading, then x.txt once for each of the two versions, spelled as in folder a.
  EXPECT_EQ(rows.lines, (std::vector<std::string>{ResString(IDS_DUPLICATE_FILES), "x.txt", "x.txt"}));
  EXPECT_EQ(Texts(), std::vector<std::string>{ResString(IDS_CANNOT_BUILD)});
  EXPECT_EQ(host.messages[0].flags & mb::ICON_MASK, mb::ICONERROR);
}

// Names the scan found that Windows cannot take stop the build before anything else, with one
// message of their lines; a case twin, which the scan left out, does not.
TEST_F(Validation, NamesWindowsCannotTakeAreRefused) {
  AddVersion({"a"});
  Put("a", "readme.txt", "1");
  Put("a", "README.TXT", "2");
  Scan();
  // A case twin alone passes, so this first check succeeds before the bad names are added.
  EXPECT_TRUE(Check());
  // The reserved name is caught inside a subfolder with two extensions after it. The next name
  // ends in a space.
  Put("a", "sub/nul.tar.gz", "3");
  Put("a", "b.txt ", "4");
  Scan();
  EXPECT_FALSE(Check());
  // The name refusal comes before any row is written.
  EXPECT_TRUE(rows.lines.empty());
  // The findings are expected in name order, b.txt before sub/nul.tar.gz, not in the order they
  // were put.
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         NameFindingsMessage({{NameProblem::kTrailingDotOrSpace, "b.txt ", "", Folder("a")},
                                              {NameProblem::kReservedName, "sub/nul.tar.gz", "", Folder("a")}})});
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].flags & mb::ICON_MASK, mb::ICONERROR);
}

// A file beside a folder of its name in another case: Windows holds only one of them, so the
// build stops naming both rather than leave one out.
TEST_F(Validation, AFileBesideAFolderOfItsNameStopsTheBuild) {
  AddVersion({"a"});
  Put("a", "data", "the file");
  Put("a", "Data/z.txt", "in the folder");
  Scan();
  EXPECT_FALSE(Check());
  ASSERT_EQ(host.messages.size(), 1u);
  // The whole text is compared, so any change to its wording or punctuation fails this test.
  EXPECT_EQ(host.messages[0].text,
            Folder("a") +
                " 中：\ndata：与 Data 只有大小写不同，Windows 不能在同一个文件夹中同时保存同名的文件和"
                "文件夹，构建时不能保存这两个名称。");
}

// Each case builds a one-file project and changes it after the scan. It then expects a refusal
// whose rows include the listed resource texts and extra rows, with IDS_CANNOT_BUILD as the only
// message.
TEST_F(Validation, ErrorTable) {
  struct Case {
    const char* what;
    std::function<void(CDataArray&)> change;
    std::vector<uint32_t> rowIds;
    std::vector<std::string> extraRows;
  } cases[] = {
      {"no window, two versions, no directory",
       [](CDataArray& p) {
         p.windowKind = windowkind::kNone;
         p.versions.push_back(p.versions[0]);
         p.versions[0].installDir.clear();
       },
       {1308, 1309},
       {}},
      {"start-menu icon file outside the sources",
       [](CDataArray& p) {
         // Item 0 of group 0 is a.txt, the only file put. Neither icon file named below is in the
         // source folder.
         CFileItem& it = p.versions[0].fileGroups[0].items[0];
         it.startMenuName = "A";
         it.iconFile = "missing.ico";
         it.shortcutName = "B";
         it.shortcutIconFile = "gone.ico";
       },
       {1074, 1074},
       {"missing.ico", "gone.ico"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    project = CDataArray();
    project.versions.clear();
    AddVersion({"src"});
    Put("src", "a.txt", "a");
    Scan();
    c.change(project);
    EXPECT_FALSE(Check());
    // Has only tests presence, so both 1074 ids pass on one row. The extra rows check that each
    // icon file is named.
    for (uint32_t id : c.rowIds) EXPECT_TRUE(rows.Has(ResString(id))) << id;
    for (const auto& r : c.extraRows) EXPECT_TRUE(rows.Has(r)) << r;
    EXPECT_EQ(Texts(), std::vector<std::string>{ResString(IDS_CANNOT_BUILD)});
  }
}

TEST_F(Validation, BadShortcutNamesAndFoldersRefuseAtOnce) {
  struct Case {
    std::string name, folder;
    bool uninstaller;
    uint32_t message;
    std::string shown;
  } cases[] = {
      {"a/b", "", false, 1279, "a/b"},
      {"ok", "x:y", false, 1280, "x:y"},
      {"ok", "sub\\folder", false, 0, ""},  // a backslash is fine in a folder
      {"%s%n", "", false, 0, ""},           // printf characters are plain text
      {"un|inst", "", true, 1279, "un|inst"},
      {"uninst", "a*b", true, 1280, "a*b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " / " + c.folder);
    project.versions.clear();
    CData& v = AddVersion({"src"});
    Put("src", "a.txt", "a");
    Scan();
    if (c.uninstaller) {
      v.uninstallFile = "uninst.exe";
      v.uninstallShortcut = c.name;
      v.uninstallStartMenu = c.folder;
    } else {
      Item(0, "a.txt").startMenuName = c.name;
      Item(0, "a.txt").startMenuFolder = c.folder;
    }
    // Yes is queued so that a warning question cannot stop the cases that must pass.
    host.answers = {IDYES};
    const bool ok = Check();
    if (c.message) {
      EXPECT_FALSE(ok);
      ASSERT_EQ(host.messages.size(), 1u);
      // The shown text goes into the first %s of the resource string. The printf case proves a
      // name is never read as a format.
      EXPECT_EQ(host.messages[0].text, ReplaceFirstPercentS(ResString(c.message), c.shown));
    } else {
      EXPECT_TRUE(ok);
    }
  }
}

// Each case runs once answered Yes and once No. With warnings the result follows the answer;
// without warnings no question is asked.
TEST_F(Validation, WarningsAskWhetherToGoOn) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> icons;  // name, folder
    std::string uninstallFolder;
    bool mixedAllUsers;
    std::vector<uint32_t> warnings;
  } cases[] = {
      {"standard folder is exempt", {{"A", "#Start Menu#"}, {"B", "Mine"}}, "", false, {}},
      {"two named folders", {{"A", "One"}, {"B", "two"}}, "", false, {1183}},
      {"same folder ignoring case", {{"A", "One"}, {"B", "ONE"}}, "", false, {}},
      {"lists are not compared", {{"A", "One;Two"}, {"B", "Three"}}, "", false, {}},
      {"uninstaller elsewhere", {{"A", "One"}}, "Other", false, {1184}},
      {"empty uninstaller folder", {{"A", "One"}}, "-", false, {1181}},
      {"mixed all-users flags", {{"A", "One"}, {"B", "One"}}, "", true, {1331}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int answer : {IDYES, IDNO}) {
      project.versions.clear();
      CData& v = AddVersion({"src"});
      Put("src", "a.txt", "a");
      Put("src", "b.txt", "b");
      Scan();
      const char* files[] = {"a.txt", "b.txt"};
      for (size_t i = 0; i < c.icons.size(); ++i) {
        Item(0, files[i]).startMenuName = c.icons[i].first;
        Item(0, files[i]).startMenuFolder = c.icons[i].second;
      }
      // Only b.txt loses both all-users flags, so its flags differ from those of a.txt.
      if (c.mixedAllUsers) Item(0, "b.txt").flags &= ~(fileflag::kStartMenuAllUsers | fileflag::kShortcutAllUsers);
      // An empty folder here means no uninstaller at all, so "-" stands for an uninstaller whose
      // start-menu folder is empty.
      if (!c.uninstallFolder.empty()) {
        v.uninstallFile = "u.exe";
        v.uninstallShortcut = "Uninstall";
        v.uninstallStartMenu = c.uninstallFolder == "-" ? "" : c.uninstallFolder;
      }
      host.answers = {answer};
      const bool ok = Check();
      for (uint32_t id : c.warnings) EXPECT_TRUE(rows.Has(ResString(id))) << id;
      EXPECT_EQ(rows.lines.size(), c.warnings.size());
      if (c.warnings.empty()) {
        EXPECT_TRUE(ok);
        EXPECT_TRUE(host.messages.empty());
      } else {
        EXPECT_EQ(Texts(), std::vector<std::string>{ResString(IDS_GO_ON_WITH_WARNINGS)});
        EXPECT_EQ(ok, answer == IDYES);
      }
    }
  }
}

// Each case marks a.txt for download. Spanning gives 1310, and a blank URL or a blank folder gives
// 1311. With both set and no spanning there are no rows and no question.
TEST_F(Validation, DownloadWarnings) {
  struct Case {
    bool spanning;
    std::string url, folder;
    std::vector<uint32_t> rows;
  } cases[] = {
      {true, "http://x/", "/tmp/web", {1310}},
      {false, "", "/tmp/web", {1311}},
      {true, "http://x/", "", {1310, 1311}},
      {false, "http://x/", "/tmp/web", {}},
  };
  for (const auto& c : cases) {
    project.versions.clear();
    AddVersion({"src"});
    Put("src", "a.txt", "a");
    Scan();
    Item(0, "a.txt").flags |= fileflag::kDownload;
    project.downloadUrl = c.url;
    project.downloadFolder = c.folder;
    // Yes is queued so Check succeeds in every case; whether it asked is tested with AskedAbout.
    host.answers = {IDYES};
    EXPECT_TRUE(Check(c.spanning));
    std::vector<std::string> expected;
    for (uint32_t id : c.rows) expected.push_back(ResString(id));
    // The rows are compared in full, so 1310 must come before 1311 when both appear.
    EXPECT_EQ(rows.lines, expected);
    EXPECT_EQ(AskedAbout(IDS_GO_ON_WITH_WARNINGS), !c.rows.empty());
  }
}

}  // namespace
}  // namespace kyp
