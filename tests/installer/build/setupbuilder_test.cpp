// The build engine: projects built in code, every installer read back by the independent reader.
#include "installer/build/setupbuilder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "buildtest.h"
#include "common/fileutil.h"
#include "installer/build/filedata.h"
#include "installer/build/spanning.h"
#include "installer/build/stubprep.h"
#include "platform/archive.h"
#include "platform/drives.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

namespace fs = std::filesystem;
using buildtest::RandomBytes;
using buildtest::TextBytes;

// Adds nothing to BuildTest; each test works through the base's project, host, rows and succeeded
// members and its AddVersion, Put, Scan, Build and ReadOk helpers.
class SetupBuild : public buildtest::BuildTest {};

// Builds the expected text of a summary row: the resource string for id with its first "%d"
// replaced by n in decimal, so a string "x %d y" with n = 4 gives "x 4 y". The string must hold
// "%d": otherwise find gives npos and replace throws std::out_of_range.
std::string Row(uint32_t id, uint64_t n) {
  std::string t = ResString(id);
  // Only the first "%d" is replaced; 2 is its length.
  t.replace(t.find("%d"), 2, std::to_string(n));
  return t;
}

// --- Progress ------------------------------------------------------------------------------------

TEST_F(SetupBuild, ProgressCallbackScalesIntoTheRangeAndPumpsOnlyOnChange) {
  // Each case gives the progress range, the current file's size and bytes done, and the bar
  // position and text expected. First case: 1000 + (3000 - 1000) * 100 / 400 = 1500, shown as
  // "15.00 %", which is the position over 100 with two decimals.
  struct Case {
    int low, high;
    uint64_t size, done;
    int position;
    const char* text;
  } cases[] = {
      {1000, 3000, 400, 100, 1500, "15.00 %"},  {1000, 3000, 400, 400, 3000, "30.00 %"},
      {0, 10000, 3, 1, 3333, "33.33 %"},        {0, 10000, 10000, 507, 507, "05.07 %"},
      {2500, 9000, 0, 77, 2500, "25.00 %"},      // an empty file stays at the range's start
      {9000, 10000, 10, 25, 10000, "100.00 %"},  // never past the end of the bar
  };
  // The other cases: 10000 * 1 / 3 truncates to 3333; 507 is shown zero-padded as "05.07 %"; a
  // size of 0 stays at the low end; done 25 past size 10 clamps to the high end, 10000.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << ".." << c.high << " " << c.done << "/" << c.size);
    // A fresh builder per case, so neither the range nor the last position of an earlier case
    // takes part in this one's "changed" test.
    CSetupBuilder builder;
    builder.SetProgressRange(c.low, c.high);
    builder.SetCurrentFileSize(c.size);
    // Snapshot of the pump count, so only the pumps of this case's calls are counted.
    const int pumps = host.pumps;
    // The static callback gets its builder through the context argument; the first call moves the
    // bar, so it must pump exactly once.
    CSetupBuilder::ProgressCallback(c.done, &builder);
    EXPECT_EQ(host.progress, c.position);
    EXPECT_EQ(host.progressText, c.text);
    EXPECT_EQ(host.pumps, pumps + 1);
    CSetupBuilder::ProgressCallback(c.done, &builder);  // the same position: nothing happens
    EXPECT_EQ(host.pumps, pumps + 1);
  }
}

// --- Whole builds -------------------------------------------------------------------------------

TEST_F(SetupBuild, EmptyProjectAsksAndNoLeavesNothing) {
  // An empty source folder: Scan is never run, so the version has no items and the build asks
  // whether to go on.
  AddVersion({"src"});
  fs::create_directories(Folder("src"));
  // Answered No: the build must stop without an output, a result row or temporary files.
  host.answers = {IDNO};
  Build();
  EXPECT_TRUE(AskedAbout(IDS_NOTHING_TO_INSTALL));
  EXPECT_FALSE(Exists(project.outputPath));
  EXPECT_FALSE(rows.Has(ResString(IDS_RESULT_ROW)));
  EXPECT_TRUE(TempFiles().empty());

  // The same build answered Yes writes an installer with no entries.
  host.answers = {IDYES};
  Build();
  EXPECT_TRUE(succeeded);
  EXPECT_TRUE(rows.Has(ResString(IDS_RESULT_ROW)));
  // Its 1152 row carries 0 and its 1155 row the size of the installer written.
  EXPECT_TRUE(rows.Has(Row(1152, 0)));
  EXPECT_TRUE(rows.Has(Row(1155, fs::file_size(project.outputPath))));
  auto r = ReadOk();
  EXPECT_EQ(r.Count(0), 0);
  // The reader's line for block 0x7F7F shows a data length of 0.
  EXPECT_TRUE(r.HasLine("block 0x7F7F data 0"));
}

// One 50000-byte text file, checked field by field in the reader's output and in the summary rows.
TEST_F(SetupBuild, OneFileIsStoredAndReported) {
  AddVersion({"src"});
  const std::string bytes = TextBytes(50000);
  Put("src", "readme.txt", bytes);
  Scan();
  Build();
  ASSERT_TRUE(succeeded);
  EXPECT_TRUE(host.messages.empty());
  auto r = ReadOk();
  ASSERT_EQ(r.Count(0), 1);
  // Find gives the entry's fields as strings keyed by the reader's field names.
  auto e = r.Find(0, "readme.txt");
  EXPECT_EQ(e["kind"], "0");
  // The only stored data begins at offset 0, and its ref 0/0 points at the entry itself.
  EXPECT_EQ(e["offset"], "0");
  EXPECT_EQ(e["size"], "50000");
  EXPECT_EQ(e["data"], "ok");
  EXPECT_EQ(e["ref"], "0/0");
  // SizesOf gives the file row's action, its uncompressed size and its stored size.
  const auto [action, uncompressed, stored] = rows.SizesOf("readme.txt");
  EXPECT_EQ(action, IDS_ACTION_ADD);
  EXPECT_EQ(uncompressed, 50000u);
  // The row's stored size is compared as text because the reader's fields are strings.
  EXPECT_EQ(std::to_string(stored), e["stored"]);
  EXPECT_TRUE(rows.Has(Row(1152, 1)));
  EXPECT_TRUE(rows.Has(Row(1153, 50000)));
  EXPECT_TRUE(rows.Has(Row(1154, stored)));
  EXPECT_TRUE(rows.Has(Row(1155, fs::file_size(project.outputPath))));
  // With no part files the installer size is the size of the output alone.
  EXPECT_EQ(installerSize, fs::file_size(project.outputPath));
  EXPECT_TRUE(TempFiles().empty());
  // Progress ends at the top of the range and never goes back.
  ASSERT_FALSE(host.progressHistory.empty());
  // Each progress value is at least the one before it.
  for (size_t i = 1; i < host.progressHistory.size(); ++i)
    EXPECT_GE(host.progressHistory[i], host.progressHistory[i - 1]);
  // 10000 is the top of the bar's scale, the same scale as the progress test above.
  EXPECT_LE(host.progressHistory.back(), 10000);
  // After the build the bar is hidden and every wait begun has been ended.
  EXPECT_FALSE(host.progressVisible);
  EXPECT_EQ(host.waitDepth, 0);
}

// Two versions: one file identical in both, one changed in 50 bytes, one only in the second.
TEST_F(SetupBuild, VersionsShareIdenticalFilesAndDeltaChangedOnes) {
  AddVersion({"v1"});
  AddVersion({"v2"});
  const std::string common = TextBytes(40000, "same in both ");
  const std::string lib1 = RandomBytes(30000, 1);
  // lib2 equals lib1 except 50 bytes at 1000, so it is a candidate for a delta against lib1.
  std::string lib2 = lib1;
  lib2.replace(1000, 50, std::string(50, 'x'));
  Put("v1", "common.txt", common);
  Put("v1", "lib.dll", lib1);
  Put("v2", "common.txt", common);
  Put("v2", "lib.dll", lib2);
  Put("v2", "new.txt", TextBytes(3000, "only in two "));
  Scan();
  Build();
  ASSERT_TRUE(succeeded);
  auto r = ReadOk();
  auto c1 = r.Find(0, "common.txt"), c2 = r.Find(1, "common.txt");
  auto l1 = r.Find(0, "lib.dll"), l2 = r.Find(1, "lib.dll");
  // The identical file in version 1 is a plain entry (kind 0) pointing at version 0's data: same
  // offset and stored size, no second copy.
  EXPECT_EQ(c2["kind"], "0");
  EXPECT_EQ(c2["offset"], c1["offset"]);
  EXPECT_EQ(c2["stored"], c1["stored"]);
  // A ref is "version/n" of the entry whose data is used, here version 0's common.txt.
  EXPECT_EQ(c2["ref"], "0/" + c1["n"]);
  // The changed file is a delta (kind 1) with data of its own that refers to version 0's lib.dll.
  EXPECT_EQ(l2["kind"], "1");
  EXPECT_NE(l2["offset"], l1["offset"]);
  EXPECT_EQ(l2["ref"], "0/" + l1["n"]);
  // 30000 random bytes barely compress, so under 2000 stored bytes shows that only the change and
  // the delta's own bytes were kept.
  EXPECT_LT(std::stoul(l2["stored"]), 2000u);
  EXPECT_EQ(r.Find(1, "new.txt")["data"], "ok");
  // The shared file's row counts its bytes once.
  EXPECT_EQ(std::get<1>(rows.SizesOf("common.txt")), 40000u);
  // Five entries over two versions give 4 here, one fewer, as the shared file is counted once.
  EXPECT_TRUE(rows.Has(Row(1152, 4)));
}

TEST_F(SetupBuild, VersionsSpellingANameInAnotherCaseReadTheirOwnFiles) {
  // Each version's source path is joined from its own item's name, whatever the first spelling in
  // the list of source files: a later version's file is found, stored and read back from its folder.
  AddVersion({"a"});
  AddVersion({"b"});
  // The same two files in each version, spelled in other cases; app2 shares seed 3 with version
  // a's DLL and differs in 40 bytes at 500.
  Put("a", "Lib/App.DLL", RandomBytes(20000, 3));
  Put("a", "README.txt", TextBytes(3000, "first readme "));
  std::string app2 = RandomBytes(20000, 3);
  app2.replace(500, 40, std::string(40, 'z'));
  Put("b", "lib/app.dll", app2);
  Put("b", "readme.TXT", TextBytes(3000, "second readme "));
  Scan();
  // One worker and four workers both must find each version's own file.
  for (const unsigned workers : {1u, 4u}) {
    SCOPED_TRACE(workers);
    ScopedBuildWorkers use(workers);
    Build();
    // On failure the first message is printed to show why.
    ASSERT_TRUE(succeeded) << (host.messages.empty() ? "" : host.messages[0].text);
    auto r = ReadOk();
    // The reader names each entry with backslashes and its own version's spelling.
    EXPECT_EQ(r.Find(1, "lib\\app.dll")["data"], "ok");
    EXPECT_EQ(r.Find(1, "readme.TXT")["data"], "ok");
    EXPECT_EQ(r.Find(0, "Lib\\App.DLL")["data"], "ok");
  }
}

// Twin files share their data or are stored apart, depending on compression and part size.
TEST_F(SetupBuild, IdenticalFilesShareExceptInFastOrSpanningBuilds) {
  // partSize counts KB, as in the part test below; shared tells whether the twins must share.
  struct Case {
    uint32_t compression;
    uint32_t partSize;
    bool shared;
  } cases[] = {{0, 0, true}, {1, 0, true}, {2, 0, false}, {0, 100000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "compression " << c.compression << " part " << c.partSize);
    // Each case starts again from one fresh version.
    project.versions.clear();
    AddVersion({"src"});
    Put("src", "a.txt", TextBytes(20000, "twin "));
    // Twenty thousand identical bytes in two folders.
    Put("src", "sub\\b.txt", TextBytes(20000, "twin "));
    Scan();
    project.compression = c.compression;
    project.partSize = c.partSize;
    Build();
    ASSERT_TRUE(succeeded);
    auto r = ReadOk();
    // Shared data shows as equal offsets.
    EXPECT_EQ(r.Find(0, "a.txt")["offset"] == r.Find(0, "sub\\b.txt")["offset"], c.shared);
  }
}

// Files of equal size share only when their bytes match, not on size or checksum alone.
TEST_F(SetupBuild, EqualSizedFilesAreStoredApartUnlessTheirBytesMatch) {
  AddVersion({"src"});
  // Many distinct files of one size, and copies of some of them under other names.
  const int kFiles = 300;
  // 300 random 512-byte files: size alone cannot tell them apart.
  for (int k = 0; k < kFiles; ++k) Put("src", "f" + std::to_string(k) + ".bin", RandomBytes(512, 1000 + k));
  // The three copies reuse seeds 1000, 1150 and 1299, so their bytes match f0, f150 and f299.
  for (int k : {0, 150, 299}) Put("src", "zcopy\\c" + std::to_string(k) + ".bin", RandomBytes(512, 1000 + k));
  // Same size and same rotate-and-add checksum (2 * 1 + 0 == 2 * 0 + 2), different bytes.
  Put("src", "x1.dat", std::string("\x01\x00", 2));
  // x1.dat and x2.dat are 2 bytes each with equal checksums but other bytes.
  Put("src", "x2.dat", std::string("\x00\x02", 2));
  Scan();
  Build();
  ASSERT_TRUE(succeeded);
  auto r = ReadOk();  // every entry rebuilt and compared with its source
  // 300 distinct offsets: no two different files were merged.
  std::set<std::string> offsets;
  for (int k = 0; k < kFiles; ++k) offsets.insert(r.Find(0, "f" + std::to_string(k) + ".bin")["offset"]);
  EXPECT_EQ(offsets.size(), static_cast<size_t>(kFiles));
  for (int k : {0, 150, 299}) {
    auto copy = r.Find(0, "zcopy\\c" + std::to_string(k) + ".bin"),
         original = r.Find(0, "f" + std::to_string(k) + ".bin");
    // Each copy shares its original's data and refers to it.
    EXPECT_EQ(copy["offset"], original["offset"]) << k;
    EXPECT_EQ(copy["ref"], "0/" + original["n"]) << k;
  }
  auto x1 = r.Find(0, "x1.dat"), x2 = r.Find(0, "x2.dat");
  // Equal checksums, yet separate data, and x2's data still reads back: a match needs equal bytes.
  EXPECT_EQ(x1["checksum"], x2["checksum"]);
  EXPECT_NE(x1["offset"], x2["offset"]);
  EXPECT_EQ(x2["data"], "ok");
}

// At maximum compression a near copy becomes a delta, and the whole copy compressed for the trial
// is not left in the data.
TEST_F(SetupBuild, SimilarFilesBecomeDeltasAndTheReplacedDataIsCut) {
  AddVersion({"src"});
  project.compression = 1;  // maximum
  const std::string base = RandomBytes(60000, 7);
  std::string similar = base;
  similar.replace(30000, 100, std::string(100, 'z'));
  Put("src", "a.cox", base);
  Put("src", "b.mox", similar);  // .cox and .mox count as one type
  Put("src", "c.jpg", base);     // never delta-encoded... but identical: shared
  std::string photo = base;
  // photo differs from base in one byte, but as a .jpg it is stored whole, per the comment above.
  photo[5] = 'q';
  Put("src", "d.jpg", photo);
  Scan();
  Build();
  ASSERT_TRUE(succeeded);
  auto r = ReadOk();
  auto a = r.Find(0, "a.cox"), b = r.Find(0, "b.mox"), d = r.Find(0, "d.jpg");
  EXPECT_EQ(b["kind"], "1");
  EXPECT_EQ(b["ref"], "0/" + a["n"]);
  EXPECT_EQ(d["kind"], "0");
  // Over 50000 stored of 60000 random bytes: stored whole, not as a delta.
  EXPECT_GT(std::stoul(d["stored"]), 50000u);
  // The data holds exactly the stored items: no compressed copy left behind by the trial.
  const uint64_t stored = std::stoul(a["stored"]) + std::stoul(b["stored"]) + std::stoul(d["stored"]);
  EXPECT_TRUE(r.HasLine("data items 3 bytes " + std::to_string(stored))) << r.output;
  // The delta's row and the totals count its source once, and the stored bytes of the delta only.
  EXPECT_EQ(rows.SizesOf("b.mox"), std::make_tuple(IDS_ACTION_ADD, uint64_t{60000}, uint64_t{std::stoul(b["stored"])}));
  // c.jpg uses a.cox's data, so its row stores 0 bytes.
  EXPECT_EQ(std::get<2>(rows.SizesOf("c.jpg")), 0u);
  EXPECT_TRUE(rows.Has(Row(1152, 3)));
  // Three entries of 60000 bytes each give 180000; c.jpg, sharing a.cox's data, adds none.
  EXPECT_TRUE(rows.Has(Row(1153, 180000)));
  EXPECT_TRUE(rows.Has(Row(1154, stored)));
}

// The delta trial runs on the last file, where a trial copy left over would lie at the end of the
// data.
TEST_F(SetupBuild, DeltaTrialAsLastFileLeavesNoTail) {
  AddVersion({"src"});
  project.compression = 1;
  const std::string base = RandomBytes(80000, 11);
  std::string similar = base;
  // One bit flipped at byte 100: a near copy.
  similar[100] ^= 1;
  Put("src", "x1.bin", base);
  Put("src", "x2.bin", similar);
  Scan();
  Build();
  ASSERT_TRUE(succeeded);
  auto r = ReadOk();  // the reader refuses data bytes that belong to no entry
  auto x2 = r.Find(0, "x2.bin");
  EXPECT_EQ(x2["kind"], "1");
  // The data is exactly the two stored items, with nothing after the delta.
  const uint64_t dataSize = std::stoul(r.Find(0, "x1.bin")["stored"]) + std::stoul(x2["stored"]);
  EXPECT_TRUE(r.HasLine("block 0x7F7F data " + std::to_string(dataSize))) << r.output;
}

// The trial looks for references among resembling files only: a file like one stored a hundred
// files earlier still becomes a delta; unrelated files of the same type and size stay whole.
TEST_F(SetupBuild, DeltaTrialsFindTheResemblingFile) {
  // One 20000-byte file, a hundred unrelated ones, and a near copy of the first.
  AddVersion({"src"});
  project.compression = 1;
  const std::string base = RandomBytes(20000, 31);
  std::string similar = base;
  similar.replace(7000, 50, std::string(50, 'q'));
  Put("src", "a.dat", base);
  // Random files named m100 to m199, so in name order they lie between a.dat and z.dat.
  for (int k = 0; k < 100; ++k) Put("src", "m" + std::to_string(100 + k) + ".dat", RandomBytes(20000, 500 + k));
  Put("src", "z.dat", similar);
  Scan();
  Build();
  ASSERT_TRUE(succeeded);
  auto r = ReadOk();
  auto z = r.Find(0, "z.dat");
  EXPECT_EQ(z["kind"], "1");
  EXPECT_EQ(z["ref"], "0/" + r.Find(0, "a.dat")["n"]);
  // Under 1000 stored bytes for 50 changed bytes of 20000.
  EXPECT_LT(std::stoul(z["stored"]), 1000u);
  // Each unrelated file stays a plain entry.
  for (int k = 0; k < 100; ++k) EXPECT_EQ(r.Find(0, "m" + std::to_string(100 + k) + ".dat")["kind"], "0") << k;
}

// 120 text files in three depths of folders and one empty file.
TEST_F(SetupBuild, ManySmallFilesInNestedFolders) {
  AddVersion({"tree"});
  for (int i = 0; i < 120; ++i) {
    // i % 3 picks the folder: for i = 119, 119 % 3 = 2 gives docs\deep\er\.
    const std::string sub = i % 3 == 0 ? "" : (i % 3 == 1 ? "docs\\" : "docs\\deep\\er\\");
    // Sizes run from 100 to 100 + 119 * 13 = 1647 bytes, each file with its own prefix.
    Put("tree", sub + "f" + std::to_string(i) + ".txt", TextBytes(100 + i * 13, "n" + std::to_string(i) + " "));
  }
  // An empty file is still listed, with size 0.
  Put("tree", "empty.txt", "");
  Scan();
  Build();
  ASSERT_TRUE(succeeded);
  auto r = ReadOk();
  // 120 text files plus the empty one give 121.
  EXPECT_EQ(r.Count(0), 121);
  EXPECT_EQ(r.Find(0, "docs\\deep\\er\\f119.txt")["data"], "ok");
  EXPECT_EQ(r.Find(0, "empty.txt")["size"], "0");
  EXPECT_TRUE(rows.Has(Row(1152, 121)));
}

// The item's settings are carried into its entry, with "#title" replaced and the flags adjusted.
TEST_F(SetupBuild, EntriesCarryTheItemsSettings) {
  AddVersion({"src"});
  project.versions[0].productTitle = "Demo";
  Put("src", "app.txt", TextBytes(2000));
  Put("src", "skip.txt", "skipped");
  Put("src", "menu.txt", "has an icon");
  Put("src", "folder.txt", "folder only");
  Put("src", "newer.txt", "no version resource");
  Put("src", "custom.txt", "custom destination");
  // The stub executable is copied in as an item that has a version resource.
  fs::copy_file(std::string(KYP_BINARY_DIR) + "/stubs/setup_stub.exe", Folder("src") + "stub.exe");
  Scan();
  auto& app = Item(0, "app.txt");
  // "#title" and "#Title" become the version's productTitle "Demo", and the menu name gains
  // ".lnk".
  app.startMenuName = "#title";
  app.startMenuFolder = "#Title Folder";
  app.startMenuArgs = "/x";
  app.iconFile = "menu.txt";
  app.iconIndex = 3;
  // With no shortcut name the entry carries no shortcut arguments.
  app.shortcutName = "";
  app.shortcutArgs = "dropped";
  auto& skip = Item(0, "skip.txt");
  // Not installed and without shortcuts: no entry at all.
  skip.flags |= fileflag::kDoNotInstall;
  skip.startMenuName.clear();
  skip.shortcutName.clear();
  auto& menu = Item(0, "menu.txt");
  // Not installed but with a start menu name: the entry stays, with no data and offset 0.
  menu.flags |= fileflag::kDoNotInstall;
  menu.startMenuName = "Menu";
  // Folder only: no data, and the flag bits under mask 0x200000E are cleared.
  Item(0, "folder.txt").flags |= fileflag::kFolderOnly | fileflag::kSkipIfNewer;
  // newer.txt has no version resource: its bits under mask 6 are cleared and it has no
  // version_data, only times; stub.exe keeps them set.
  Item(0, "newer.txt").flags |= fileflag::kSkipIfNewer;
  Item(0, "stub.exe").flags |= fileflag::kSkipIfNewer;
  const std::string customPath = "#title\\data";
  // A custom destination starting with "#title" becomes "Demo\data".
  Item(0, "custom.txt").SetDestination(destkind::kOther, &customPath);
  Build();
  // The first message, if any, is printed on failure.
  ASSERT_TRUE(succeeded) << (host.messages.empty() ? "" : host.messages[0].text);
  auto r = ReadOk();
  auto e = r.Find(0, "app.txt");
  EXPECT_EQ(e["menu_name"], "Demo.lnk");
  EXPECT_EQ(e["menu_folder"], "Demo Folder");
  EXPECT_EQ(e["menu_args"], "/x");
  EXPECT_EQ(e["icon"], "3");
  EXPECT_EQ(e["shortcut_args"], "");
  EXPECT_TRUE(r.Find(0, "skip.txt").empty());
  auto m = r.Find(0, "menu.txt");
  EXPECT_EQ(m["data"], "none");
  EXPECT_EQ(m["offset"], "0");
  EXPECT_EQ(r.Find(0, "folder.txt")["data"], "none");
  EXPECT_EQ(std::stoul(r.Find(0, "folder.txt")["flags"], nullptr, 16) & 0x200000E, 0u);
  auto n = r.Find(0, "newer.txt");
  EXPECT_EQ(std::stoul(n["flags"], nullptr, 16) & 6, 0u);
  EXPECT_EQ(n.count("version_data"), 0u);
  EXPECT_NE(n.count("times"), 0u);
  auto s = r.Find(0, "stub.exe");
  EXPECT_EQ(std::stoul(s["flags"], nullptr, 16) & 6, 6u);
  // FILEVERSION 1,0,0,0: most significant 0x00010000, least 0; translation 0x0409, 1200.
  EXPECT_EQ(s["version_data"].substr(0, 8), "00000100");
  EXPECT_EQ(s["version_data"].substr(32), "0904b004");
  EXPECT_EQ(r.Find(0, "custom.txt")["custom_dest"], "Demo\\data");
}

// Items marked for download become numbered package files in the download folder.
TEST_F(SetupBuild, DownloadPackagesReplaceOnlyTheOldPackages) {
  AddVersion({"src"});
  project.downloadUrl = "www.example.com/files";
  project.downloadFolder = dir / "web";
  // Earlier files: three with other names beside 1.bin and 7.bin.
  for (const char* old : {"1.bin", "7.bin", "readme.bin", "12a.bin", ".bin"})
    kyptest::WriteFile(dir / ("web/" + std::string(old)), "old");
  fs::create_directories(dir / "web/9.bin");  // a folder is never a package
  Put("src", "big.dat", RandomBytes(20000, 3));
  // twin.dat has big.dat's bytes but no download flag, so its data is stored in the installer.
  Put("src", "twin.dat", RandomBytes(20000, 3));  // the same bytes, stored in the installer
  Put("src", "more.dat", TextBytes(9000));
  Put("src", "local.txt", TextBytes(9000));
  Scan();
  Item(0, "big.dat").flags |= fileflag::kDownload;
  Item(0, "more.dat").flags |= fileflag::kDownload;
  Build();
  ASSERT_TRUE(succeeded);
  auto r = ReadOk({"--packages", dir / "web"});
  auto big = r.Find(0, "big.dat"), twin = r.Find(0, "twin.dat"), more = r.Find(0, "more.dat");
  EXPECT_NE(std::stoul(big["flags"], nullptr, 16) & fileflag::kDownload, 0u);
  EXPECT_EQ(std::stoul(twin["flags"], nullptr, 16) & fileflag::kDownload, 0u);
  EXPECT_EQ(twin["data"], "ok");
  // The two packages are numbered 1 and 2, their numbers standing in the offset field.
  std::set<std::string> numbers{big["offset"], more["offset"]};
  EXPECT_EQ(numbers, (std::set<std::string>{"1", "2"}));
  // 7.bin is a numbered earlier package, so it is removed.
  EXPECT_FALSE(Exists(dir / "web/7.bin"));
  // A package's row shows the bytes of its package file.
  EXPECT_EQ(std::to_string(std::get<2>(rows.SizesOf("big.dat"))), big["stored"]);
  // The package file's size equals the entry's stored size.
  EXPECT_EQ(fs::file_size(dir / ("web/" + big["offset"] + ".bin")), std::stoul(big["stored"]));
  // All four source files give 4 on this row.
  EXPECT_TRUE(rows.Has(Row(1152, 4)));
  // Names other than a number, and the folder 9.bin, stay.
  for (const char* kept : {"readme.bin", "12a.bin", ".bin", "9.bin"})
    EXPECT_TRUE(Exists(dir / ("web/" + std::string(kept)))) << kept;
}

// A refused build, and a build answered No, leave the earlier package in place.
TEST_F(SetupBuild, RefusedOrCancelledBuildKeepsThePreviousPackages) {
  // One version with two source folders.
  AddVersion({"a", "b"});
  project.downloadUrl = "http://example.com/";
  project.downloadFolder = dir / "web";
  kyptest::WriteFile(dir / "web/1.bin", "previous build");
  Put("a", "same.txt", "x");
  Put("b", "same.txt", "y");  // the same name in two folders: refused
  Scan();
  Build();
  // The build is refused before anything is written, so 1.bin stays.
  EXPECT_TRUE(AskedAbout(IDS_CANNOT_BUILD));
  EXPECT_TRUE(Exists(dir / "web/1.bin"));

  // Warnings answered No: two different shortcut folders.
  project.versions.clear();
  // One folder now, with different shortcut folders on two items to raise a warning.
  AddVersion({"a"});
  Put("a", "other.txt", "z");
  Scan();
  Item(0, "same.txt").startMenuName = "A";
  Item(0, "same.txt").startMenuFolder = "One";
  Item(0, "other.txt").startMenuName = "B";
  Item(0, "other.txt").startMenuFolder = "Two";
  // The warning is answered No.
  host.answers = {IDNO};
  Build();
  EXPECT_TRUE(AskedAbout(IDS_GO_ON_WITH_WARNINGS));
  EXPECT_TRUE(Exists(dir / "web/1.bin"));
  EXPECT_FALSE(Exists(project.outputPath));
}

// A build that does not complete leaves the earlier installer, its part files and download
// packages as they were, byte for byte, and nothing of its own beside them.
TEST_F(SetupBuild, EarlierFilesSurviveABuildThatDoesNotComplete) {
  // Each case has a label and a step run on the builder before Build.
  struct Case {
    const char* what;
    std::function<void(CSetupBuilder&)> arrange;
  } cases[] = {
      {"a source file gone", [this](CSetupBuilder&) { fs::remove(Folder("src") + "b.bin"); }},
      {"Esc answered Yes",
       [this](CSetupBuilder&) {
         // Esc is pressed three pumps from now and the stop question answered Yes.
         host.escapeAtPump = host.pumps + 3;
         host.answers = {IDYES};
       }},
      {"the Build page's cancel answered Yes",
       [this](CSetupBuilder& builder) {
         // Cancel is asked for before the build starts.
         builder.RequestCancel();
         host.answers = {IDYES};
       }},
      {"the window closed", [this](CSetupBuilder&) { host.quitAtPump = host.pumps + 2; }},
      // Asked at the very end, when every new file is complete.
      {"nothing to install answered No",
       [this](CSetupBuilder&) {
         // Every item is kept from installing, so the nothing-to-install question comes last and
         // is answered No.
         for (CFileItem& item : project.versions[0].fileGroups[0].items) item.flags |= fileflag::kDoNotInstall;
         host.answers = {IDNO};
       }},
  };
  // The earlier files, which must be found byte for byte after each build.
  const std::map<std::string, std::string> earlier = {
      {"out/setup.exe", "earlier installer"}, {"out/setup.D01", "earlier part 1"}, {"out/setup.D02", "earlier part 2"},
      {"web/1.bin", "earlier package 1"},     {"web/2.bin", "earlier package 2"},
  };
  // Reads every file in out and web into a map, so any file added, removed or changed makes it
  // differ.
  auto folderContent = [this] {
    std::map<std::string, std::string> content;
    for (const char* folder : {"out", "web"})
      for (const auto& e : fs::directory_iterator(dir / folder))
        content[std::string(folder) + "/" + e.path().filename().string()] = kyptest::ReadFile(e.path());
    return content;
  };
  for (const bool parts : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (parts ? ", part files" : ", download packages"));
      project.versions.clear();
      // 40 KB parts split 120000 bytes of data into parts; with 0 there are no parts and a.bin
      // becomes a package.
      project.partSize = parts ? 40 : 0;
      project.downloadUrl = parts ? "" : "http://example.com/";
      project.downloadFolder = dir / "web";
      AddVersion({"src"});
      Put("src", "a.bin", RandomBytes(60000, 41));
      Put("src", "b.bin", RandomBytes(60000, 42));
      Scan();
      if (!parts) Item(0, "a.bin").flags |= fileflag::kDownload;
      // The earlier files are written again before each case.
      for (const auto& [name, bytes] : earlier) kyptest::WriteFile(dir / name, bytes);
      // Rows and messages are reset so each case is checked on its own.
      rows = buildtest::Rows();
      host.messages.clear();
      // A builder of the test's own, so the case's step can reach it.
      CSetupBuilder builder;
      c.arrange(builder);
      builder.Build(project, &rows);
      // Reset to -1 so a later build is not ended by the quit.
      host.quitAtPump = -1;
      EXPECT_FALSE(builder.Succeeded());
      // Both folders hold exactly the earlier files.
      EXPECT_EQ(folderContent(), earlier);
      EXPECT_TRUE(TempFiles().empty());
    }
  }

  // A build that completes replaces them all.
  for (CFileItem& item : project.versions[0].fileGroups[0].items) item.flags &= ~fileflag::kDoNotInstall;
  // The last case left the project with download packages and no parts, so this build writes 1.bin
  // only.
  Build();
  ASSERT_TRUE(succeeded);
  ReadOk({"--packages", dir / "web"});
  // Only a.bin is a package, so 2.bin goes.
  EXPECT_FALSE(Exists(dir / "web/2.bin"));
  EXPECT_FALSE(Exists(dir / "out/setup.D01"));  // no parts this time: the earlier ones go
  // 1.bin now holds the new package.
  EXPECT_NE(kyptest::ReadFile(dir / "web/1.bin"), earlier.at("web/1.bin"));
}

// A kept-external file stores nothing, and a file of the same bytes does not share with it.
TEST_F(SetupBuild, KeepExternalFilesStoreNothingAndShareWithNoOther) {
  AddVersion({"src"});
  Put("src", "a_external.dat", TextBytes(5000, "outside "));
  // Same bytes as the external file, stored normally.
  Put("src", "b_inside.dat", TextBytes(5000, "outside "));
  Scan();
  Item(0, "a_external.dat").flags |= fileflag::kKeepExternal;
  Build();
  ASSERT_TRUE(succeeded);
  auto r = ReadOk();
  auto ext = r.Find(0, "a_external.dat"), in = r.Find(0, "b_inside.dat");
  // External: offset -1, 0 stored bytes, data reported as external.
  EXPECT_EQ(ext["offset"], "-1");
  EXPECT_EQ(ext["stored"], "0");
  EXPECT_EQ(ext["data"], "external");
  EXPECT_NE(std::stoul(ext["flags"], nullptr, 16) & fileflag::kKeepExternal, 0u);
  EXPECT_EQ(in["data"], "ok");
  EXPECT_NE(in["offset"], "-1");
  EXPECT_TRUE(rows.Has(Row(1152, 2)));
}

// A part size splits the data into numbered part files beside the output.
TEST_F(SetupBuild, PartSizeSplitsTheDataIntoNumberedParts) {
  AddVersion({"src"});
  fs::create_directories(dir / "out.d");
  project.outputPath = dir / "out.d/setup";  // no extension in the file name; a dot in the folder
  project.partSize = 40;                     // KB
  Put("src", "a.bin", RandomBytes(70000, 5));
  Put("src", "b.bin", RandomBytes(50000, 6));
  Scan();
  Build();
  ASSERT_TRUE(succeeded);
  // 120000 random bytes in parts of 40960 bytes need at least 3 parts.
  EXPECT_GE(parts, 3);
  for (int p = 1; p <= parts; ++p) {
    // PartFileName appends ".D" and two digits to the output path, here with no extension and a
    // dot in the folder.
    const std::string name = PartFileName(project.outputPath, p);
    EXPECT_EQ(name, dir / "out.d/setup" + Format(".D%02d", p));
    ASSERT_TRUE(Exists(name));
    if (p < parts) {
      // Every part but the last is exactly 40 * 1024 bytes.
      EXPECT_EQ(fs::file_size(name), 40u * 1024);
    }
  }
  // No part beyond the last.
  EXPECT_FALSE(Exists(PartFileName(project.outputPath, parts + 1)));
  uint64_t total = fs::file_size(project.outputPath);
  for (int p = 1; p <= parts; ++p) total += fs::file_size(PartFileName(project.outputPath, p));
  // installerSize counts the main file and every part.
  EXPECT_EQ(installerSize, total);
  EXPECT_TRUE(rows.Has(Row(1155, total)));
  auto r = ReadOk();
  EXPECT_TRUE(r.HasLine("parts " + std::to_string(parts)));
}

// A removable drive of a set size: every part file written so far counts against it; a new disk
// is empty.
class SmallRemovableDisk : public IDriveInfo {
 public:
  explicit SmallRemovableDisk(uint64_t size) : size_(size) {}
  DriveKind Kind(const std::string&) override { return DriveKind::Removable; }
  // Free space is the size less the bytes of the file at path, floored at 0: size 200000 with a
  // 150000-byte file there gives 50000, no file gives 200000. It never reports a failure.
  bool FreeSpace(const std::string& path, uint64_t& bytes) override {
    std::error_code ec;
    // The error_code overloads do not throw; on error file_size gives uintmax_t(-1), which the
    // floor below turns into 0 free.
    const auto used = fs::exists(path, ec) ? fs::file_size(path, ec) : 0;
    bytes = size_ > used ? size_ - used : 0;
    return true;
  }

 private:
  // The disk's whole capacity in bytes.
  uint64_t size_;
};

// Output on a small removable drive is written disk by disk, and download packages are dropped.
TEST_F(SetupBuild, RemovableOutputSpansDiskByDisk) {
  AddVersion({"src"});
  project.downloadUrl = "http://example.com/";
  project.downloadFolder = dir / "web";
  Put("src", "a.bin", RandomBytes(150000, 8));
  Put("src", "b.bin", RandomBytes(150000, 9));
  Scan();
  Item(0, "b.bin").flags |= fileflag::kDownload;  // no packages when spanning
  // 300000 random bytes do not fit on a 200000-byte disk.
  SmallRemovableDisk disk(200000);
  ScopedDrives useDisk(&disk);
  host.answers = {IDYES, IDOK, IDOK, IDOK, IDOK};  // 1185 after 1310, then the disk prompts
  Build();
  ASSERT_TRUE(succeeded) << (host.messages.empty() ? "" : host.messages.back().text);
  // A summary row tells that downloads were dropped for spanning.
  EXPECT_TRUE(rows.Has(ResString(IDS_DOWNLOAD_WHEN_SPANNING)));
  EXPECT_GE(parts, 1);
  EXPECT_TRUE(AskedAbout(IDS_GO_ON_WITH_WARNINGS));
  // The second message asks for disk 2.
  EXPECT_EQ(host.messages[1].text, Format(ResString(IDS_INSERT_DISK).c_str(), 2));
  EXPECT_FALSE(Exists(dir / "web/1.bin"));
  // The main file fits on the first disk.
  EXPECT_LE(fs::file_size(project.outputPath), 200000u);
  auto r = ReadOk();
  // b.bin is stored in the installer, its download flag cleared.
  EXPECT_EQ(std::stoul(r.Find(0, "b.bin")["flags"], nullptr, 16) & fileflag::kDownload, 0u);
}

// Cancel at the first disk prompt stops the build with no further message.
TEST_F(SetupBuild, RefusedDiskPromptStopsSilentlyAndKeepsNoOutput) {
  AddVersion({"src"});
  // 300000 bytes on a 100000-byte disk need another disk.
  Put("src", "a.bin", RandomBytes(300000, 10));
  Scan();
  SmallRemovableDisk disk(100000);
  ScopedDrives useDisk(&disk);
  host.answers = {IDCANCEL};
  Build();
  EXPECT_FALSE(succeeded);
  // Only the prompt itself is shown; no error follows.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_FALSE(Exists(project.outputPath));
  EXPECT_FALSE(rows.Has(ResString(IDS_RESULT_ROW)));
  EXPECT_TRUE(TempFiles().empty());
}

// Esc asks whether to stop: Yes keeps the earlier installer, No finishes the build.
TEST_F(SetupBuild, EscapeAsksAndYesStopsNoGoesOn) {
  AddVersion({"src"});
  for (int i = 0; i < 5; ++i) Put("src", "f" + std::to_string(i) + ".bin", RandomBytes(200000, 20 + i));
  Scan();
  kyptest::WriteFile(project.outputPath, "previous installer");

  // Esc at the third pump, answered Yes.
  host.escapeAtPump = 3;
  host.answers = {IDYES};
  Build();
  EXPECT_FALSE(succeeded);
  EXPECT_TRUE(AskedAbout(IDS_ASK_STOP));
  EXPECT_EQ(kyptest::ReadFile(project.outputPath), "previous installer");
  EXPECT_FALSE(rows.Has(ResString(IDS_RESULT_ROW)));
  EXPECT_TRUE(TempFiles().empty());

  // The pump count goes on across builds, so Esc is placed three pumps from now.
  host.escapeAtPump = host.pumps + 3;
  host.answers = {IDNO};
  Build();
  EXPECT_TRUE(succeeded);
  EXPECT_TRUE(AskedAbout(IDS_ASK_STOP));
  EXPECT_TRUE(rows.Has(ResString(IDS_RESULT_ROW)));
  ReadOk();
}

// A cancel request made before the build, and a quit, both stop it.
TEST_F(SetupBuild, CancelRequestAndQuitStopTheBuild) {
  AddVersion({"src"});
  Put("src", "a.bin", RandomBytes(100000, 30));
  Scan();
  {
    CSetupBuilder builder;
    // The request is asked about and answered Yes.
    builder.RequestCancel();
    host.answers = {IDYES};
    builder.Build(project, &rows);
    EXPECT_FALSE(builder.Succeeded());
    // The request is cleared after it was asked about.
    EXPECT_FALSE(builder.cancelRequested());
    EXPECT_TRUE(AskedAbout(IDS_ASK_STOP));
  }
  // A quit two pumps from now stops the build with quit code 1 and no message.
  host.quitAtPump = host.pumps + 2;
  host.messages.clear();
  Build();
  EXPECT_FALSE(succeeded);
  EXPECT_TRUE(host.quitPosted);
  EXPECT_EQ(host.quitCode, 1);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(Exists(project.outputPath));
  // Reset so later builds are not ended.
  host.quitAtPump = -1;
}

// A source file removed after the scan fails the build with one error naming it.
TEST_F(SetupBuild, MissingSourceFileFailsWithItsMessage) {
  AddVersion({"src"});
  Put("src", "here.txt", "here");
  Put("src", "gone.txt", "gone");
  Scan();
  // Removed after Scan, so its item stays while its read fails.
  fs::remove(Folder("src") + "gone.txt");
  Build();
  EXPECT_FALSE(succeeded);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("gone.txt"), std::string::npos) << host.messages[0].text;
  // The message carries the error icon.
  EXPECT_EQ(host.messages[0].flags & mb::ICON_MASK, mb::ICONERROR);
  EXPECT_FALSE(Exists(project.outputPath));
  EXPECT_FALSE(rows.Has(ResString(IDS_RESULT_ROW)));
  EXPECT_TRUE(TempFiles().empty());
}

// An output that cannot be opened is reported once, and nothing in its way is removed.
TEST_F(SetupBuild, OutputThatCannotBeCreatedIsReportedAndNothingIsDeleted) {
  AddVersion({"src"});
  Put("src", "a.txt", "a");
  Scan();
  // A folder in the way of the output: the output cannot be opened, whoever runs the test.
  fs::create_directories(project.outputPath + "/keep");
  // A file inside the folder in the way must still be there afterwards.
  kyptest::WriteFile(project.outputPath + "/keep/file", "mine");
  Build();
  EXPECT_FALSE(succeeded);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_TRUE(Exists(project.outputPath + "/keep/file"));
  EXPECT_TRUE(TempFiles().empty());

  // A read-only folder (meaningful when the tests do not run as root).
  fs::remove_all(project.outputPath);
  // Root ignores permission bits, so the read-only folder is tried only as another user.
  if (::geteuid() != 0) {
    // Read and search only: no new file can be made in out.
    fs::permissions(dir / "out", fs::perms::owner_read | fs::perms::owner_exec);
    Build();
    // Permissions are put back before the checks so the folder can be cleaned up whatever they
    // find.
    fs::permissions(dir / "out", fs::perms::owner_all);
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(host.messages.size(), 1u);
  }
}

// A failure of the output is told as what the user chose: the installer, or its folder when that
// is missing; never the hidden file the build writes first.
TEST_F(SetupBuild, OutputFailuresNameTheOutputOrItsMissingFolder) {
  // Output failures name what the user chose, and leave out empty.
  AddVersion({"src"});
  Put("src", "a.txt", TextBytes(4000));
  Scan();
  const std::string out = project.outputPath;
  const struct Case {
    std::string output;
    rlim_t sizeLimit;  // 0: none
    std::string message;
  } cases[] = {
      {dir / "gone/setup.exe", 0, "未找到 " + dir / "gone" + "。"},
      {out, 4096, out + " 已达到文件大小的上限，无法再写入。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    host.messages.clear();
    project.outputPath = c.output;
    {
      std::optional<kyptest::ScopedFileSizeLimit> limit;
      // The limit is held only within this block and lifted before the checks.
      if (c.sizeLimit) limit.emplace(c.sizeLimit);
      Build();
    }
    EXPECT_FALSE(succeeded);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find(c.message), std::string::npos) << host.messages[0].text;
    // No output, and out holds no file at all: nothing written first is left.
    EXPECT_FALSE(Exists(c.output));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 0);
    EXPECT_TRUE(TempFiles().empty());
  }
}

// With no temporary name possible, the build fails and keeps the earlier installer and package.
TEST_F(SetupBuild, TemporaryNameFailureIsReportedAndThePreviousInstallerStays) {
  AddVersion({"src"});
  Put("src", "a.txt", "a");
  Scan();
  project.downloadUrl = "http://example.com/";
  project.downloadFolder = dir / "web";
  kyptest::WriteFile(dir / "web/1.bin", "previous package");
  kyptest::WriteFile(project.outputPath, "previous installer");
  // The private temporary folder replaced by a file: no name can be made there.
  const std::string temp = TempFolder();
  // TempFolder ends with a separator; dropping it gives the folder's own path.
  const std::string folder = temp.substr(0, temp.size() - 1);
  fs::remove_all(folder);
  // A plain file in place of the folder.
  kyptest::WriteFile(folder, "in the way");
  Build();
  // The folder is put back with owner permissions for later builds.
  fs::remove(folder);
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_FALSE(succeeded);
  ASSERT_EQ(host.messages.size(), 1u);
  // The message carries this fixed English text.
  EXPECT_NE(host.messages[0].text.find("Cannot create temporary file!"), std::string::npos);
  EXPECT_EQ(kyptest::ReadFile(project.outputPath), "previous installer");
  EXPECT_EQ(kyptest::ReadFile(dir / "web/1.bin"), "previous package");
}

// Seventeen versions are refused with one message.
TEST_F(SetupBuild, MoreThanSixteenVersionsAreRefused) {
  for (int i = 0; i < 17; ++i) AddVersion({"src"});
  Put("src", "a.txt", "a");
  Scan();
  Build();
  EXPECT_FALSE(succeeded);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, ResString(IDS_TOO_MANY_VERSIONS));
  EXPECT_FALSE(Exists(project.outputPath));
  // Refused before any row was written.
  EXPECT_TRUE(rows.lines.empty());
}

// Sixteen versions build; each f.txt is 10 bytes longer than the last.
TEST_F(SetupBuild, SixteenVersionsBuild) {
  for (int i = 0; i < 16; ++i) {
    AddVersion({"v" + std::to_string(i)});
    Put("v" + std::to_string(i), "f.txt", TextBytes(3000 + 10 * i));
  }
  Scan();
  Build();
  ASSERT_TRUE(succeeded);
  auto r = ReadOk();
  EXPECT_EQ(r.Count(15), 1);
  // The last version's file is stored as a delta.
  EXPECT_EQ(r.Find(15, "f.txt")["kind"], "1");
}

// The uninstaller is entry 0 of each version's table.
TEST_F(SetupBuild, UninstallerHeadsEachVersionsTable) {
  CData& one = AddVersion({"v1"});
  one.uninstallFile = "Uninstal.exe";
  one.uninstallShortcut = "Remove";
  one.uninstallStartMenu = "Demo";
  CData& two = AddVersion({"v2"});
  two.uninstallFile = "Uninstal.exe";
  // The second version adds to an existing uninstaller.
  two.installOptions |= installopt::kAddToExistingUninstaller;
  Put("v1", "a.txt", TextBytes(3000));
  Put("v2", "a.txt", TextBytes(3000));
  Scan();
  Build();
  ASSERT_TRUE(succeeded);
  auto r = ReadOk();
  EXPECT_TRUE(r.HasLine("uninstaller program")) << r.output;
  auto u1 = r.Find(0, "Uninstal.exe"), u2 = r.Find(1, "Uninstal.exe");
  // Version 0's uninstaller is entry 0, kind 2, its menu name gaining ".lnk".
  EXPECT_EQ(u1["n"], "0");
  EXPECT_EQ(u1["kind"], "2");
  EXPECT_EQ(u1["menu_name"], "Remove.lnk");
  EXPECT_EQ(u2["n"], "0");
  // Version 1's uninstaller stores no bytes.
  EXPECT_EQ(u2["stored"], "0");
  // Version 1's a.txt refers to version 0's entry 1, the a.txt after the uninstaller.
  EXPECT_EQ(r.Find(1, "a.txt")["ref"], "0/1");
  EXPECT_TRUE(rows.Has(ResString(IDS_UNINSTALLER)));
  EXPECT_TRUE(rows.Has(Row(1152, 2)));  // the uninstaller and a.txt
}

// Failures after validation: each shows one error message naming what went wrong, sends no
// summary, and leaves neither an output nor temporary files behind.
TEST_F(SetupBuild, FailuresAreShownAndLeaveNoOutput) {
  // Each case has a label, a step run after the scan, and text the one message must contain.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string inMessage;
  } cases[] = {
      {"setup stub missing", [] { ResourceRegistry::Instance().Remove(Program::Kyp, rt::RcData, kSetupStubResource); },
       "500"},
      {"source removed after the scan", [this] { fs::remove(Folder("src") + "b.txt"); }, "b.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from one fresh version.
    project.versions.clear();
    AddVersion({"src"});
    Put("src", "a.txt", TextBytes(4000));
    Put("src", "b.txt", TextBytes(4000, "other "));
    Scan();
    c.arrange();
    Build();
    // The stubs are registered again after each build, so a removed stub does not carry into the
    // next case.
    RegisterKypStubs();
    EXPECT_FALSE(succeeded);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].text.find(c.inMessage), std::string::npos) << host.messages[0].text;
    EXPECT_EQ(host.messages[0].flags & mb::ICON_MASK, mb::ICONERROR);
    EXPECT_FALSE(rows.Has(ResString(IDS_RESULT_ROW)));
    EXPECT_FALSE(Exists(project.outputPath));
    EXPECT_TRUE(TempFiles().empty());
  }
}

// An earlier installer that cannot be written is refused, even where its folder would let a new
// file take its place.
TEST_F(SetupBuild, ReadOnlyOutputIsReportedAndThePreviousInstallerStays) {
  // An earlier installer that cannot be written is reported, and stays as it was.
  AddVersion({"src"});
  Put("src", "a.txt", TextBytes(4000));
  Scan();
  kyptest::WriteFile(project.outputPath, "previous installer");
  // Read-only for owner, group and others.
  fs::permissions(project.outputPath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string temp = TempFolder();
  // Build runs as an unprivileged user, given the out folder and the temp folder without its
  // separator, so the read-only bits apply even when the tests run as root.
  kyptest::AsUnprivilegedUser({dir / "out", temp.substr(0, temp.size() - 1)}, [&] { Build(); });
  EXPECT_FALSE(succeeded);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("setup.exe"), std::string::npos) << host.messages[0].text;
  EXPECT_FALSE(rows.Has(ResString(IDS_RESULT_ROW)));
  EXPECT_EQ(kyptest::ReadFile(project.outputPath), "previous installer");
  // out holds one file, the earlier installer: no new file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
  EXPECT_TRUE(TempFiles().empty());
}

// The example project as it is committed, built into a scratch folder and read back whole.
TEST_F(SetupBuild, ExampleProjectIsReadBackWhole) {
  // The example project is loaded from the source tree.
  const std::string sample = std::string(KYP_SOURCE_DIR) + "/examples/sample/sample.kpj";
  // Reset first, so nothing of the fixture's project mixes with what is loaded.
  project.Reset();
  {
    // The scope closes the archive and the file before the build.
    CFile f(sample, CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    project.Serialize(ar);
  }
  // Loading shows no message; the first is printed if there is one.
  ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
  ASSERT_EQ(project.versions.size(), 2u);
  // Built into the scratch folder, not beside the example.
  project.outputPath = dir / "out/sample-setup.exe";
  Build();
  ASSERT_TRUE(succeeded) << (host.messages.empty() ? "" : host.messages[0].text);
  auto r = ReadOk();  // --source for every folder of each version
  size_t items = 0;
  for (size_t v = 0; v < project.versions.size(); ++v) {
    int n = 0;
    for (const auto& g : project.versions[v].fileGroups) n += static_cast<int>(g.items.size());
    items += static_cast<size_t>(n);
    // Each version has at least as many entries as items in its groups; GE leaves room for entries
    // beyond them.
    EXPECT_GE(r.Count(static_cast<int>(v)), n) << v;
  }
  // Every entry with data was rebuilt and compared with its source file.
  int compared = 0;
  // Each entry with data read back is matched to a file in one of its version's source folders.
  for (const auto& e : r.entries) {
    if (e.at("data") != "ok") continue;
    std::string rel = e.at("name");
    // The reader's backslashes become slashes to join with a folder path.
    std::replace(rel.begin(), rel.end(), '\\', '/');
    bool found = false;
    // Found in any of the version's source folders.
    for (const auto& folder : project.versions[std::stoul(e.at("v"))].sourceFolders)
      found = found || Exists(folder + rel);
    EXPECT_TRUE(found) << e.at("name");
    ++compared;
  }
  // At least one entry was compared.
  EXPECT_GT(compared, 0);
  EXPECT_TRUE(rows.Has(ResString(IDS_RESULT_ROW)));
  EXPECT_TRUE(rows.Has(Row(1155, fs::file_size(project.outputPath))));
  EXPECT_GT(items, 0u);
}

}  // namespace
}  // namespace kyp
