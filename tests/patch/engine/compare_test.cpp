#include "patch/engine/compare.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fennick_strings.h"
#include "headlessscope.h"
#include "patch/engine/patchbuilder.h"
#include "testutil.h"

namespace kyp::fennick {
namespace {

class CompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fennicktest::UseFennickStrings();
    for (const char* d : {"old1/sub", "old2", "new/sub"}) std::filesystem::create_directories(dir / d);
    for (const char* f : {"old1/keep.dll", "old2/keep.dll", "new/KEEP.dll", "old1/gone.txt", "old2/gone2.txt",
                          "old1/sub/back.txt", "new/sub/back.txt", "new/added.txt", "old1/sub/x.txt"})
      kyptest::WriteFile(dir / f, f);
    settings.oldDirs = {dir / "old1", dir / "old2/"};
  }
  const CFileItem& Entry(const std::string& name) {
    const CFileItem* f = settings.files.FindByName(name);
    EXPECT_NE(f, nullptr) << name;
    static const CFileItem none;
    return f ? *f : none;
  }
  kyptest::ScratchDir dir;
  CPatchData settings;
};

TEST_F(CompareTest, EntriesKeepTheirSideAndOptions) {
  // The earlier list: keep.dll with options, back.txt removed with options, x.txt common.
  CExcludedZone serial;
  serial.startText = "0x10";
  serial.sizeText = "8";
  CFileItem keep("keep.dll");
  keep.SetOption(fileopt::LookIn::kSystemDir);
  keep.zones.push_back(serial);
  settings.files.AddItem(keep);
  CFileItem back("sub\\back.txt");
  back.removed = 1;
  back.SetOption(fileopt::IfUnknown::kInstall);
  back.zones.push_back(serial);
  back.zones.back().startKind = CExcludedZone::kPattern;
  back.zones.back().startText = "'SN'";
  settings.files.AddItem(back);
  CFileItem x("sub\\x.txt");
  x.SetOption(fileopt::IfMissing::kFatal);
  settings.files.AddItem(x);

  CompareVersions(settings, dir / "new");
  EXPECT_EQ(settings.newDir, dir / "new");
  ASSERT_EQ(settings.files.size(), 6u);
  // Removed entries first, the last one found first.
  EXPECT_TRUE(settings.files[0].removed && settings.files[1].removed && settings.files[2].removed);
  EXPECT_EQ(settings.files[0].name, "gone2.txt");
  // A common file whose name differs in case is one entry, spelled as the earlier list had it.
  EXPECT_EQ(Entry("keep.dll").name, "keep.dll");
  EXPECT_EQ(Entry("keep.dll").GetOption<fileopt::LookIn>(), fileopt::LookIn::kSystemDir);
  ASSERT_EQ(Entry("keep.dll").zones.size(), 1u);
  EXPECT_EQ(Entry("keep.dll").zones[0].startText, "0x10");
  EXPECT_FALSE(Entry("keep.dll").added || Entry("keep.dll").removed);
  // A removed file that came back keeps its options and is common again.
  EXPECT_EQ(Entry("sub\\back.txt").GetOption<fileopt::IfUnknown>(), fileopt::IfUnknown::kInstall);
  ASSERT_EQ(Entry("sub\\back.txt").zones.size(), 1u);
  EXPECT_EQ(Entry("sub\\back.txt").zones[0].startKind, uint32_t{CExcludedZone::kPattern});
  EXPECT_FALSE(Entry("sub\\back.txt").removed);
  EXPECT_TRUE(Entry("added.txt").added);
  // A file that left the new version starts again with default options as a removed entry.
  EXPECT_TRUE(Entry("sub\\x.txt").removed);
  EXPECT_EQ(Entry("sub\\x.txt").GetOption<fileopt::IfMissing>(), fileopt::IfMissing::kIgnore);

  // Comparing again on the same disk keeps every entry as it is, zones included.
  const CFileItemArray once = settings.files;
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  EXPECT_TRUE(settings.files == once);

  // Without subfolders the sub\ files are gone from both sides.
  settings.includeSubdirs = 0;
  CompareVersions(settings, dir / "new");
  EXPECT_EQ(settings.files.FindByName("sub\\back.txt"), nullptr);
  EXPECT_EQ(settings.files.size(), 4u);
}

TEST_F(CompareTest, EmptyOrMissingSides) {
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  CExcludedZone serial;
  serial.startText = "0x10";
  serial.sizeText = "8";
  settings.files.FindByName("keep.dll")->SetOption(fileopt::LookIn::kSystemDir);
  settings.files.FindByName("keep.dll")->zones.push_back(serial);
  const CFileItemArray before = settings.files;

  // A new folder that is not there (mistyped, a share not mounted) is refused with the folder
  // named; every file keeps its options and zones.
  {
    kyptest::HeadlessScope headless;
    EXPECT_FALSE(CompareVersions(settings, dir / "missing"));
    EXPECT_TRUE(settings.files == before);
    EXPECT_EQ(settings.newDir, dir / "new");
    ASSERT_EQ(headless.host.messages.size(), 1u);
    EXPECT_EQ(headless.host.messages[0].text, "无法找到该目录:\n\n" + dir / "missing/");
  }
  // A missing old folder is named and counts as empty: its files are added.
  {
    kyptest::HeadlessScope headless;
    settings.oldDirs = {dir / "gone/"};
    EXPECT_TRUE(CompareVersions(settings, dir / "new"));
    ASSERT_EQ(headless.host.messages.size(), 1u);
    EXPECT_EQ(headless.host.messages[0].text, "无法找到该目录:\n\n" + dir / "gone/");
    for (const auto& f : settings.files) EXPECT_TRUE(f.added) << f.name;
    EXPECT_EQ(Entry("keep.dll").zones.size(), 1u);
  }
  // No new version: every old file is removed. Nothing on either side: an empty list.
  settings.oldDirs = {dir / "old1", dir / "old2/"};
  CompareVersions(settings, "");
  EXPECT_EQ(settings.files.size(), 5u);
  for (const auto& f : settings.files) EXPECT_TRUE(f.removed) << f.name;
  settings.oldDirs.clear();
  CompareVersions(settings, "");
  EXPECT_TRUE(settings.files.empty());
}

TEST_F(CompareTest, CancelledOrFailedScanKeepsTheList) {
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  settings.files[0].SetOption(fileopt::IfRemoved::kKeep);
  const CFileItemArray before = settings.files;
  const std::string newDir = settings.newDir;
  // Esc on either side: nothing of the earlier list changes, the folder stays.
  for (bool newSide : {true, false}) {
    kyptest::HeadlessScope headless;
    headless.host.escapeAtPump = 0;
    headless.host.PumpMessages();
    EXPECT_FALSE(CompareVersions(settings, newSide ? dir / "old2" : std::string()));
    EXPECT_EQ(settings.newDir, newDir);
    ASSERT_EQ(settings.files.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(settings.files[i] == before[i]) << before[i].name;
    EXPECT_TRUE(headless.host.status.empty());
    // Said, so that the list is not taken for what the folders hold.
    ASSERT_EQ(headless.host.messages.size(), 1u);
    EXPECT_EQ(headless.host.messages[0].text, "比较已取消，文件列表保持不变。");
  }
}

// A folder that exists but cannot be listed: its files would silently become added or removed
// entries. The comparison is given up with the folder named, and the list kept.
TEST_F(CompareTest, UnreadableFolderKeepsTheList) {
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  const CFileItemArray before = settings.files;
  for (const char* unreadable : {"new/sub", "new", "old2"}) {
    kyptest::HeadlessScope headless;
    std::filesystem::permissions(dir / unreadable, std::filesystem::perms::none);
    bool compared = true;
    std::vector<std::string> open = {dir.str()};
    for (const char* d : {"old1", "old1/sub", "old2", "new", "new/sub"})
      if (std::string(d) != unreadable) open.push_back(dir / d);
    kyptest::AsUnprivilegedUser(open, [&] { compared = CompareVersions(settings, dir / "new"); });
    std::filesystem::permissions(dir / unreadable, std::filesystem::perms::owner_all);
    EXPECT_FALSE(compared) << unreadable;
    EXPECT_TRUE(settings.files == before) << unreadable;
    ASSERT_EQ(headless.host.messages.size(), 1u) << unreadable;
    EXPECT_NE(headless.host.messages[0].text.find(unreadable), std::string::npos) << headless.host.messages[0].text;
  }
}

// Comparing without subfolders hides their entries but keeps what the author set on them:
// comparing with subfolders again brings their options and zones back (a removed one too).
TEST_F(CompareTest, SubfoldersLeftOutAndTakenInAgainKeepTheirOptions) {
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  CExcludedZone serial;
  serial.startText = "0x10";
  serial.sizeText = "8";
  settings.files.FindByName("sub\\back.txt")->SetOption(fileopt::IfUnknown::kInstall);
  settings.files.FindByName("sub\\back.txt")->zones.push_back(serial);
  settings.files.FindByName("sub\\x.txt")->SetOption(fileopt::IfRemoved::kKeep);  // removed, kept if installed
  const CFileItemArray before = settings.files;
  settings.includeSubdirs = 0;
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  EXPECT_EQ(settings.files.FindByName("sub\\back.txt"), nullptr);
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));  // twice: still kept
  settings.includeSubdirs = 1;
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  EXPECT_TRUE(settings.files == before);
  EXPECT_TRUE(settings.hiddenFiles.empty());
}

// A subfolder that is a symbolic link belongs to its version: its files are compared like the
// others (listed as removed, a patch would delete them from the user's installation). A link
// back up the tree is not entered again.
TEST_F(CompareTest, LinkedSubfolderIsFollowedOnce) {
  kyptest::WriteFile(dir / "elsewhere/lib/x.dll", "new x");
  kyptest::WriteFile(dir / "old1/linked/x.dll", "old x");
  std::filesystem::create_directory_symlink(dir / "elsewhere/lib", dir / "new/linked");
  std::filesystem::create_directory_symlink("..", dir / "new/sub/up");
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  EXPECT_FALSE(Entry("linked\\x.dll").added || Entry("linked\\x.dll").removed);
  for (const auto& f : settings.files) EXPECT_EQ(f.name.find("up\\"), std::string::npos) << f.name;
  EXPECT_EQ(settings.files.size(), 7u);
}

// Names a Windows target cannot tell apart or hold are named once the comparison is done: the
// pair of each clash in one root (files, or folders whose names differ only in case), and every
// name code page 936 has no bytes for. The same name in two old versions is no clash.
TEST_F(CompareTest, NamesWindowsCannotTakeAreReported) {
  for (const char* f : {"new/App.dll", "new/app.DLL", "old1/SUB/x.txt", "new/\xF0\x9F\x98\x80.txt", "old2/\xFF.bin"})
    kyptest::WriteFile(dir / f, f);
  kyptest::HeadlessScope headless;
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  ASSERT_EQ(headless.host.messages.size(), 1u);
  const std::string clash = "：与 %s 只有大小写不同，Windows 把它们当作同一个文件。";
  const std::string notCp936 = "：名称中有代码页 936 (简体中文) 不能表示的字符，构建时不能保存这个名称。";
  auto clashLine = [&](const std::string& found, const std::string& earlier) {
    std::string line = found + clash;
    return line.replace(line.find("%s"), 2, earlier);
  };
  // Each folder once, before its names; a name as a person can find it, relative to its folder.
  EXPECT_EQ(headless.host.messages[0].text, dir / "new/ 中：\n" + clashLine("app.DLL", "App.dll") +
                                                "\n\xF0\x9F\x98\x80.txt" + notCp936 + "\n" + dir / "old1/ 中：\n" +
                                                clashLine("sub\\x.txt", "SUB\\x.txt") + "\n" + dir / "old2/ 中：\n" +
                                                "\\xff.bin" + notCp936);
  EXPECT_EQ(Entry("app.dll").name, "App.dll");
  EXPECT_TRUE(Entry("sub\\x.txt").removed);
  // A clean tree says nothing.
  for (const char* f : {"new/app.DLL", "old1/SUB/x.txt", "new/\xF0\x9F\x98\x80.txt", "old2/\xFF.bin"})
    std::filesystem::remove(dir / f);
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  EXPECT_EQ(headless.host.messages.size(), 1u);
}

// Names on disk that Windows cannot take, from the new side: each is named once, a comparison
// again names only what is new; the settings keep what a build stops on. The entry spelled as
// the settings' keeps its file and options beside a twin that comes first; "a\\b.txt" on disk
// is no entry (it would read as sub-folder a's b.txt); a file beside a folder of its name is left
// out; names that are not UTF-8 are outside code page 936, not twins.
TEST_F(CompareTest, NamesWindowsCannotTakeOnDisk) {
  CFileItem readme("readme.txt");
  readme.SetOption(fileopt::LookIn::kSystemDir);
  settings.files.AddItem(readme);
  for (const char* f : {"new/readme.txt", "new/README.TXT", "new/a/b.txt", "new/a\\b.txt", "new/CON.txt", "new/a.txt.",
                        "new/DATA/x.txt", "new/data", "new/bad\xFE", "new/bad\xFF"})
    kyptest::WriteFile(dir / f, f);
  kyptest::HeadlessScope headless;
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  ASSERT_EQ(headless.host.messages.size(), 1u);
  const std::string n = dir / "new/";
  using P = NameProblem;
  // In byte order, as the scan meets them.
  const std::vector<NameFinding> findings = {
      {P::kReservedName, "CON.txt", "", n},      {P::kCaseTwin, "README.TXT", "readme.txt", n},
      {P::kTrailingDotOrSpace, "a.txt.", "", n}, {P::kForbiddenCharacter, "a\\b.txt", "", n},
      {P::kOutsideCp936, "bad\xFE", "", n},      {P::kOutsideCp936, "bad\xFF", "", n},
      {P::kFileFolderTwin, "data", "DATA", n}};
  EXPECT_EQ(headless.host.messages[0].text, NameFindingsMessage(findings));
  EXPECT_EQ(settings.nameFindings, findings);
  // All but the twin of readme.txt stop a build: a file and a folder of one name included.
  EXPECT_EQ(FindingsStoppingBuild(settings.nameFindings).size(), 6u);
  EXPECT_EQ(Entry("readme.txt").name, "readme.txt");
  EXPECT_EQ(Entry("readme.txt").GetOption<fileopt::LookIn>(), fileopt::LookIn::kSystemDir);
  EXPECT_EQ(Entry("a\\b.txt").name, "a\\b.txt");
  EXPECT_EQ(Entry("DATA\\x.txt").name, "DATA\\x.txt");
  EXPECT_EQ(settings.files.FindByName("data"), nullptr);
  EXPECT_NE(settings.files.FindByName("bad\xFE"), settings.files.FindByName("bad\xFF"));

  // Again: nothing new, nothing said; one more name: that one alone.
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  EXPECT_EQ(headless.host.messages.size(), 1u);
  kyptest::WriteFile(dir / "new/aux.c", "x");
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  ASSERT_EQ(headless.host.messages.size(), 2u);
  EXPECT_EQ(headless.host.messages[1].text, NameFindingsMessage({{P::kReservedName, "aux.c", "", n}}));
  EXPECT_EQ(settings.nameFindings.size(), findings.size() + 1);
}

// A name Windows cannot hold that only an old version has cannot be on a Windows machine: a note
// that stops nothing. One the new version has too stops the build as the new one's does; one code
// page 936 cannot hold stops it wherever it is (the patch could not name it), whatever else is
// wrong with it.
TEST_F(CompareTest, NamesOnlyAnOldVersionHoldsAreNotes) {
  for (const char* f : {"old1/gone?.txt", "old1/nul.c", "old2/trail./x.txt", "old2/CON.txt", "new/con.TXT",
                        "old2/\xF0\x9F\x98\x80.txt", "old1/bad\xFF?"})
    kyptest::WriteFile(dir / f, f);
  kyptest::HeadlessScope headless;
  ASSERT_TRUE(CompareVersions(settings, dir / "new"));
  using P = NameProblem;
  const std::string n = dir / "new/", o1 = dir / "old1/", o2 = dir / "old2/";
  const std::vector<NameFinding> findings = {{P::kReservedName, "con.TXT", "", n},
                                             {P::kForbiddenCharacter, "bad\xFF?", "", o1},
                                             {P::kForbiddenCharacter, "gone?.txt", "", o1, true},
                                             {P::kReservedName, "nul.c", "", o1, true},
                                             {P::kReservedName, "CON.txt", "", o2},
                                             {P::kTrailingDotOrSpace, "trail.", "", o2, true},
                                             {P::kOutsideCp936, "\xF0\x9F\x98\x80.txt", "", o2}};
  EXPECT_EQ(settings.nameFindings, findings);
  EXPECT_EQ(FindingsStoppingBuild(settings.nameFindings),
            (std::vector<NameFinding>{findings[0], findings[1], findings[4], findings[6]}));
  ASSERT_EQ(headless.host.messages.size(), 1u);
  EXPECT_EQ(headless.host.messages[0].text, NameFindingsMessage(findings));
  EXPECT_TRUE(Entry("gone?.txt").removed);
}

// The zone checked on the file of the new version, then of each old version in order: one line
// each, the file as found on the disk whatever the case of the name.
TEST_F(CompareTest, ZoneCheckReportHasALinePerFolder) {
  kyptest::WriteFile(dir / "new/sub/serial.bin", std::string(40, 'n') + "SN=0000" + std::string(53, 'n'));   // 100
  kyptest::WriteFile(dir / "old1/sub/serial.bin", std::string(10, 'o') + "SN=1111" + std::string(43, 'o'));  // 60
  settings.newDir = dir / "new/";
  const std::string n = dir / "new/sub/serial.bin", o1 = dir / "old1/sub/serial.bin", o2 = dir / "old2/Sub/Serial.BIN";
  auto zone = [](uint32_t kind, const char* start, const char* size) {
    CExcludedZone z;
    z.startKind = kind;
    z.startText = start;
    z.sizeText = size;
    return z;
  };
  const struct {
    CExcludedZone zone;
    std::string report;
  } rows[] = {
      {zone(0, "50", "10"), n + ": 偏移 = 50\n" + o1 + ": 偏移 = 50\n" + o2 + ": 找不到文件。\n"},
      {zone(0, "55", "10"), n + ": 偏移 = 55\n" + o1 + ": 偏移区太大！\n" + o2 + ": 找不到文件。\n"},
      {zone(0, "0x46", "4"), n + ": 偏移 = 70\n" + o1 + ": 偏移量太高！\n" + o2 + ": 找不到文件。\n"},
      {zone(1, "'SN=',0x31", "7"), n + ": 无法找到字符串！\n" + o1 + ": 偏移 = 10\n" + o2 + ": 找不到文件。\n"},
      {zone(1, "\"SN=\"", "7"), n + ": 偏移 = 40\n" + o1 + ": 偏移 = 10\n" + o2 + ": 找不到文件。\n"},
  };
  for (const auto& row : rows) EXPECT_EQ(ZoneCheckReport(row.zone, settings, "Sub\\Serial.BIN"), row.report);
  // Without a new-version folder its line names the file only.
  settings.newDir.clear();
  settings.oldDirs = {dir / "old1"};
  EXPECT_EQ(ZoneCheckReport(zone(0, "1", "1"), settings, "sub\\serial.bin"),
            "sub\\serial.bin: 找不到文件。\n" + o1 + ": 偏移 = 1\n");
}

// Names resolve against what is on disk without regard to case, the first spelling in name order
// winning, whether one name is resolved alone or many share one listing of each folder.
TEST(NoCaseResolver, ResolvesLikeOneByOne) {
  kyptest::ScratchDir dir;
  for (const char* f : {"Sub/a.TXT", "Sub/A.txt", "sub2/b.bin", "Sub/Inner/c.dat", "exact.dat"})
    kyptest::WriteFile(dir / f, f);
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"sub\\a.txt", "Sub/A.txt"},  // "A.txt" comes before "a.TXT" in name order
      {"SUB\\INNER\\C.DAT", "Sub/Inner/c.dat"},
      {"Sub2\\B.BIN", "sub2/b.bin"},
      {"exact.dat", "exact.dat"},
      {"sub\\missing\\x.txt", "Sub/missing/x.txt"},  // what matches nothing is kept as given
      {"nowhere\\Y.txt", "nowhere/Y.txt"},
  };
  CNoCaseResolver resolver;
  for (const auto& c : cases) {
    const std::string expected = std::string(dir / "") + c.path;
    EXPECT_EQ(ResolveNoCase(dir / "", c.name), expected) << c.name;
    EXPECT_EQ(resolver.Resolve(dir / "", c.name), expected) << c.name;
  }
}

}  // namespace
}  // namespace kyp::fennick
