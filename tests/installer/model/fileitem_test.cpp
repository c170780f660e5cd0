#include "installer/model/fileitem.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "modeltest.h"
#include "platform/archive.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "testutil.h"

using namespace kyp;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Store(const std::function<void(CArchive&)>& fn) { return kyptest::StoreBytes(fn); }

template <typename T>
T Load(const std::vector<uint8_t>& bytes) {
  T v;
  kyptest::LoadObject(v, bytes);
  return v;
}

std::vector<std::string> Names(const CFileGroup& g) {
  std::vector<std::string> out;
  for (const auto& i : g.items) out.push_back(i.name);
  return out;
}

CFileItem RichItem() {
  CFileItem it("sub\\程序.exe");
  it.flags = 0x9D0FE4F3;
  it.flags2 = 0x30001D;
  it.destKind = destkind::kOther;
  it.customDest = "#InstallDir#\\bin";
  it.startMenuFolder = "我的产品";
  it.startMenuName = "运行程序";
  it.startMenuArgs = "/a";
  it.iconIndex = 3;
  it.iconFile = "#InstallDir#\\app.ico";
  it.shortcutName = "快捷方式";
  it.shortcutArgs = "/b";
  it.shortcutIconFile = "x.ico";
  it.commandLine = "-run";
  return it;
}

}  // namespace

TEST(FileItem, NameConstructorSetsSharedCountForLibraries) {
  struct Row {
    const char* name;
    bool shared;
  } rows[] = {{"Lib.DLL", true}, {"sub\\x.ocx", true}, {"lib.dll.bak", false}, {"a.exe", false}};
  for (const auto& r : rows) {
    CFileItem it(r.name);
    EXPECT_EQ(it.name, r.name);
    EXPECT_EQ(it.flags, r.shared ? 0xCFE400u : 0xCFE000u) << r.name;
  }
  CFileItem def;
  EXPECT_EQ(def.flags, 0xCFE000u);
  EXPECT_EQ(def.destKind, 0);
}

TEST(FileItem, SetFlagsAndDestination) {
  CFileItem it;
  it.SetFlags(0x1, fileflag::kAllWindows);
  EXPECT_EQ(it.flags, 0xC00001u);
  it.SetFlags2(0x10, 0);
  EXPECT_EQ(it.flags2, 0x10u);
  const std::string p = "C:\\x";
  it.SetDestination(8, &p);
  EXPECT_EQ(it.destKind, 8);
  EXPECT_EQ(it.GetCustomPath(), p);
  it.SetDestination(2);
  EXPECT_EQ(it.destKind, 2);
  EXPECT_TRUE(it.GetCustomPath().empty());
}

TEST(FileItem, FlagSummary) {
  struct Row {
    std::function<void(CFileItem&)> set;
    const char* summary;
  } rows[] = {
      {[](CFileItem&) {}, "............"},
      {[](CFileItem& i) { i.startMenuName = "x"; }, "I..........."},
      {[](CFileItem& i) {
         i.startMenuName = "x";
         i.flags &= ~fileflag::kStartMenuAllUsers;
       },
       "i..........."},
      {[](CFileItem& i) {
         i.shortcutName = "x";
         i.flags &= ~fileflag::kShortcutAllUsers;
       },
       ".s.........."},
      {[](CFileItem& i) { i.flags |= 0xC000000; }, "..v........."},
      {[](CFileItem& i) { i.flags |= 0x4000000; }, "..r........."},
      {[](CFileItem& i) { i.destKind = 2; }, "...s........"},
      {[](CFileItem& i) { i.destKind = 10; }, "...d........"},
      {[](CFileItem& i) { i.destKind = 11; }, "............"},
      {[](CFileItem& i) {
         i.destKind = 1;
         i.customDest = "x";
       },
       "...p........"},
      {[](CFileItem& i) { i.flags |= 0x400; }, "............"},
      {[](CFileItem& i) {
         i.flags |= 0x400;
         i.destKind = 2;
       },
       "...su......."},
      {[](CFileItem& i) { i.flags |= 0x380; }, ".....xNd......"},
      {[](CFileItem& i) { i.flags |= 0x100; }, ".....N......"},
      {[](CFileItem& i) { i.flags |= 0x1800; }, "......vo....."},
      {[](CFileItem& i) { i.flags |= 0x200020; }, ".......d...."},
      {[](CFileItem& i) { i.flags |= 0x20; }, ".......e...."},
      {[](CFileItem& i) { i.flags |= 0x10; }, "........c..."},
      {[](CFileItem& i) { i.flags |= 0x1; }, ".........f.."},
      {[](CFileItem& i) { i.flags |= 0x42; }, "..........h."},
      {[](CFileItem& i) { i.flags |= 0x40; }, "..........s."},
      {[](CFileItem& i) { i.flags &= ~fileflag::kWinVista; }, "...........w"},
  };
  for (const auto& r : rows) {
    CFileItem it;
    r.set(it);
    EXPECT_EQ(it.GetFlagSummary(), r.summary);
  }
}

TEST(FileItem, RecordLayoutAndRoundTrip) {
  const CFileItem it = RichItem();
  CFileItem copy = it;
  const auto bytes = Store([&](CArchive& ar) { copy.Serialize(ar); });
  // The name comes first, then the schema word.
  const std::string nameCp936 = ToCp936(it.name);
  ASSERT_GT(bytes.size(), nameCp936.size() + 5);
  EXPECT_EQ(bytes[0], nameCp936.size());
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 1 + nameCp936.size()), nameCp936);
  const size_t at = 1 + nameCp936.size();
  EXPECT_EQ(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24, 0x700A);
  EXPECT_EQ(Load<CFileItem>(bytes), it);
  // Every field is in the record: bytes of a second save are the same.
  CFileItem again = Load<CFileItem>(bytes);
  EXPECT_EQ(Store([&](CArchive& ar) { again.Serialize(ar); }), bytes);
}

// Older records, written field by field as the older programs did.
struct OldItem {
  uint32_t schema;
  std::vector<uint32_t> L;  // option list (schema < 0x7007); for < 0x7001 its count is written
  std::string smFolder = "Folder";
  uint32_t flags = 0, flags2 = 0;
  int32_t dest = 0;
};

std::vector<uint8_t> WriteOld(const OldItem& o) {
  return Store([&](CArchive& ar) {
    const uint32_t s = o.schema;
    ar.WriteString("a.txt");
    ar.WriteU32(s);
    if (s < 0x7007) {
      if (s < 0x7001) ar.WriteU32(static_cast<uint32_t>(o.L.size()));
      for (uint32_t v : o.L) ar.WriteU32(v);
    }
    ar.WriteString(o.smFolder);
    ar.WriteString("Icon");
    ar.WriteString("args");
    ar.WriteU32(2);
    if (s >= 0x7008) ar.WriteString("icon.ico");
    if (s >= 0x7001) {
      ar.WriteString("Desk");
      ar.WriteString("dargs");
      if (s >= 0x7008) ar.WriteString("desk.ico");
    }
    if (s >= 0x7005) ar.WriteU32(o.flags);
    if (s >= 0x7009) ar.WriteU32(o.flags2);
    if (s >= 0x7007) {
      ar.WriteU32(static_cast<uint32_t>(o.dest));
      ar.WriteString("custom");
      ar.WriteString("cmd");
    }
    ar.WriteU32(0xDEADBEEF);  // trailing bytes that must stay unread
  });
}

TEST(FileItem, ReadingGates) {
  struct Row {
    OldItem in;
    uint32_t flags;
    uint32_t flags2;
    int32_t dest;
    bool iconFiles, desktop, tail;
    const char* smFolder;
  } rows[] = {
      // 0x7003 {8, 2, 1, 3, 2, 0, 0x7F}: run at timing 4, shared count, folder only,
      // self-register, Windows 95 to XP, destination 8 without a custom path.
      {{0x7003, {8, 2, 1, 3, 2, 0}}, 0x4000000 | 0x400 | 0x200 | 0x1000 | 0x7E000, 0, 8, false, true, false, "Folder"},
      // Count read first; values beyond seven are discarded; L[6] 0x20 adds 0x40 before 0x7006.
      {{0x7000, {1, 1, 0, 2, 1, 1, 0x22, 99, 98}},
       0xC000000 | 0x100 | 0x800 | 0x20 | ((0x62 & 0xFE) << 12) | 0x2,
       0,
       1,
       false,
       false,
       false,
       "Folder"},
      {{0x7001, {5, 0}}, 0x80 | 0x7E000, 0, 5, false, true, false, "Folder"},
      {{0x7002, {0, 0, 0, 0, 0}}, 0x80 | 0x7E000, 0, 0, false, true, false, "Folder"},
      {{0x7004, {2, 0, 0, 1, 0, 0, 0x3E}},
       0x7E000 | 0x2,  // 0x20 adds 0x40
       0,
       2,
       false,
       true,
       false,
       "Folder"},
      // 0x7005: flags stored; the option list still applies on top, XP implies Vista first.
      {{0x7005, {0, 0, 0, 1, 0, 0, 0x7E}, "Folder", 0x40000 | 0x1}, 0x7E000 | 0x1, 0, 0, false, true, false, "Folder"},
      // 0x7006: L[6] 0x20 no longer adds 0x40 (Windows 98 off).
      {{0x7006, {0, 0, 0, 1, 0, 0, 0x20}, "Folder", 0x10}, 0x10 | 0x20000, 0, 0, false, true, false, "Folder"},
      // 0x7007: destination and paths stored; XP gets Vista; kind 2 gets skip-if-newer.
      {{0x7007, {}, "Folder", 0x40010, 0, 2}, 0xC0012, 0, 2, false, true, true, "Folder"},
      {{0x7008, {}, "#AllUsers#\\Programs", 0x2000, 0, 1}, 0x402002, 0, 1, true, true, true, "Programs"},
      // 0x7009: flags2 read; kind 1 no longer gets skip-if-newer; XP still implies Vista.
      {{0x7009, {}, "#allusers#Programs", 0x40000, 0x12, 1}, 0x4C0000, 0x12, 1, true, true, true, "Programs"},
      {{0x700A, {}, "Folder", 0x40000, 0x3, 2}, 0x40000, 0x3, 2, true, true, true, "Folder"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.in.schema);
    const auto bytes = WriteOld(r.in);
    CMemFile f(bytes);
    CArchive ar(&f, CArchive::load);
    CFileItem it;
    it.Serialize(ar);
    EXPECT_EQ(ar.ReadU32(), 0xDEADBEEFu);  // the record took exactly its own bytes
    EXPECT_EQ(it.name, "a.txt");
    EXPECT_EQ(it.flags, r.flags);
    EXPECT_EQ(it.flags2, r.flags2);
    EXPECT_EQ(it.destKind, r.dest);
    EXPECT_EQ(it.startMenuFolder, r.smFolder);
    EXPECT_EQ(it.startMenuName, "Icon");
    EXPECT_EQ(it.iconIndex, 2);
    EXPECT_EQ(it.iconFile, r.iconFiles ? "icon.ico" : "");
    EXPECT_EQ(it.shortcutIconFile, r.iconFiles ? "desk.ico" : "");
    EXPECT_EQ(it.shortcutName, r.desktop ? "Desk" : "");
    EXPECT_EQ(it.customDest, r.tail ? "custom" : "");
    EXPECT_EQ(it.commandLine, r.tail ? "cmd" : "");
  }
}

TEST(FileItem, TruncatedRecordRaisesEndOfFile) {
  CFileItem it = RichItem();
  const auto bytes = Store([&](CArchive& ar) { it.Serialize(ar); });
  for (size_t n = 0; n < bytes.size(); ++n) {
    CMemFile f(bytes.data(), n);
    CArchive ar(&f, CArchive::load);
    CFileItem back;
    EXPECT_THROW(back.Serialize(ar), CFileException) << n;
  }
}

TEST(FileGroup, FindWithAndWithoutIndexCopyAndSerialize) {
  CFileGroup g;
  g.items = {CFileItem("a.txt"), CFileItem("Sub\\B.TXT"), CFileItem("A.TXT")};
  EXPECT_FALSE(g.HasIndex());
  ASSERT_NE(g.Find("sub\\b.txt"), nullptr);
  EXPECT_EQ(g.Find("A.txt"), &g.items[0]);
  EXPECT_EQ(g.Find("c.txt"), nullptr);
  EXPECT_EQ(g.BuildIndex(), 3u);
  EXPECT_EQ(g.Find("A.txt"), &g.items[0]);
  EXPECT_EQ(g.Find("SUB\\b.Txt"), &g.items[1]);
  EXPECT_EQ(g.Find("c.txt"), nullptr);
  g.FreeIndex();
  EXPECT_EQ(g.Find("sub\\b.txt"), &g.items[1]);

  CFileGroup copy;
  copy = g;
  EXPECT_TRUE(copy.HasIndex());
  EXPECT_EQ(copy.Find("sub\\b.txt"), &copy.items[1]);
  EXPECT_EQ(copy, g);

  CFileGroupArray groups{g, CFileGroup()};
  const auto bytes = Store([&](CArchive& ar) { SerializeGroups(ar, groups); });
  CMemFile f(bytes);
  CArchive ar(&f, CArchive::load);
  CFileGroupArray back{CFileGroup()};
  SerializeGroups(ar, back);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back, groups);
  EXPECT_TRUE(back[0].HasIndex());
  EXPECT_TRUE(back[1].items.empty());
}

class ScanTest : public testing::Test {
 protected:
  void SetUp() override {
    kyptest::EnsureModelStrings();
    kyptest::WriteFile(dir / "b.txt", "b");
    kyptest::WriteFile(dir / "A.dll", "a");
    kyptest::WriteFile(dir / "sub/deep/c.ico", "c");
    kyptest::WriteFile(dir / "sub/d.bmp", "d");
    kyptest::WriteFile(dir / "z.exe", "z");
  }

  kyptest::ScratchDir dir;
  kyptest::RecordingHost host;
  ScopedHost useHost{&host};
};

TEST_F(ScanTest, ScansSortedAndNestedWithBackslashNames) {
  CFileGroup g;
  ScanNotes notes;
  g.AddFolder(dir.str(), dir.str(), true, &notes);
  EXPECT_TRUE(notes.unreadable.empty());
  EXPECT_EQ(Names(g), (std::vector<std::string>{"A.dll", "b.txt", "sub\\d.bmp", "sub\\deep\\c.ico", "z.exe"}));
  EXPECT_EQ(g.items[0].flags, 0xCFE400u);  // made by the name constructor
  ASSERT_EQ(host.statusLog.size(), 5u);
  EXPECT_EQ(host.statusLog[2], "按 ESC 键取消: " + dir.str() + "sub/d.bmp");

  CFileGroup flat;
  flat.AddFolder(dir.str(), dir.str(), false);
  EXPECT_EQ(Names(flat), (std::vector<std::string>{"A.dll", "b.txt", "z.exe"}));

  // Scanning a subfolder under the same root keeps names relative to the root; known names
  // are not added again.
  flat.AddFolder(dir.str(), dir.str() + "sub/", true);
  flat.AddFolder(dir.str(), dir.str(), true);
  EXPECT_EQ(Names(flat), (std::vector<std::string>{"A.dll", "b.txt", "z.exe", "sub\\d.bmp", "sub\\deep\\c.ico"}));
}

TEST_F(ScanTest, NamesDifferingOnlyInCaseAddOneItem) {
  kyptest::WriteFile(dir / "B.TXT", "B");
  CFileGroup g;
  g.AddFolder(dir.str(), dir.str(), false);
  EXPECT_EQ(Names(g), (std::vector<std::string>{"A.dll", "B.TXT", "z.exe"}));
}

// Names a Windows machine cannot take are found by the scan: a pair that differs only in case (in
// one folder, or through folders spelt two ways) with the one that stays, and names code page 936
// cannot hold, each time the folder is scanned. A scan that is stopped finds nothing.
TEST_F(ScanTest, NamesWindowsCannotTakeAreFound) {
  kyptest::WriteFile(dir / "B.TXT", "B");
  kyptest::WriteFile(dir / "SUB/D.BMP", "D");
  kyptest::WriteFile(dir / "ไทย.txt", "t");
  kyptest::WriteFile(dir / "说明.txt", "s");
  const std::vector<NameFinding> expected = {{NameProblem::kCaseTwin, "b.txt", "B.TXT", dir.str()},
                                             {NameProblem::kCaseTwin, "sub/d.bmp", "SUB/D.BMP", dir.str()},
                                             {NameProblem::kOutsideCp936, "ไทย.txt", "", dir.str()}};
  CFileGroup g;
  ScanNotes notes;
  g.AddFolder(dir.str(), dir.str(), true, &notes);
  EXPECT_EQ(notes.findings, expected);
  EXPECT_EQ(Names(g), (std::vector<std::string>{"A.dll", "B.TXT", "SUB\\D.BMP", "sub\\deep\\c.ico", "z.exe", "ไทย.txt",
                                                "说明.txt"}));
  notes.findings.clear();
  g.AddFolder(dir.str(), dir.str(), true, &notes);
  EXPECT_EQ(notes.findings, expected);
  EXPECT_EQ(g.items.size(), 7u);
  // The group holds what a build stops on, once.
  EXPECT_EQ(g.nameFindings, std::vector<NameFinding>{expected[2]});

  notes.findings.clear();
  CFileGroup fresh = RescanGroup(dir.str(), true, CFileGroup(), nullptr, nullptr, &notes);
  EXPECT_EQ(notes.findings, expected);
  notes.findings.clear();
  host.escapeAtPump = host.pumps + 2;
  RescanGroup(dir.str(), true, fresh, nullptr, nullptr, &notes);
  EXPECT_TRUE(notes.findings.empty());
}

// Names on disk that Windows cannot take: each is found, relative to the folder; a name with '\\'
// is no item (it would read as folder "a" and file "b.txt"), a file beside a folder of its name in
// another case is left out and the build stops on the pair, and the rest stay items that the group
// holds for the build to stop on. Names that are not UTF-8 are outside code page 936, not twins.
TEST(NameScan, NamesWindowsCannotTakeOnDisk) {
  kyptest::EnsureModelStrings();
  kyptest::ScratchDir dir;
  for (const char* name : {"a/b.txt", "a\\b.txt", "CON.txt", "nul.tar.gz", "a.txt.", "a.txt", "DATA/x.txt", "data",
                           "bad\xFF.bin", "bad\xFE.bin", "con1.txt"})
    kyptest::WriteFile(dir / name, name);
  CFileGroup g;
  ScanNotes notes;
  g.AddFolder(dir.str(), dir.str(), true, &notes);
  using P = NameProblem;
  const std::string at = dir.str();
  const std::vector<NameFinding> expected = {
      {P::kTrailingDotOrSpace, "a.txt.", "", at}, {P::kForbiddenCharacter, "a\\b.txt", "", at},
      {P::kOutsideCp936, "bad\xFE.bin", "", at},  {P::kOutsideCp936, "bad\xFF.bin", "", at},
      {P::kReservedName, "CON.txt", "", at},      {P::kFileFolderTwin, "data", "DATA", at},
      {P::kReservedName, "nul.tar.gz", "", at}};
  EXPECT_EQ(notes.findings, expected);
  EXPECT_EQ(g.nameFindings, expected);
  EXPECT_EQ(Names(g), (std::vector<std::string>{"a\\b.txt", "a.txt", "a.txt.", "bad\xFE.bin", "bad\xFF.bin", "CON.txt",
                                                "con1.txt", "DATA\\x.txt", "nul.tar.gz"}));
  EXPECT_NE(g.Find("bad\xFE.bin"), g.Find("bad\xFF.bin"));
}

// A twin put beside a file of the project leaves the project's spelling alone: readme.txt keeps
// its own file and its settings, README.TXT is found and left out, though it comes first.
TEST(NameScan, RescanKeepsTheProjectsSpellingOfATwin) {
  kyptest::EnsureModelStrings();
  kyptest::ScratchDir dir;
  kyptest::WriteFile(dir / "readme.txt", "mine");
  CFileGroup before;
  before.AddFolder(dir.str(), dir.str(), false);
  before.items[0].shortcutName = "Readme";
  kyptest::WriteFile(dir / "README.TXT", "theirs");
  std::vector<std::string> added, removed;
  ScanNotes notes;
  const CFileGroup after = RescanGroup(dir.str(), false, before, &added, &removed, &notes);
  ASSERT_EQ(Names(after), std::vector<std::string>{"readme.txt"});
  EXPECT_EQ(after.items[0].shortcutName, "Readme");
  EXPECT_EQ(notes.findings,
            (std::vector<NameFinding>{{NameProblem::kCaseTwin, "README.TXT", "readme.txt", dir.str()}}));
  EXPECT_TRUE(after.nameFindings.empty());
  EXPECT_TRUE(added.empty());
  EXPECT_TRUE(removed.empty());
  // A first scan has no spelling of its own: the first found stays.
  CFileGroup first;
  first.AddFolder(dir.str(), dir.str(), false);
  EXPECT_EQ(Names(first), std::vector<std::string>{"README.TXT"});
}

TEST_F(ScanTest, SymbolicLinkLoopEndsTheDescent) {
  fs::create_directory_symlink(dir.path() / "sub", dir.path() / "sub" / "deep" / "back");
  CFileGroup g;
  g.AddFolder(dir.str(), dir.str(), true);
  EXPECT_EQ(Names(g), (std::vector<std::string>{"A.dll", "b.txt", "sub\\d.bmp", "sub\\deep\\c.ico", "z.exe"}));
}

// Only regular files and folders (links to them included) are taken: opening a pipe would block,
// a device would read for ever, and neither can be installed.
TEST_F(ScanTest, SpecialFilesAreLeftOut) {
  const std::string sub = dir.str() + "sub/";
  ASSERT_EQ(::mkfifo((sub + "pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", sub + "zero");
  fs::create_symlink("/dev/null", sub + "null");
  fs::create_symlink(dir.path() / "nowhere", sub + "dangling");
  fs::create_symlink(dir.path() / "b.txt", sub + "linked.txt");
  fs::create_directory_symlink(dir.path() / "sub" / "deep", sub + "linkdir");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = sub + "sock";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  CFileGroup g;
  ScanNotes notes;
  g.AddFolder(dir.str(), dir.str(), true, &notes);
  ::close(sock);
  EXPECT_TRUE(notes.unreadable.empty());
  EXPECT_EQ(Names(g), (std::vector<std::string>{"A.dll", "b.txt", "sub\\d.bmp", "sub\\deep\\c.ico",
                                                "sub\\linkdir\\c.ico", "sub\\linked.txt", "z.exe"}));
}

TEST_F(ScanTest, EscEmptiesTheGroupAndRaisesUserException) {
  host.escapeAtPump = 2;
  CFileGroup g;
  g.items = {CFileItem("old.txt")};
  EXPECT_THROW(g.AddFolder(dir.str(), dir.str(), true), CUserException);
  EXPECT_TRUE(g.items.empty());
  EXPECT_FALSE(g.HasIndex());
  EXPECT_EQ(host.statusLog.size(), 1u);  // no status text after the cancelled file
}

TEST_F(ScanTest, UnlistableFoldersAddNothingAndAreReported) {
  CFileGroup g;
  ScanNotes notes;
  g.AddFolder(dir.str() + "missing/", dir.str() + "missing/", true, &notes);
  EXPECT_TRUE(g.items.empty());
  EXPECT_EQ(notes.unreadable, std::vector<std::string>{dir.str() + "missing/"});

  // A subfolder that vanishes between the listing of its parent and its own listing.
  notes.unreadable.clear();
  host.onStatus = [&](size_t n) {
    if (n == 1) fs::remove_all(dir.path() / "sub");
  };
  g.AddFolder(dir.str(), dir.str(), true, &notes);
  EXPECT_EQ(Names(g), (std::vector<std::string>{"A.dll", "b.txt", "z.exe"}));
  EXPECT_EQ(notes.unreadable, std::vector<std::string>{dir.str() + "sub/"});
}

TEST_F(ScanTest, RescanKeepsSettingsAndListsChanges) {
  CFileGroup before;
  before.AddFolder(dir.str(), dir.str(), true);
  before.items[1].SetDestination(2);  // b.txt
  before.items[1].startMenuName = "B";
  before.items[4].flags |= fileflag::kDownload;  // z.exe

  fs::remove(dir.path() / "b.txt");
  kyptest::WriteFile(dir / "sub/new.txt", "n");
  std::vector<std::string> added{"SUB\\NEW.TXT"}, removed;
  ScanNotes notes;
  CFileGroup after = RescanGroup(dir.str(), true, before, &added, &removed, &notes);
  EXPECT_EQ(Names(after),
            (std::vector<std::string>{"A.dll", "sub\\d.bmp", "sub\\deep\\c.ico", "sub\\new.txt", "z.exe"}));
  EXPECT_EQ(after.items[4].flags, fileflag::kDefault | fileflag::kDownload);
  EXPECT_EQ(after.items[3], CFileItem("sub\\new.txt"));        // default options
  EXPECT_EQ(added, std::vector<std::string>{"SUB\\NEW.TXT"});  // not listed twice
  EXPECT_EQ(removed, std::vector<std::string>{"b.txt"});
  EXPECT_TRUE(notes.unreadable.empty());
  EXPECT_TRUE(after.HasIndex());

  // An empty folder name gives an empty group.
  EXPECT_TRUE(RescanGroup("", true, before, nullptr, nullptr, nullptr).items.empty());
}

TEST_F(ScanTest, RescanKeepsSettingsUnderTheNewCaseOfARenamedFile) {
  CFileGroup before;
  before.AddFolder(dir.str(), dir.str(), false);
  before.items[1].startMenuName = "Readme";
  fs::rename(dir.path() / "b.txt", dir.path() / "B.txt");
  std::vector<std::string> added, removed;
  CFileGroup after = RescanGroup(dir.str(), false, before, &added, &removed, nullptr);
  ASSERT_EQ(Names(after), (std::vector<std::string>{"A.dll", "B.txt", "z.exe"}));
  EXPECT_EQ(after.items[1].startMenuName, "Readme");
  EXPECT_TRUE(added.empty());
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(after.Find("b.TXT"), &after.items[1]);
}

TEST_F(ScanTest, CancelledOrUnreadableRescanKeepsTheGroup) {
  CFileGroup before;
  before.AddFolder(dir.str(), dir.str(), true);
  before.items[0].startMenuName = "Lib";

  host.escapeAtPump = host.pumps + 2;
  std::vector<std::string> added, removed;
  ScanNotes notes;
  CFileGroup after = RescanGroup(dir.str(), true, before, &added, &removed, &notes);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(after.HasIndex());
  EXPECT_EQ(notes.unreadable, std::vector<std::string>{dir.str()});
  EXPECT_TRUE(added.empty() && removed.empty());

  // A subfolder that cannot be listed, nothing else changed: the group is as it was, in its
  // order, and that subfolder is named.
  notes.unreadable.clear();
  host.onStatus = [&](size_t) { fs::remove_all(dir.path() / "sub"); };
  after = RescanGroup(dir.str(), true, before, &added, &removed, &notes);
  EXPECT_EQ(after, before);
  EXPECT_EQ(notes.unreadable, std::vector<std::string>{dir.str() + "sub/"});
  host.onStatus = nullptr;

  // A folder that is gone.
  notes.unreadable.clear();
  const std::string gone = dir.str() + "gone/";
  after = RescanGroup(gone, true, before, &added, &removed, &notes);
  EXPECT_EQ(after, before);
  EXPECT_EQ(notes.unreadable, std::vector<std::string>{gone});
  EXPECT_TRUE(added.empty() && removed.empty());
}

// A folder below the source folder that cannot be listed (here it vanishes between the listing
// of its parent and its own, as a folder without rights to it fails): only the items inside it
// stay as they were, with their settings and in the scan's place; new and vanished files
// elsewhere are taken and reported.
TEST_F(ScanTest, UnlistableSubfolderKeepsOnlyItsOwnItems) {
  kyptest::WriteFile(dir / "sub/deep/e.txt", "e");
  kyptest::WriteFile(dir / "sub/deep/more/f.txt", "f");
  CFileGroup before;
  before.AddFolder(dir.str(), dir.str(), true);
  ASSERT_EQ(Names(before), (std::vector<std::string>{"A.dll", "b.txt", "sub\\d.bmp", "sub\\deep\\c.ico",
                                                     "sub\\deep\\e.txt", "sub\\deep\\more\\f.txt", "z.exe"}));
  before.Find("sub\\deep\\c.ico")->startMenuName = "Icon";
  before.Find("b.txt")->startMenuName = "Readme";
  before.FreeIndex();  // a group as a project file leaves it: the rescan indexes a copy

  kyptest::WriteFile(dir / "new.txt", "n");
  kyptest::WriteFile(dir / "sub/dz.txt", "n");  // after the unlistable folder in the scan's order
  kyptest::WriteFile(dir / "sub/deep/g.txt", "never seen");
  fs::remove(dir / "z.exe");
  // The fourth file met is sub/d.bmp: sub is listed already, sub/deep not yet.
  const size_t met = host.statusLog.size();
  host.onStatus = [&](size_t n) {
    if (n == met + 4) fs::remove_all(dir.path() / "sub" / "deep");
  };
  std::vector<std::string> added, removed;
  ScanNotes notes;
  const CFileGroup after = RescanGroup(dir.str(), true, before, &added, &removed, &notes);
  EXPECT_EQ(Names(after), (std::vector<std::string>{"A.dll", "b.txt", "new.txt", "sub\\d.bmp", "sub\\deep\\c.ico",
                                                    "sub\\deep\\e.txt", "sub\\deep\\more\\f.txt", "sub\\dz.txt"}));
  EXPECT_EQ(after.Find("sub\\deep\\c.ico")->startMenuName, "Icon");
  EXPECT_EQ(after.Find("b.txt")->startMenuName, "Readme");
  EXPECT_EQ(*after.Find("new.txt"), CFileItem("new.txt"));
  EXPECT_EQ(added, (std::vector<std::string>{"new.txt", "sub\\dz.txt"}));
  EXPECT_EQ(removed, std::vector<std::string>{"z.exe"});
  EXPECT_EQ(notes.unreadable, std::vector<std::string>{dir.str() + "sub/deep/"});
  EXPECT_TRUE(after.HasIndex());
  EXPECT_EQ(after.Find("SUB\\DEEP\\E.TXT"), &after.items[5]);
}

// A folder the rescan cannot list keeps its items, and with them the names a build stops on: the
// folder's own and those inside it. One fixed on disk elsewhere is gone.
TEST_F(ScanTest, UnlistableSubfolderKeepsItsNamesABuildStopsOn) {
  kyptest::WriteFile(dir / "sub/lpt1/CON.txt", "c");
  kyptest::WriteFile(dir / "sub/lpt1/x.txt", "x");
  kyptest::WriteFile(dir / "AUX.txt", "a");
  CFileGroup before;
  before.AddFolder(dir.str(), dir.str(), true);
  using P = NameProblem;
  const std::vector<NameFinding> kept = {{P::kReservedName, "sub/lpt1", "", dir.str()},
                                         {P::kReservedName, "sub/lpt1/CON.txt", "", dir.str()}};
  ASSERT_EQ(before.nameFindings.size(), 3u);
  ASSERT_EQ(std::vector<NameFinding>(before.nameFindings.begin() + 1, before.nameFindings.end()), kept);

  fs::remove(dir / "AUX.txt");
  // The third file met is sub/d.bmp: sub is listed already, sub/lpt1 not yet.
  const size_t met = host.statusLog.size();
  host.onStatus = [&](size_t n) {
    if (n == met + 3) fs::remove_all(dir.path() / "sub" / "lpt1");
  };
  std::vector<std::string> added, removed;
  ScanNotes notes;
  const CFileGroup after = RescanGroup(dir.str(), true, before, &added, &removed, &notes);
  ASSERT_EQ(notes.unreadable, std::vector<std::string>{dir.str() + "sub/lpt1/"});
  EXPECT_NE(after.Find("sub\\lpt1\\CON.txt"), nullptr);
  EXPECT_EQ(after.nameFindings, kept);
}

TEST_F(ScanTest, UnreadableFolderWithoutRootRights) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  fs::permissions(dir.path() / "sub" / "deep", fs::perms::none);
  CFileGroup g;
  ScanNotes notes;
  g.AddFolder(dir.str(), dir.str(), true, &notes);
  fs::permissions(dir.path() / "sub" / "deep", fs::perms::owner_all);
  EXPECT_EQ(notes.unreadable, std::vector<std::string>{dir.str() + "sub/deep/"});

  // A rescan without rights to it keeps its items; a new file beside it is taken and reported.
  CFileGroup before;
  before.AddFolder(dir.str(), dir.str(), true);
  kyptest::WriteFile(dir / "sub/new.txt", "n");
  fs::permissions(dir.path() / "sub" / "deep", fs::perms::none);
  std::vector<std::string> added, removed;
  notes.unreadable.clear();
  const CFileGroup after = RescanGroup(dir.str(), true, before, &added, &removed, &notes);
  fs::permissions(dir.path() / "sub" / "deep", fs::perms::owner_all);
  EXPECT_EQ(Names(after),
            (std::vector<std::string>{"A.dll", "b.txt", "sub\\d.bmp", "sub\\deep\\c.ico", "sub\\new.txt", "z.exe"}));
  EXPECT_EQ(added, std::vector<std::string>{"sub\\new.txt"});
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(notes.unreadable, std::vector<std::string>{dir.str() + "sub/deep/"});
}
