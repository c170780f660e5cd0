/*
 * Tests the engine's file-item layer: excluded zones, file options and the file list. For zones it
 * covers parsing number and pattern texts, resolving them against a file by offset or by pattern
 * search, masking read buffers, reporting with Check and writing zone records. For the list it
 * covers option letter codes, stored option values, case-insensitive name uniqueness, directory
 * scans and archive round trips. Every test runs under the FileItems fixture, whose SetUp
 * registers and selects the Fennick string table, so the expected report and status texts come
 * from that table.
 */
#include "patch/engine/fileitem.h"

#include <gtest/gtest.h>

#include <concepts>
#include <filesystem>
#include <random>

#include "fennick_strings.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/text.h"
#include "testutil.h"

namespace kyp::fennick {
namespace {

class FileItems : public ::testing::Test {
 protected:
  // Runs before every test. Without it, the Check outcomes and the scan status text compared below
  // would not come from the Fennick table.
  void SetUp() override { fennicktest::UseFennickStrings(); }
};

// Builds a zone from its raw texts only. Kind 0 is used for offset zones and kind 1 for pattern
// zones throughout these tests.
CExcludedZone Zone(uint32_t kind, std::string start, std::string size) {
  CExcludedZone z;
  z.startKind = kind;
  z.startText = std::move(start);
  z.sizeText = std::move(size);
  return z;
}

// Each value is narrowed to uint8_t, so callers pass byte values or chars; anything above 255
// would wrap.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int b : v) out.push_back(static_cast<uint8_t>(b));
  return out;
}

TEST_F(FileItems, ParseNumber) {
  const struct {
    const char* text;
    uint32_t value;
    bool valid;
  } rows[] = {
      {"32768", 32768, true},  {" 0x8000 ", 32768, true}, {"\t0X1f\r\n", 31, true},
      {"0X", 0, false},        {"0x", 0, false},          {"12a", 0, false},
      {"", 0, false},          {"   ", 0, false},         {"-5", 0, false},
      {"1 2", 0, false},       {"0xG1", 0, false},        {"0", 0, true},
      {"4294967296", 0, true}, {"0x100000001", 1, true},  {"0xFFFFFFFF", 0xFFFFFFFFu, true},
  };
  // The rows show the parsing rules. Surrounding whitespace is trimmed and 0x or 0X marks hex.
  // Signs, inner spaces and stray letters are rejected. An overflowing value is still valid but
  // wraps modulo 2^32: 4294967296 gives 0 and 0x100000001 gives 1.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // v starts at a sentinel, but only the returned validity is compared; the value is checked
    // through ParseNumber.
    uint32_t v = 12345;
    EXPECT_EQ(ParseNumberText(row.text, &v), row.valid);
    EXPECT_EQ(ParseNumber(row.text), row.value);
  }
}

TEST_F(FileItems, ParsePattern) {
  const struct {
    const char* text;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {"0x41,\"BCD\",69,'FGH'", Bytes({0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48})},
      {"0x41,", Bytes({0x41})},
      {",0x41", {}},
      {"0x41,,1", {}},
      {"300", Bytes({44})},
      {"0x1234", Bytes({0x34})},
      {" 'aB' , \"x,y\"", {}},  // the comma splits the quoted item, which is then not closed
      {"'a", {}},
      {"''", {}},
      {"\"\"\"", Bytes({'"'})},
      {"0x", {}},
      {"0xZZ", {}},
      {"12a", {}},
      {"", {}},
      {"'中文'", Bytes({0xD6, 0xD0, 0xCE, 0xC4})},  // code page 936
      {"'😀'", {}},                                  // not in code page 936
  };
  // A number item keeps only its low byte, so 300 gives 44 (300 - 256) and 0x1234 gives 0x34.
  // Quoted text is encoded in code page 936. A trailing comma is accepted, but a leading or
  // doubled comma, an unclosed quote, empty quotes or an unencodable character empties the whole
  // pattern.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const CExcludedZone z = Zone(1, row.text, "1");
    EXPECT_EQ(z.PatternBytes(), row.bytes);
    // IsVoidPattern must agree with PatternBytes being empty in every row.
    EXPECT_EQ(z.IsVoidPattern(), row.bytes.empty());
  }
  // A buffer too small gives 0.
  uint8_t small[3];
  // A pattern that does not fit gives 0 rather than a truncated prefix, while an exact fit of 3
  // bytes into 3 is accepted.
  EXPECT_EQ(Zone(1, "'ABCD'", "1").ParsePattern(small, sizeof small), 0u);
  EXPECT_EQ(Zone(1, "'ABC'", "1").ParsePattern(small, sizeof small), 3u);
}

TEST_F(FileItems, ResolveFindsThePatternThroughTheSearchWindow) {
  kyptest::ScratchDir dir;
  const std::string pattern = "SERIAL";
  const struct {
    const char* name;
    size_t size;
    std::vector<size_t> at;
    int64_t want;
  } rows[] = {
      {"start", 1000, {0}, 0},
      {"end of a small file", 1000, {994}, 994},
      {"across the 64 KB seam", 300000, {65533}, 65533},
      {"across the 128 KB seam", 300000, {131070}, 131070},
      {"in the last window", 300000, {299994}, 299994},
      {"first of two", 300000, {70000, 1000}, 1000},
      {"not present", 300000, {}, -1},
      {"pattern longer than the file", 3, {}, -1},
  };
  // The 6-byte pattern at 65533 ends at 65539 and the one at 131070 ends at 131076, crossing the
  // 65536 and 131072 boundaries. The search must therefore overlap its windows. With two copies,
  // the lower offset wins even though it is written second.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string data(row.size, '.');
    // replace overwrites in place, so the file keeps row.size bytes.
    for (size_t p : row.at) data.replace(p, pattern.size(), pattern);
    kyptest::WriteFile(dir / "f", data);
    CFile f(dir / "f", CFile::modeRead);
    CExcludedZoneArray zones{Zone(1, "'SERIAL'", "0x10")};
    zones.ResolveAll(f);
    // The size is 16 in every row, even when the pattern is absent, and the file position is back
    // at 0 after resolving.
    EXPECT_EQ(zones[0].GetStart(), row.want);
    EXPECT_EQ(zones[0].GetSize(), 16);
    EXPECT_EQ(f.GetPosition(), 0u);
  }
  // Offset zones take their numbers; invalid texts give 0; copies forget the resolution.
  kyptest::WriteFile(dir / "g", "abc");
  CFile g(dir / "g", CFile::modeRead);
  // An offset zone's start comes from its own text, 0x10 giving 16, while the unparsable size text
  // gives 0.
  CExcludedZone z = Zone(0, "0x10", "bad");
  z.Resolve(g);
  EXPECT_EQ(z.GetStart(), 16);
  EXPECT_EQ(z.GetSize(), 0);
  // The copy reports -1 as unresolved yet compares equal, so equality looks at the zone's settings
  // and not its resolved position.
  const CExcludedZone copy = z;
  EXPECT_EQ(copy.GetStart(), -1);
  EXPECT_EQ(copy, z);
}

TEST_F(FileItems, MaskBufferZeroesOnlyTheOverlap) {
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "f", std::string(100, 'x') + "KEY" + std::string(100, 'x'));
  CFile f(dir / "f", CFile::modeRead);
  // Resolved spans are 10..14 for the offset zone and 100..105 for KEY. NONE is absent and masks
  // nothing. The last zone runs from 198 past the file's 203 bytes.
  CExcludedZoneArray zones{Zone(0, "10", "5"), Zone(1, "'KEY'", "6"), Zone(1, "'NONE'", "50"), Zone(0, "198", "100")};
  zones.ResolveAll(f);
  const struct {
    uint64_t offset;
    size_t length;
    std::string want;  // '0' marks a zeroed byte
  } rows[] = {
      {0, 20, "xxxxxxxxxx00000xxxxx"},
      {12, 6, "000xxx"},       // zone straddles the buffer's start
      {8, 4, "xx00"},          // ... and its end
      {98, 10, "xx000000xx"},  // the pattern zone at 100, 6 bytes
      {200, 3, "000"},         // a zone reaching past the end of the file
      {30, 5, "xxxxx"},
  };
  // For example, the row at 8 with length 4 covers bytes 8..11, and the zone starts at 10, giving
  // "xx00".
  for (const auto& row : rows) {
    std::vector<uint8_t> buf(row.length, 'x');
    zones.MaskBuffer(buf.data(), row.offset, buf.size());
    std::string got;
    for (uint8_t b : buf) got += b == 0 ? '0' : 'x';
    EXPECT_EQ(got, row.want) << "offset " << row.offset;
  }
  // Positions beyond 4 GB.
  CExcludedZoneArray far{Zone(0, "0xFFFFFFFF", "4")};
  CMemFile empty;
  // An empty memory file is enough, since an offset zone resolves from its text alone.
  far.ResolveAll(empty);
  std::vector<uint8_t> buf(8, 1);
  far.MaskBuffer(buf.data(), 0xFFFFFFFCull, buf.size());
  EXPECT_EQ(buf, Bytes({1, 1, 1, 0, 0, 0, 0, 1}));
}

TEST_F(FileItems, CheckReportsHowTheZoneLies) {
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "f", std::string(50, '.') + "ABC" + std::string(47, '.'));
  const std::string f = dir / "f";
  const struct {
    CExcludedZone zone;
    std::string path;
    std::string outcome;
  } rows[] = {
      {Zone(0, "10", "5"), f, "偏移 = 10"},
      {Zone(1, "'ABC'", "3"), f, "偏移 = 50"},
      {Zone(1, "'XYZ'", "3"), f, "无法找到字符串！"},
      {Zone(0, "100", "1"), f, "偏移量太高！"},
      {Zone(0, "90", "11"), f, "偏移区太大！"},
      {Zone(0, "90", "10"), f, "偏移 = 90"},
      {Zone(0, "1", "1"), dir / "missing", "找不到文件。"},
      {Zone(1, "'unclosed", "3"), f, "字符串不含任何字节，本区域将被忽略。"},
  };
  // Check appends "path: outcome" with no trailing newline. The 100-byte file accepts 90 + 10,
  // which ends exactly at its end, but rejects 90 + 11, which is one byte over, and rejects a
  // start of 100.
  for (auto row : rows) {
    std::string report = "before\n";
    row.zone.Check(row.path, report);
    EXPECT_EQ(report, "before\n" + row.path + ": " + row.outcome);
  }
}

TEST_F(FileItems, ZoneRecordsLeaveOutPatternsWithoutBytes) {
  CExcludedZoneArray zones{Zone(1, "'ABC'", "0x20"), Zone(0, "0x8000", "16"), Zone(1, "0x41,,", "4"), Zone(1, "", "4")};
  zones[1].copyFromInstalled = 0;
  ByteWriter out;
  // Pattern zones with no bytes ("0x41,," and "") are skipped and not counted, so 2 of the 4 zones
  // are written.
  EXPECT_EQ(zones.AppendRecords(out), 2u);
  // Each record is laid out as: a 32-bit size, a 32-bit start (0xFFFFFFFF for the pattern zone), a
  // 16-bit field, a 16-bit pattern length and then the pattern bytes. The 16-bit field reads 1 in
  // the first record and 0 in the second, where copyFromInstalled was cleared.
  const auto want = Bytes({0x20, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 3, 0, 'A', 'B', 'C',  // 15 bytes
                           16,   0, 0, 0, 0,    0x80, 0,    0,    0, 0, 0, 0});               // 12 bytes
  EXPECT_EQ(out.Bytes(), want);
}

// A value goes only with its own option: by its type, or as a number after the option.
template <class... Args>
concept CanSetOption = requires(CFileItem item, Args... args) {
  item.SetOption(args...);
};
// Each option enum is accepted alone, and a raw int32_t only after fileopt::Option. Mixed enums,
// plain ints and a bare number are all rejected at compile time, and distinct option enums cannot
// even be compared.
static_assert(CanSetOption<fileopt::IfUnknown> && CanSetOption<fileopt::Option, int32_t>);
static_assert(!CanSetOption<fileopt::IfUnknown, fileopt::Option> && !CanSetOption<fileopt::Option, fileopt::IfUnknown>);
static_assert(!CanSetOption<int, int> && !CanSetOption<int32_t>);
static_assert(!std::equality_comparable_with<fileopt::LookIn, fileopt::IfUnknown>);

TEST_F(FileItems, OptionCodes) {
  CFileItem common("a.dll");
  // The five letters are: look-in folder, if missing, if unknown, the removal choice (shown only
  // for removed items, otherwise '.'), and 'z' when zones exist.
  EXPECT_EQ(common.GetOptionCode(), "nie..");
  CFileItem removed("b.dll");
  removed.removed = 1;
  removed.SetOption(fileopt::IfRemoved::kDelete);
  EXPECT_EQ(removed.GetOptionCode(), "nier.");
  CFileItem gone("e");  // a new file deletes what is installed once it is gone
  gone.removed = 1;
  // The default removal choice of a new item shows as 'r', the same letter as kDelete.
  EXPECT_EQ(gone.GetOptionCode(), "nier.");
  CFileItem withZone("c.exe");
  withZone.SetOption(fileopt::LookIn::kWindowsDir);
  withZone.SetOption(fileopt::IfMissing::kInstall);
  withZone.SetOption(fileopt::IfUnknown::kFatal);
  withZone.zones.push_back(Zone(0, "1", "1"));
  EXPECT_EQ(withZone.GetOptionCode(), "WNe.z");
  CFileItem last("d");
  last.SetOption(fileopt::LookIn::kOtherDir);
  last.SetOption(fileopt::IfUnknown::kInstall);
  EXPECT_EQ(last.GetOptionCode(), "Fi ..");
}

// Every value of every option, and numbers no option names, in records written by hand: each
// shows its letter, reads as its named value, and is written back as it was.
TEST_F(FileItems, OptionValuesAreKeptAsStored) {
  struct Case {
    uint32_t removed;
    int32_t options[4];
    const char* code;
  };
  // Values 0 to 3 of each option give their letters. Any number that names no option, such as 4,
  // -1, 7 or 0x7FFFFFFF, shows as a space. A row with removed 0 shows '.' in the fourth place
  // whatever its stored value.
  const Case cases[] = {
      {1, {0, 0, 0, 0}, "nieK."},  {1, {1, 1, 1, 1}, "WNIr."},           {1, {2, 2, 2, 2}, "SEa ."},
      {1, {3, 3, 3, -1}, "F   ."}, {0, {4, -1, 7, 0x7FFFFFFF}, "   .."},
  };
  std::string record;  // count; per file name, added, removed, schema, options, subdirectory, zone count
  // Writes little-endian, low byte first: 0x7001 becomes 01 70 00 00.
  auto u32 = [&record](uint32_t v) {
    for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>(v >> (8 * i)));
  };
  // The item count goes as two little-endian bytes.
  record += {static_cast<char>(std::size(cases)), 0};
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Each name is a length byte of 1 followed by one letter, 'a' to 'e'.
    record += {1, static_cast<char>('a' + i)};
    u32(0);
    u32(cases[i].removed);
    u32(0x7001);
    for (int32_t v : cases[i].options) u32(static_cast<uint32_t>(v));
    record += {0, 0, 0};
  }
  CMemFile file(record.data(), record.size());
  CFileItemArray items;
  {
    CArchive ar(&file, CArchive::load);
    items.Serialize(ar);
  }
  ASSERT_EQ(items.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(items[i].GetOptionCode(), cases[i].code) << i;

  using namespace fileopt;
  const CFileItem &a = items[0], &b = items[1], &c = items[2], &d = items[3];
  EXPECT_TRUE(a.GetOption<LookIn>() == LookIn::kInstallDir && b.GetOption<LookIn>() == LookIn::kWindowsDir &&
              c.GetOption<LookIn>() == LookIn::kSystemDir && d.GetOption<LookIn>() == LookIn::kOtherDir);
  EXPECT_TRUE(a.GetOption<IfMissing>() == IfMissing::kIgnore && b.GetOption<IfMissing>() == IfMissing::kInstall &&
              c.GetOption<IfMissing>() == IfMissing::kFatal);
  EXPECT_TRUE(a.GetOption<IfUnknown>() == IfUnknown::kFatal && b.GetOption<IfUnknown>() == IfUnknown::kIgnore &&
              c.GetOption<IfUnknown>() == IfUnknown::kAskOriginals && d.GetOption<IfUnknown>() == IfUnknown::kInstall);
  EXPECT_TRUE(a.GetOption<IfRemoved>() == IfRemoved::kKeep && b.GetOption<IfRemoved>() == IfRemoved::kDelete);

  CMemFile out;
  {
    CArchive ar(&out, CArchive::store);
    items.Serialize(ar);
  }
  // Storing reproduces the loaded bytes exactly, so unnamed option numbers are kept and not
  // normalised.
  EXPECT_EQ(std::string(out.data().begin(), out.data().end()), record);
}

TEST_F(FileItems, NamesAreUniqueWithoutRegardToCase) {
  CFileItemArray items;
  // AddItem returns the new index, or -1 when the name matches an existing one ignoring case; this
  // includes non-ASCII letters such as Ä and ä.
  EXPECT_EQ(items.AddItem(CFileItem("Sub\\Setup.EXE")), 0);
  EXPECT_EQ(items.AddItem(CFileItem("readme.txt")), 1);
  EXPECT_EQ(items.AddItem(CFileItem("sub\\setup.exe")), -1);
  EXPECT_EQ(items.AddItem(CFileItem("ÄNDERUNG.TXT")), 2);
  EXPECT_EQ(items.AddItem(CFileItem("änderung.txt")), -1);
  ASSERT_EQ(items.size(), 3u);
  ASSERT_NE(items.FindByName("SUB\\SETUP.exe"), nullptr);
  EXPECT_EQ(items.FindByName("SUB\\SETUP.exe")->name, "Sub\\Setup.EXE");
  // Lookup compares the whole relative path, so a bare file name does not find an entry held in a
  // subfolder.
  EXPECT_EQ(items.FindByName("setup.exe"), nullptr);

  // A compared list keeps the first entry of a name, as it comes.
  CFileItem changed("README.TXT");
  changed.added = 1;
  CFileItemArray compared;
  compared.AddItem(CFileItem("old"));
  // Assign replaces the earlier contents and, of duplicate names, keeps the first given. The
  // README.TXT item with added set is therefore dropped, leaving 4 of 5.
  compared.Assign({CFileItem("new.dll"), items[0], items[1], changed, items[2]});
  ASSERT_EQ(compared.size(), 4u);
  EXPECT_EQ(compared[1].name, "Sub\\Setup.EXE");
  EXPECT_EQ(compared.FindByName("README.TXT")->name, "readme.txt");
  EXPECT_EQ(compared.FindByName("README.TXT")->added, 0u);
  EXPECT_EQ(compared.FindByName("old"), nullptr);
  EXPECT_NE(compared.FindByName("NEW.DLL"), nullptr);
  // Renaming through operator[] must be seen by the next FindByName, so lookups cannot rely on the
  // old names.
  compared[0].name = "renamed.dll";  // edits through the array keep lookups right
  EXPECT_EQ(compared.FindByName("new.dll"), nullptr);
  EXPECT_EQ(compared.FindByName("RENAMED.dll"), &compared[0]);
}

TEST_F(FileItems, ScanDirectoryListsFilesByRelativeName) {
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "b.txt", "b");
  kyptest::WriteFile(dir / "A.txt", "a");
  kyptest::WriteFile(dir / "sub/deep/x.dll", "x");
  kyptest::WriteFile(dir / "sub/y.dll", "y");
  kyptest::WriteFile(dir / "Sub2/z.dll", "z");
  std::filesystem::create_directory_symlink(dir.path() / "sub", dir.path() / "link");

  CFileItemArray flat;
  flat.ScanDirectory(dir.str(), dir.str(), false);
  std::vector<std::string> names;
  for (const auto& item : flat) names.push_back(item.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "b.txt"}));

  CFileItemArray all;
  // Names are relative to the first argument and joined with backslashes, in byte order (uppercase
  // first). Following the link lists sub's files a second time under "link".
  all.ScanDirectory(dir.str(), dir.str(), true);
  names.clear();
  for (const auto& item : all) names.push_back(item.name);
  // A linked folder is part of the version: its files are listed under the link's name.
  EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "Sub2\\z.dll", "b.txt", "link\\deep\\x.dll", "link\\y.dll",
                                             "sub\\deep\\x.dll", "sub\\y.dll"}));
  EXPECT_EQ(all[0].GetOptionCode(), "nie..");
  // Under the default host, Escape is not reported as down, so the scan runs to its end.
  EXPECT_NE(Host().IsEscapeDown(), true);
}

// A folder named again on the way down is not entered twice: here a path with a NUL, which the
// system reads as its ancestor.
TEST_F(FileItems, ScanDoesNotEnterAFolderTwice) {
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "sub/a.txt", "a");
  const std::string sub = dir.str() + "sub";
  CFileItemArray items;
  items.ScanDirectory(dir.str(), sub + std::string(1, '\0') + "/", true);
  // Every entry below it names the folder itself again.
  EXPECT_TRUE(items.empty());
}

TEST_F(FileItems, EscapeDuringAScanEmptiesTheListAndCancels) {
  struct EscHost : HeadlessHost {
    int checks = 0;
    int escAt = 3;
    // Escape reads as down only on the third check.
    bool IsEscapeDown() override { return ++checks == escAt; }
  } host;
  // Installs the host for this scope, so the scan's Host() calls reach EscHost.
  ScopedHost useHost(&host);
  kyptest::ScratchDir dir;
  for (int i = 0; i < 5; ++i) kyptest::WriteFile(dir / ("f" + std::to_string(i)), "x");
  CFileItemArray items;
  items.AddItem(CFileItem("earlier"));
  // The cancel also clears the item added before the scan. The status then names f2, the file
  // reached at the third check.
  EXPECT_THROW(items.ScanDirectory(dir.str(), dir.str(), true), CUserException);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(host.status, "请按 ESC 取消 : f2");
}

TEST_F(FileItems, ItemRecordsRoundTrip) {
  CFileItemArray items;
  CFileItem a("子目录\\程序.exe");
  a.added = 1;
  a.SetOption(fileopt::LookIn::kSystemDir);
  a.SetOption(fileopt::IfUnknown::kAskOriginals);
  a.mediaSubdir = "disk1";
  a.zones.push_back(Zone(1, "0x41,'序列号'", "0x20"));
  a.zones.push_back(Zone(0, "100", "4"));
  a.zones[1].copyFromInstalled = 0;
  items.AddItem(a);
  CFileItem b("gone.txt");
  b.removed = 1;
  items.AddItem(b);

  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    items.Serialize(ar);
  }
  // name, added, removed, schema, options, subdirectory, zones
  const auto& bytes = file.data();
  // The name is stored in code page 936, so its byte length, not its character count, fixes the
  // offsets checked below.
  const std::string name = ToCp936("子目录\\程序.exe");
  // This guarantees that indexes up to at + 12, that is 15 + name.size(), exist.
  ASSERT_GT(bytes.size(), name.size() + 30);
  EXPECT_EQ(bytes[0], 2);  // count
  EXPECT_EQ(bytes[2], name.size());
  const size_t at = 3 + name.size();
  EXPECT_EQ(bytes[at], 1);         // added
  EXPECT_EQ(bytes[at + 4], 0);     // removed
  EXPECT_EQ(bytes[at + 8], 0x01);  // schema 0x7001
  EXPECT_EQ(bytes[at + 9], 0x70);
  // kSystemDir is stored as 2.
  EXPECT_EQ(bytes[at + 12], 2);  // option 0

  // Storing left the position at the end, so the file is rewound before loading.
  file.SeekToBegin();
  CFileItemArray back;
  back.AddItem(CFileItem("replaced"));
  CArchive ar(&file, CArchive::load);
  back.Serialize(ar);
  EXPECT_EQ(back, items);
  // Loading replaces the array's earlier contents, so the "replaced" item is gone.
  EXPECT_EQ(back.FindByName("replaced"), nullptr);
}

}  // namespace
}  // namespace kyp::fennick
