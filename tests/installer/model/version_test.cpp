/*
 * Tests a version record (CData): its defaults, a store, load and store round trip over its
 * fields, how each schema from 0x10000 to 0x1000E is read, which schemas and counts a load
 * refuses, the wizard page sequence, item lookup and folder rescans. Each test runs in the
 * VersionTest fixture, whose RecordingHost collects every message the model would show, so
 * refusals are checked by their text. Old records come from VersionFixture: a test changes its
 * fields, then Bytes() gives the stored form. StoreObject and LoadObject turn a version into bytes
 * and back.
 */
#include "installer/model/version.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "installer/model/project.h"
#include "modeltest.h"
#include "platform/exceptions.h"
#include "testutil.h"

using namespace kyp;
using namespace kyptest;
namespace fs = std::filesystem;

namespace {

class VersionTest : public testing::Test {
 protected:
  void SetUp() override { EnsureModelStrings(); }
  // The host is declared before scope, so it is built first and destroyed last, and the ScopedHost
  // never points at a dead host.
  RecordingHost host;
  ScopedHost scope{&host};
};

// Item names in group order, so a whole group is compared with one vector.
std::vector<std::string> Names(const CFileGroup& g) {
  std::vector<std::string> out;
  for (const auto& i : g.items) out.push_back(i.name);
  return out;
}

}  // namespace

TEST_F(VersionTest, Defaults) {
  CData v;
  EXPECT_EQ(v.name, "默认");
  EXPECT_EQ(v.includeSubfolders, 1);
  // One empty folder name pairs with the single group below; the refusal tests show that loads and
  // stores reject folders and groups whose counts differ.
  EXPECT_EQ(v.sourceFolders, std::vector<std::string>{""});
  ASSERT_EQ(v.fileGroups.size(), 1u);
  EXPECT_TRUE(v.fileGroups[0].items.empty());
  EXPECT_EQ(v.productTitle, "我的产品");
  EXPECT_EQ(v.installDir, "#Program Files#\\我的产品");
  EXPECT_EQ(v.installOptions, 0x122u);
  EXPECT_EQ(v.dirSourceRoot, 2);
  EXPECT_EQ(v.uninstallFile, "Uninstal.exe");
  EXPECT_EQ(v.pageHideMask, 0u);
  EXPECT_EQ(v.texts.size(), 13u);
  EXPECT_EQ(v.texts[7].size(), 36u);
  EXPECT_EQ(v.descriptions[9].size(), 16u);
  EXPECT_EQ(v.answers, CWizAnswers());
  EXPECT_EQ(v.answers.createUninstaller, 1);
}

TEST_F(VersionTest, RoundTripOfEveryField) {
  CData v;
  v.name = "完整版";
  v.includeSubfolders = 0;
  v.sourceFolders = {"/src/a/", "/src/b/"};
  v.fileGroups.assign(2, CFileGroup());
  v.fileGroups[0].items = {CFileItem("x.dll"), CFileItem("sub\\y.txt")};
  v.fileGroups[0].items[1].startMenuName = "Y";
  v.fileGroups[1].items = {CFileItem("z.exe")};
  v.productTitle = "产品";
  v.pageHideMask = 0x20000012;
  v.texts[1][2] = "信息\n第二行";
  v.texts[7][35] = "最后";
  v.uninstallFlags = 1;
  v.uninstallFile = "u.exe";
  v.uninstallStartMenu = "菜单";
  v.uninstallShortcut = "卸载";
  v.uninstallOtherFiles = "*.tmp";
  v.runBeforeUninstall = "stop.exe";
  v.urlAfterUninstall = "http://example.invalid/";
  v.registryKeysToDelete = {"Software\\A", "Software\\B"};
  v.installDir = "#Program Files#\\产品";
  v.installOptions = 0x13F;
  v.dirSourceRoot = 4;
  v.dirSourceKey = "Software\\P";
  v.dirSourceValue = "Dir";
  v.dirSourceIniFile = "p.ini";
  v.dirSourceIniSection = "Main";
  v.dirSourceIniEntry = "Dir";
  v.iniOps.resize(1);
  v.iniOps[0].file = "a.ini";
  v.regOps.resize(2);
  v.regOps[1].flags = CRegInfo::kDword;
  v.regOps[1].data = "12";
  v.fileOps.resize(1);
  v.fileOps[0].positionKind = 1;
  v.fileOps[0].positionText = "'ab',13,10";

  // The schema sits in the first four bytes, little-endian; a store always writes the newest one,
  // 0x1000E, the last that ReadingGates reads.
  const auto bytes = StoreObject(v);
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, 0x1000E);
  // A load of the stored bytes must equal v field by field, and storing it again must give the
  // same bytes, so nothing is lost or added either way.
  CData back;
  EXPECT_EQ(LoadObject(back, bytes), 0u);
  EXPECT_EQ(back, v);
  // A load leaves the first group indexed, whereas FindItemAndSourceDir calls BuildIndex itself
  // after assigning items.
  EXPECT_TRUE(back.fileGroups[0].HasIndex());
  EXPECT_EQ(StoreObject(back), bytes);

  // The answers are not saved, and the first one is cleared by a load.
  v.answers.buildAfterWizard = 1;
  v.answers.programToRun = "/src/a/z.exe";
  EXPECT_EQ(StoreObject(v), bytes);
  // The copy carries buildAfterWizard 1 into the load, so the 0 afterwards comes from the load and
  // not from a default.
  CData withAnswers = v;
  LoadObject(withAnswers, bytes);
  EXPECT_EQ(withAnswers.answers.buildAfterWizard, 0);
}

// The same fixture contents are loaded under every schema; each expectation picks its value by the
// schema from which a field is stored, and a field that an older schema lacks keeps its default or
// empty value.
TEST_F(VersionTest, ReadingGates) {
  const uint32_t schemas[] = {0x10000, 0x10001, 0x10002, 0x10003, 0x10004, 0x10005, 0x10006, 0x10007,
                              0x10008, 0x10009, 0x1000A, 0x1000B, 0x1000C, 0x1000D, 0x1000E};
  for (uint32_t s : schemas) {
    SCOPED_TRACE(testing::Message() << std::hex << s);
    VersionFixture fx;
    fx.schema = s;
    CData v;
    EXPECT_EQ(LoadObject(v, fx.Bytes()), 0u);
    EXPECT_EQ(v.name, s >= 0x10002 ? "版本一" : "默认");
    EXPECT_EQ(v.sourceFolders, std::vector<std::string>{"C:\\Src\\"});
    EXPECT_EQ(v.includeSubfolders, 0);
    ASSERT_EQ(v.fileGroups.size(), 1u);
    EXPECT_EQ(Names(v.fileGroups[0]), std::vector<std::string>{"a.exe"});
    // Lookup ignores case: the item is stored as a.exe.
    EXPECT_NE(v.FindItem("A.EXE"), nullptr);
    EXPECT_EQ(v.productTitle, "产品");
    // Bit 0x4 of the mask appears only from schema 0x10009; older records give 0x20000000 alone.
    EXPECT_EQ(v.pageHideMask, s >= 0x10009 ? 0x20000004u : 0x20000000u);
    EXPECT_EQ(v.uninstallFile, "Un.exe");
    EXPECT_EQ(v.uninstallStartMenu, "UnMenu");
    EXPECT_EQ(v.uninstallShortcut, "UnLink");
    EXPECT_EQ(v.uninstallOtherFiles, s >= 0x10005 ? "*.log" : "");
    EXPECT_EQ(v.registryKeysToDelete, std::vector<std::string>{"Software\\A"});
    EXPECT_EQ(v.uninstallFlags, s >= 0x1000C ? 1u : 0u);
    EXPECT_EQ(v.runBeforeUninstall, s >= 0x1000C ? "pre.exe" : "");
    EXPECT_EQ(v.urlAfterUninstall, s >= 0x1000C ? "http://x/" : "");
    // Three ranges: below 0x10003 the options are 0x22, up to 0x10008 they are 0x25, from 0x10009
    // they are 0x5; for example 0x10005 gives 0x25.
    EXPECT_EQ(v.installOptions, s < 0x10003 ? 0x22u : s < 0x10009 ? 0x25u : 0x5u);
    EXPECT_EQ(v.installDir, "#Program Files#\\P");
    // Only schema 0x10000 lacks the directory source key and entry, so its root stays at the
    // default 2.
    EXPECT_EQ(v.dirSourceRoot, s > 0x10000 ? 1 : 2);
    EXPECT_EQ(v.dirSourceKey, s > 0x10000 ? "Key" : "");
    EXPECT_EQ(v.dirSourceIniEntry, s > 0x10000 ? "Entry" : "");
    ASSERT_EQ(v.iniOps.size(), 1u);
    EXPECT_EQ(v.iniOps[0].value, "V");
    ASSERT_EQ(v.regOps.size(), 1u);
    EXPECT_EQ(v.regOps[0].data, "D");
    ASSERT_EQ(v.fileOps.size(), 1u);
    EXPECT_EQ(v.fileOps[0].flags, 8u);

    // Texts: groups from 2 on moved up before 0x1000A, entries from 1 on before 0x10009
    // (not in groups 7 to 9), entries of group 7 from 32 on before 0x1000E.
    const auto& t = v.texts;
    EXPECT_EQ(t[0][0], "S0.0");
    if (s >= 0x1000A) {
      EXPECT_EQ(t[3][5], "S3.5");
      EXPECT_EQ(t[2][0], "S2.0");
    } else if (s >= 0x10009) {
      EXPECT_EQ(t[3][5], "S2.5");
      EXPECT_EQ(t[2][0], GetDefaultText(2, 0));
    } else {
      // Before 0x10009 both shifts apply: stored group 2 lands in group 3, stored entry 0 stays at
      // entry 0, and stored entry 4 moves to 5, leaving entry 1 at its default.
      EXPECT_EQ(t[3][0], "S2.0");
      EXPECT_EQ(t[3][1], GetDefaultText(3, 1));
      EXPECT_EQ(t[3][5], "S2.4");
      // Group 8 comes from stored group 7, but its entries keep their stored positions.
      EXPECT_EQ(t[8][2], "S7.2");  // no entry shift in the button group
    }
    // Before 0x1000A the texts of group 7 are read from stored group 6.
    const int stored7 = s >= 0x1000A ? 7 : 6;
    const std::string p = "S" + std::to_string(stored7) + ".";
    EXPECT_EQ(t[7][5], p + "5");
    if (s >= 0x1000E) {
      EXPECT_EQ(t[7][32], p + "32");
      EXPECT_EQ(t[7][35], p + "35");
    } else {
      // Before 0x1000E stored entry 31 stays, entry 32 gets its default, stored 32 lands on 33 and
      // stored 34 on 35.
      EXPECT_EQ(t[7][31], p + "31");
      EXPECT_EQ(t[7][32], GetDefaultText(7, 32));
      EXPECT_EQ(t[7][33], p + "32");
      EXPECT_EQ(t[7][35], p + "34");
    }
    EXPECT_EQ(t[3].size(), 9u);  // never more texts than the group has
    // Group 11 gets no texts from any schema.
    EXPECT_TRUE(t[11].empty());
  }
}

// On schema 0x10008 an item whose action caption is empty (the view caption for a view item, the
// run caption for a run item) changes from timing 4 to 3; timing 2, an empty caption of the other
// action and schema 0x10009 leave it as stored.
TEST_F(VersionTest, OldViewRunActionWithoutCaptionRunsAtExit) {
  struct Row {
    uint32_t schema;
    uint32_t itemFlags;
    int blankStoredEntry;  // stored entry of group 5 (lands on group 6 entry +1) made empty
    uint32_t timing;
  } rows[] = {
      {0x10008, 0xC000000, 5, 3},   // view, view caption empty
      {0x10008, 0xC000000, 6, 4},   // view, only the run caption empty
      {0x10008, 0x4000000, 6, 3},   // run, run caption empty
      {0x10008, 0x4000000, -1, 4},  // both captions present
      {0x10008, 0x2000000, 5, 2},   // another timing is kept
      {0x10009, 0xC000000, 5, 4},   // newer records are not converted
  };
  for (const auto& r : rows) {
    VersionFixture fx;
    fx.schema = r.schema;
    // The other flag bits stay at 0xCFE000, so only the timing and view bits differ between rows.
    fx.fileFlags = 0xCFE000 | r.itemFlags;
    // A row with -1 leaves every text in place.
    if (r.blankStoredEntry >= 0) fx.texts[5][r.blankStoredEntry].clear();
    CData v;
    LoadObject(v, fx.Bytes());
    EXPECT_EQ(v.fileGroups[0].items[0].Timing(), r.timing) << std::hex << r.schema << " " << r.itemFlags;
  }
}

TEST_F(VersionTest, RefusedSchemasAndDamagedCounts) {
  // Just below 0x10000, just above 0x1000E, a higher leading number and 0 are each refused with a
  // single OK message box.
  for (uint32_t s : {0xFFFFu, 0x1000Fu, 0x20000u, 0u}) {
    VersionFixture fx;
    fx.schema = s;
    CData v;
    // Cleared before each load so that each row counts only its own message.
    host.messages.clear();
    EXPECT_THROW(LoadObject(v, fx.Bytes()), CUserException) << std::hex << s;
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "错误的版本!");
    EXPECT_EQ(host.messages[0].flags, mb::OK);
  }
  // Groups that do not match the folders.
  struct Row {
    std::vector<std::string> folders;
    int groups;
  } rows[] = {{{"a\\", "b\\"}, 1}, {{"a\\"}, 3}, {{}, 2}};
  for (const auto& r : rows) {
    VersionFixture fx;
    fx.folders = r.folders;
    fx.groupCount = r.groups;
    CData v;
    host.messages.clear();
    EXPECT_THROW(LoadObject(v, fx.Bytes()), CUserException);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "无效的文件或格式不支持。");
  }
  // A folder count larger than what follows meets the end of the file.
  VersionFixture fx;
  // The raw count claims 0xFFFF folders, more than the bytes hold, so the load runs past the end;
  // only some CException is required, with no message checked.
  fx.rawFolderCount = 0xFFFF;
  CData v;
  EXPECT_THROW(LoadObject(v, fx.Bytes()), CException);
  // Saving refuses folders without groups rather than writing a damaged file.
  CData bad;
  // The defaults already give one empty folder name and one group, so this leaves two folders with
  // one group.
  bad.sourceFolders.push_back("/x/");
  EXPECT_THROW(StoreObject(bad), cCustomException);
}

// The sequence always ends with 0xFF. A text of only spaces and line ends does not add page 1,
// while real texts add pages 1 and 2; a second version adds page 10; the hide mask drops pages 3
// and 10 but not 6; pageOrder pages come first, then the rest, and a repeated page appears once.
TEST_F(VersionTest, PageSequence) {
  CDataArray project;
  project.versions.resize(1);
  CData& v = project.versions[0];
  std::vector<uint8_t> seq;
  struct Row {
    std::function<void()> set;
    std::vector<uint8_t> expected;
  } rows[] = {
      {[] {}, {0, 3, 4, 5, 6, 0xFF}},
      {[&] { v.texts[1][2] = " \r\n\t "; }, {0, 3, 4, 5, 6, 0xFF}},
      {[&] {
         v.texts[1][2] = " info ";
         v.texts[2][3] = "licence";
       },
       {0, 1, 2, 3, 4, 5, 6, 0xFF}},
      {[&] { project.versions.resize(2); }, {0, 1, 10, 2, 3, 4, 5, 6, 0xFF}},
      {[&] { project.versions[0].pageHideMask = (1u << 6) | (1u << 3) | (1u << 10) | 0x20000000; },
       {0, 1, 2, 4, 5, 6, 0xFF}},
      {[&] {
         project.pageOrder = {1, 0, 2, 10};
         project.versions[0].pageHideMask = 0;
       },
       {1, 0, 2, 10, 3, 4, 5, 6, 0xFF}},
      {[&] { project.pageOrder = {0, 1, 10, 2, 3, 4, 5, 6, 3}; }, {0, 1, 10, 2, 3, 4, 5, 6, 0xFF}},
  };
  // Rows are applied one after another without a reset, so each expectation includes the changes
  // of every earlier row.
  for (size_t i = 0; i < std::size(rows); ++i) {
    rows[i].set();
    project.versions[0].GetPageSequence(project, seq);
    EXPECT_EQ(seq, rows[i].expected) << "row " << i;
  }
}

TEST_F(VersionTest, FindItemAndSourceDir) {
  CData v;
  v.sourceFolders = {"/a/", "/b/"};
  v.fileGroups.assign(3, CFileGroup());
  v.fileGroups[1].items = {CFileItem("x.txt")};
  v.fileGroups[2].items = {CFileItem("y.txt")};  // a group beyond the folders is not asked
  // Items assigned directly have no index until BuildIndex is called.
  for (auto& g : v.fileGroups) g.BuildIndex();
  int folder = -1;
  // Lookup ignores case and reports the group the item was found in through folder.
  EXPECT_EQ(v.FindItem("X.TXT", &folder), &v.fileGroups[1].items[0]);
  EXPECT_EQ(folder, 1);
  // Group 2 has no folder, so y.txt is not found, and folder is set to 0 on a miss.
  EXPECT_EQ(v.FindItem("y.txt", &folder), nullptr);
  EXPECT_EQ(folder, 0);
  EXPECT_EQ(v.GetSourceDir(1), "/b/");
  // A folder index past the list gives an empty string.
  EXPECT_EQ(v.GetSourceDir(5), "");
}

TEST_F(VersionTest, RescanFolders) {
  ScratchDir dir;
  // Folder paths end with '/', and item names below them use '\\' between folders.
  const std::string a = dir.str() + "a/", b = dir.str() + "b/";
  WriteFile(a + "keep.txt", "k");
  WriteFile(a + "gone.txt", "g");
  WriteFile(a + "sub/deep.txt", "d");
  WriteFile(b + "x.exe", "x");
  CData v;
  v.RescanFolders({a, b}, {});
  ASSERT_EQ(v.sourceFolders, (std::vector<std::string>{a, b}));
  ASSERT_EQ(v.fileGroups.size(), 2u);
  EXPECT_EQ(Names(v.fileGroups[0]), (std::vector<std::string>{"gone.txt", "keep.txt", "sub\\deep.txt"}));
  // This is keep.txt; its destination should follow it by name through the rescan, where it
  // becomes the first item.
  v.fileGroups[0].items[1].SetDestination(1);
  v.fileGroups[1].items[0].shortcutName = "X";
  // The scan leaves the host's wait depth back at 0.
  EXPECT_EQ(host.waitDepth, 0);

  fs::remove(a + "gone.txt");
  WriteFile(a + "new.txt", "n");
  std::vector<std::string> added, removed;
  ScanNotes notes;
  // The version's own groups as the previous ones.
  v.RescanFolders(v.sourceFolders, v.fileGroups, &added, &removed, &notes);
  EXPECT_EQ(Names(v.fileGroups[0]), (std::vector<std::string>{"keep.txt", "new.txt", "sub\\deep.txt"}));
  EXPECT_EQ(v.fileGroups[0].items[0].destKind, 1);
  EXPECT_EQ(v.fileGroups[1].items[0].shortcutName, "X");
  // Added and removed hold item names relative to their folder.
  EXPECT_EQ(added, std::vector<std::string>{"new.txt"});
  EXPECT_EQ(removed, std::vector<std::string>{"gone.txt"});
  EXPECT_TRUE(notes.unreadable.empty());

  // Without subfolders.
  v.includeSubfolders = 0;
  // With subfolders off, sub\\deep.txt leaves the group; no added or removed lists are asked for.
  v.RescanFolders(v.sourceFolders, v.fileGroups);
  EXPECT_EQ(Names(v.fileGroups[0]), (std::vector<std::string>{"keep.txt", "new.txt"}));
  v.includeSubfolders = 1;

  // A folder that cannot be read keeps its group; an empty folder name gives an empty group;
  // a new folder has no previous group.
  const CFileGroup before = v.fileGroups[1];
  fs::remove_all(b);
  const std::string c = dir.str() + "c/";
  WriteFile(c + "c.txt", "c");
  added.clear();
  removed.clear();
  // Four folders against two previous groups; sub\\deep.txt counts as added because the previous
  // group lost it in the scan without subfolders.
  v.RescanFolders({a, b, "", c}, v.fileGroups, &added, &removed, &notes);
  ASSERT_EQ(v.fileGroups.size(), 4u);
  // The unreadable folder keeps its previous group unchanged, and none of its files are counted as
  // removed.
  EXPECT_EQ(v.fileGroups[1], before);
  EXPECT_EQ(notes.unreadable, std::vector<std::string>{b});
  EXPECT_TRUE(v.fileGroups[2].items.empty());
  EXPECT_EQ(Names(v.fileGroups[3]), std::vector<std::string>{"c.txt"});
  EXPECT_EQ(added, (std::vector<std::string>{"sub\\deep.txt", "c.txt"}));
  EXPECT_TRUE(removed.empty());

  // Under the no-re-scan switch nothing changes.
  const CData kept = v;
  {
    ScopedNoRescan noRescan(true);
    // Even the folder list stays at four entries, though only a is passed.
    v.RescanFolders({a}, {}, &added, &removed);
  }
  EXPECT_EQ(v, kept);
}
