// File entry records and the facts about source files that go into them; part names and the data
// section split.
#include "installer/build/filedata.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "buildtest.h"
#include "installer/build/filetable.h"
#include "installer/build/setupbuilder.h"
#include "installer/build/spanning.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace kyp {
namespace {

namespace fs = std::filesystem;

// Little-endian readers over the table bytes. U32 joins two U16 halves, low half first, so bytes
// 04 03 02 01 at p read as 0x01020304.
uint16_t U16(const std::vector<uint8_t>& b, size_t p) { return static_cast<uint16_t>(b[p] | (b[p + 1] << 8)); }
uint32_t U32(const std::vector<uint8_t>& b, size_t p) {
  return U16(b, p) | (static_cast<uint32_t>(U16(b, p + 2)) << 16);
}

// Two writes of one entry land back to back in one table and return indexes 0 and 1, so the table
// holds exactly twice the record size. A record is a 44-byte fixed part, then the 20 version-data
// bytes and 24 time bytes that the flags bring in, then ten zero-terminated strings with #title
// replaced by the product name.
TEST(FileEntry, RecordLayoutAndStringRules) {
  CFileTable table;
  FileEntry e;
  e.name = "sub\\说明.txt";
  e.startMenuFolder = "#title";
  e.startMenuName = "";  // no start-menu icon: folder, args, icon file and index dropped
  e.startMenuArgs = "dropped";
  e.iconFile = "dropped.ico";
  e.iconIndex = 4;
  e.shortcutName = "#Title Go";
  e.shortcutArgs = "-s";
  e.commandLine = "/run";
  e.destKind = destkind::kOther;
  e.customDest = "#title\\x";
  e.dataKind = datakind::kDelta;
  e.dataOffset = 0x01020304;
  e.storedSize = 77;
  e.sourceSize = 1000;
  e.checksum = 0xDEADBEEF;
  e.flags = 0x8 | 0x2;  // version data and times
  e.flags2 = 0x10;
  e.versionData.fill(0xAA);
  e.fileTimes.fill(0xBB);
  e.refVersion = 2;
  e.refEntry = 9;
  EXPECT_EQ(WriteFileEntry(table, e, "Demo"), 0u);
  EXPECT_EQ(WriteFileEntry(table, e, "Demo"), 1u);
  EXPECT_EQ(table.count(), 2u);
  const std::vector<uint8_t>& b = table.bytes();
  const std::string name = ToCp936(e.name);
  const std::vector<std::string> strings{name, "", "", "", "", "Demo Go.lnk", "-s", "", "/run", "Demo\\x"};
  // Here the strings take 13 bytes (the name, two per Chinese character), then 1+1+1+1, 12, 3, 1,
  // 5 and 7 bytes, so size = 88 + 45 = 133.
  size_t size = 44 + 20 + 24;
  for (const auto& s : strings) size += s.size() + 1;
  ASSERT_EQ(b.size(), 2 * size);
  EXPECT_EQ(U16(b, 0), size);
  EXPECT_EQ(U16(b, 2), 1);
  // Offset 4 holds the icon index. It is 0 here because the empty start-menu name drops it, and 2
  // in the plain record below.
  EXPECT_EQ(U16(b, 4), 0);
  EXPECT_EQ(U32(b, 6), 0x01020304u);
  EXPECT_EQ(U32(b, 10), 77u);
  EXPECT_EQ(U32(b, 14), 0u);
  EXPECT_EQ(U32(b, 18), 1000u);
  EXPECT_EQ(U32(b, 22), 0xDEADBEEFu);
  EXPECT_EQ(U32(b, 26), 0xAu);
  EXPECT_EQ(U32(b, 30), 0x10u);
  EXPECT_EQ(U32(b, 34), 0u);
  EXPECT_EQ(U16(b, 38), 2);
  EXPECT_EQ(U16(b, 40), 9);
  EXPECT_EQ(U16(b, 42), 8);
  EXPECT_EQ(b[44], 0xAA);
  EXPECT_EQ(b[64], 0xBB);
  std::string tail(b.begin() + 88, b.begin() + static_cast<long>(size));
  std::string expected;
  for (const auto& s : strings) expected += s + '\0';
  EXPECT_EQ(tail, expected);

  // Without the optional parts, and kind 0 writes no custom destination.
  CFileTable plain;
  FileEntry p;
  p.name = "a";
  p.customDest = "ignored";
  p.startMenuName = "Icon";
  p.startMenuFolder = "F";
  p.iconIndex = 2;
  WriteFileEntry(plain, p, "");
  EXPECT_EQ(plain.bytes().size(), 44u + 2 + 2 + 9 + 6);  // a, F, Icon.lnk, six empty
  EXPECT_EQ(U16(plain.bytes(), 4), 2);
}

// Neither failure appends anything. The emoji has no code page 936 form, and a 70000-byte name
// makes a record longer than the 16-bit size at offset 0 can state.
TEST(FileEntry, TextsOutsideCodePage936AndOverlongRecordsAreRefused) {
  CFileTable table;
  FileEntry e;
  e.name = "emoji-\xF0\x9F\x98\x80.txt";
  EXPECT_THROW(WriteFileEntry(table, e, ""), cCustomException);
  e.name = std::string(70000, 'a');
  EXPECT_THROW(WriteFileEntry(table, e, ""), cCustomException);
  EXPECT_EQ(table.count(), 0u);
}

// FilesDiffer gives 1 for one flipped bit deep in the file, for a length off by one and for a
// missing file, and 0 for equal contents.
TEST(FileFacts, FilesDifferAndTimes) {
  kyptest::ScratchDir dir;
  const std::string big = buildtest::RandomBytes(100000, 4);
  std::string other = big;
  other[70000] ^= 1;
  kyptest::WriteFile(dir / "a", big);
  kyptest::WriteFile(dir / "b", big);
  kyptest::WriteFile(dir / "c", other);
  kyptest::WriteFile(dir / "d", big.substr(1));
  EXPECT_EQ(FilesDiffer(dir / "a", dir / "b"), 0);
  EXPECT_EQ(FilesDiffer(dir / "a", dir / "c"), 1);
  EXPECT_EQ(FilesDiffer(dir / "a", dir / "d"), 1);
  EXPECT_EQ(FilesDiffer(dir / "a", dir / "missing"), 1);

  std::array<uint8_t, 24> times{};
  ASSERT_TRUE(GetFileTimes(dir / "a", times));
  uint64_t written = 0;
  // Bytes 16 to 23, the last of the three 8-byte times, are read as one little-endian count.
  for (int k = 7; k >= 0; --k) written = (written << 8) | times[16 + k];
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Now as Windows file-time ticks of 100 ns, where 11644473600 s is the gap to the Unix epoch.
  // The written time must fall between ten minutes before and two seconds after it.
  const uint64_t nowTicks =
      (std::chrono::duration_cast<std::chrono::seconds>(now).count() + 11644473600ULL) * 10000000ULL;
  EXPECT_LE(written, nowTicks + 20000000ULL);
  EXPECT_GE(written, nowTicks - 600ULL * 10000000ULL);
  EXPECT_FALSE(GetFileTimes(dir / "missing", times));
  EXPECT_EQ(times, (std::array<uint8_t, 24>{}));

  std::array<uint8_t, 20> version{};
  EXPECT_EQ(GetFileVersionData(dir / "a", version), 0u);
  EXPECT_EQ(GetFileVersionData(std::string(KYP_BINARY_DIR) + "/stubs/setup_stub.exe", version), 6u);
}

// Only the file name's last extension is replaced by D and a two-digit number. A dot in a folder
// name is ignored, and a name without an extension gets one appended. Download packages are the
// bare number under the folder, with or without its trailing slash.
TEST(Spanning, PartNamesCutWithinTheFileName) {
  EXPECT_EQ(PartFileName("/a/setup.exe", 1), "/a/setup.D01");
  EXPECT_EQ(PartFileName("/a.b/setup", 2), "/a.b/setup.D02");
  EXPECT_EQ(PartFileName("/a/setup.x.exe", 12), "/a/setup.x.D12");
  EXPECT_EQ(DownloadPackageName("/w", 3), "/w/3.bin");
  EXPECT_EQ(DownloadPackageName("/w/", 10), "/w/10.bin");
}

// The split of the data section, with the installer part a set size before the data.
class SpanningSplit : public ::testing::Test {
 protected:
  struct Result {
    int parts;
    std::vector<uint64_t> counts;  // data bytes of the installer, then of each part
    uint64_t size;
  };
  // Each call uses its own run folder, so parts from an earlier call can't be counted. The
  // installer part gets head zero bytes first. Every piece is then read back as a 4-byte
  // little-endian data count, which must be followed by exactly that many bytes up to the end of
  // its file.
  Result Split(uint32_t partKb, uint64_t head, uint64_t dataLength, uint32_t generalFlags = 0) {
    const std::string folder = dir / ("run" + std::to_string(++runs_));
    fs::create_directories(folder);
    project.outputPath = folder + "/setup.exe";
    project.partSize = partKb;
    project.generalFlags = generalFlags;
    kyptest::WriteFile(dir / "data.tmp", buildtest::RandomBytes(dataLength, 1));
    CStagedFile out;
    out.Create(project.outputPath);
    std::vector<uint8_t> zeros(head);
    out.file().Write(zeros.data(), zeros.size());
    Result r{};
    r.size = head;
    std::vector<std::unique_ptr<CStagedFile>> partFiles;
    r.parts = WriteSpannedData(project, out, dir / "data.tmp", r.size, partFiles);
    EXPECT_EQ(partFiles.size(), static_cast<size_t>(r.parts));
    // Nothing is in place until the build puts it there.
    EXPECT_FALSE(fs::exists(project.outputPath));
    EXPECT_FALSE(fs::exists(PartFileName(project.outputPath, 1)));
    for (auto& part : partFiles) part->Commit();
    out.Commit();
    auto count = [](const std::string& path, uint64_t at) {
      const std::string b = kyptest::ReadFile(path);
      uint32_t n = 0;
      for (int k = 3; k >= 0; --k) n = (n << 8) | static_cast<uint8_t>(b[at + k]);
      EXPECT_EQ(b.size(), at + 4 + n) << path;
      return static_cast<uint64_t>(n);
    };
    r.counts.push_back(count(project.outputPath, head));
    for (int p = 1; p <= r.parts; ++p) r.counts.push_back(count(PartFileName(project.outputPath, p), 0));
    EXPECT_FALSE(fs::exists(PartFileName(project.outputPath, r.parts + 1)));
    return r;
  }
  kyptest::ScratchDir dir;
  CDataArray project;
  int runs_ = 0;
};

// With 100 KB parts and a 60 KB head: the installer holds 102400 - 61440 - 4 = 40956 bytes, two
// parts hold 102396 each, and the last part holds the remaining 10252 of 256000.
TEST_F(SpanningSplit, FixedParts) {
  auto r = Split(100, 60 * 1024, 250 * 1024);
  EXPECT_EQ(r.parts, 3);
  EXPECT_EQ(r.counts, (std::vector<uint64_t>{40 * 1024 - 4, 100 * 1024 - 4, 100 * 1024 - 4,
                                             250 * 1024 - (40 * 1024 - 4) - 2 * (100 * 1024 - 4)}));
  EXPECT_EQ(r.size, 60 * 1024 + 4 * 4);  // 4 more bytes for every count
}

TEST_F(SpanningSplit, EdgeCases) {
  // Data ending exactly at the end of a part: no empty part.
  auto exact = Split(10, 1020, (10 * 1024 - 1020 - 4) + (10 * 1024 - 4));
  EXPECT_EQ(exact.parts, 1);
  EXPECT_EQ(exact.counts, (std::vector<uint64_t>{10 * 1024 - 1020 - 4, 10 * 1024 - 4}));
  // All data in one separate part.
  auto separate = Split(0, 5000, 123456, 0x4);
  EXPECT_EQ(separate.parts, 1);
  EXPECT_EQ(separate.counts, (std::vector<uint64_t>{0, 123456}));
  // The installer part already larger than a part.
  auto full = Split(4, 8000, 5000);
  EXPECT_EQ(full.parts, 2);
  EXPECT_EQ(full.counts, (std::vector<uint64_t>{0, 4092, 908}));
  // No split.
  auto none = Split(0, 100, 70000);
  EXPECT_EQ(none.parts, 0);
  EXPECT_EQ(none.counts, (std::vector<uint64_t>{70000}));
  EXPECT_EQ(none.size, 100u + 4);
}

// Only names made entirely of digits before a lowercase .bin go. 2.BIN, 12a.bin, .bin, 3.bin.txt,
// 4.dat and the folder 5.bin all stay.
TEST(DownloadPackages, OnlyDigitNamedPackagesAreDeleted) {
  kyptest::ScratchDir dir;
  CDataArray project;
  project.downloadFolder = dir / "web/new";  // created when missing
  for (const char* name : {"1.bin", "2.BIN", "readme.bin", "12a.bin", ".bin", "3.bin.txt", "4.dat"})
    kyptest::WriteFile(dir / ("web/new/" + std::string(name)), "x");
  fs::create_directories(dir / "web/new/5.bin");
  for (const char* name : {"01.bin", "2.bin", "3.bin"}) kyptest::WriteFile(dir / ("web/new/" + std::string(name)), "x");
  auto left = [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "web/new")) names.insert(e.path().filename().string());
    return names;
  };
  // The packages 1 and 2 of a build that has just written them stay.
  DeleteDownloadPackages(project, 2);
  EXPECT_EQ(left(), (std::set<std::string>{"1.bin", "2.bin", "2.BIN", "readme.bin", "12a.bin", ".bin", "3.bin.txt",
                                           "4.dat", "5.bin"}));
  DeleteDownloadPackages(project);
  EXPECT_EQ(left(), (std::set<std::string>{"2.BIN", "readme.bin", "12a.bin", ".bin", "3.bin.txt", "4.dat", "5.bin"}));
  CDataArray fresh;
  fresh.downloadFolder = dir / "other/deeper";
  // A missing folder is created, nested levels included.
  DeleteDownloadPackages(fresh);
  EXPECT_TRUE(fs::is_directory(dir / "other/deeper"));
}

}  // namespace
}  // namespace kyp
