// Version blocks: the version header with its word, strings, page sequence and wizard texts, the
// write operations and the uninstaller settings; every block also read by the block module.
#include "installer/build/versionblocks.h"

#include <gtest/gtest.h>

#include <functional>

#include "blocktest.h"
#include "installer/build/setupbuilder.h"
#include "platform/exceptions.h"

namespace kyp {
namespace {

using blocktest::Block;
using blocktest::Bytes;
using blocktest::Sz;
using blocktest::U16;
using blocktest::U32;

// The texts of group g in a version header payload.
std::vector<std::string> Group(const std::vector<uint8_t>& h, int g) {
  // The group offsets start at 86, four bytes per group. Each group is a 16-bit count followed by
  // that many NUL-terminated strings.
  size_t at = U32(h, 86 + 4 * g);
  const uint16_t n = U16(h, at);
  at += 2;
  std::vector<std::string> texts;
  for (uint16_t j = 0; j < n; ++j) {
    texts.push_back(Sz(h, at));
    // Sz returns decoded text, but the payload holds CP936 bytes, so the step is the encoded
    // length plus the NUL. A UTF-8 length would misstep on Chinese text.
    at += ToCp936(texts.back()).size() + 1;
  }
  return texts;
}

// SetUp fixes a name, a title and an install directory ending in #title. It removes the
// uninstaller and every item, so the word's bits start from a known state.
class VersionBlocks : public blocktest::BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    CData& v = Version();
    v.name = "完整版";
    v.productTitle = "产品";
    v.installDir = "#Program Files#\\#title";
    v.uninstallFile.clear();
    v.fileGroups.at(0).items.clear();
  }
  // The header is built anew on each call, so a test changes Version() and calls again.
  std::vector<uint8_t> Header() { return VersionHeaderPayload(Version(), project); }
  uint16_t Word() { return U16(Header(), 0); }
  CFileItem& AddItem(const std::string& name, uint32_t flags) {
    CFileItem item(name);
    item.flags = flags;
    Version().fileGroups.at(0).items.push_back(item);
    return Version().fileGroups[0].items.back();
  }
  // Writes into memory, then parses the blocks back so tests see their ids and bodies.
  std::vector<Block> Write() {
    CMemFile out;
    WriteVersionBlocks(Version(), project, out);
    return blocktest::ReadBlocks(out.data());
  }
  // The inner blocks of 0x1445.
  std::vector<Block> Inner() {
    // Every inner block must carry flag 0. The payload is parsed a second time for the returned
    // list.
    std::vector<uint8_t> p = UninstallSettingsPayload(Version(), project);
    for (const Block& b : blocktest::ReadBlocks(p)) EXPECT_EQ(b.flag, 0);
    return blocktest::ReadBlocks(p);
  }
};

TEST_F(VersionBlocks, HeaderFieldsAndStrings) {
  CData& v = Version();
  // Only the low 16 bits of the options reach the word: 0x12345 gives 0x2345, and the 0x10000 bit
  // is dropped.
  v.installOptions = 0x12345 | installopt::kUninstallMenuAllUsers;
  // The mask is written unchanged at offset 4: 0x20000000 | 0x10 is 0x20000010, so kConfirm is bit
  // 4.
  v.pageHideMask = 0x20000000 | (1u << pagekind::kConfirm);
  v.dirSourceRoot = 1;
  v.dirSourceKey = "Software\\Maker";
  v.dirSourceValue = "Dir";
  v.dirSourceIniFile = "a.ini";
  v.dirSourceIniSection = "S";
  v.dirSourceIniEntry = "E";
  const std::vector<uint8_t> h = Header();

  // No shortcut at all: install options bit 8 decides the all-users bit.
  EXPECT_EQ(U16(h, 0), (0x2345 | 0x100 | verword::kAllUsers | verword::kDirEndsWithTitle) & 0xFFFF);
  EXPECT_EQ(U16(h, 2), 0u);
  EXPECT_EQ(U32(h, 4), 0x20000010u);
  for (size_t at : {8, 20, 28, 52}) EXPECT_EQ(U32(h, at), 0u) << at;
  EXPECT_EQ(U32(h, 16), kVersionMarker1);
  EXPECT_EQ(U32(h, 36), kVersionMarker2);
  EXPECT_NE(kVersionMarker1, kVersionMarker2);
  // The strings start at 146. Worked: 产品 is four CP936 bytes plus a NUL, so the name is at 151;
  // 完整版 is six plus a NUL, so the directory is at 158.
  EXPECT_EQ(U32(h, 12), 146u);
  EXPECT_EQ(Sz(h, 146), "产品");
  EXPECT_EQ(U32(h, 24), 146u + 5);
  EXPECT_EQ(Sz(h, U32(h, 24)), "完整版");
  EXPECT_EQ(U32(h, 32), 146u + 5 + 7);
  EXPECT_EQ(Sz(h, U32(h, 32)), "#Program Files#\\产品");
  EXPECT_EQ(U32(h, 40), 1u);
  EXPECT_EQ(Sz(h, U32(h, 44)), "Software\\Maker");
  EXPECT_EQ(Sz(h, U32(h, 48)), "Dir");
  EXPECT_EQ(Sz(h, U32(h, 56)), "a.ini");
  EXPECT_EQ(Sz(h, U32(h, 60)), "S");
  EXPECT_EQ(Sz(h, U32(h, 64)), "E");
  // E is one byte plus its NUL, which puts the group table's first offset two bytes after E.
  EXPECT_EQ(U32(h, 64) + 2, U32(h, 86));  // the texts follow the strings
  // Page sequence: 0, 3, 5, 6 (4 hidden), 0xFF, zeros.
  std::vector<uint8_t> seq(h.begin() + 68, h.begin() + 86);
  EXPECT_EQ(seq, std::vector<uint8_t>({0, 3, 5, 6, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // 86 plus thirteen group offsets of four bytes ends at 138. The eight bytes up to 146 stay zero.
  EXPECT_EQ(std::vector<uint8_t>(h.begin() + 138, h.begin() + 146), std::vector<uint8_t>(8, 0));

  // Empty strings have offset 0.
  v.productTitle.clear();
  v.name.clear();
  v.installDir.clear();
  v.dirSourceKey.clear();
  v.dirSourceIniSection.clear();
  const std::vector<uint8_t> e = Header();
  // Value, ini file and entry are still set, yet their offsets are zero too. An empty key drops
  // its root and value, and an empty section drops the ini file and entry.
  for (size_t at : {12, 24, 32, 40, 44, 48, 56, 60, 64}) EXPECT_EQ(U32(e, at), 0u) << at;
  // With no string written, the first text group starts right at 146.
  EXPECT_EQ(U32(e, 86), 146u);
}

// The flag test ignores case, but only #title and #Title are replaced; #TITLE sets the flag and
// stays as written. #title followed by \bin is replaced but sets no flag.
TEST_F(VersionBlocks, InstallDirectoryEndingWithTheTitle) {
  struct Case {
    const char* dir;
    bool flag;
    const char* written;
  };
  const Case cases[] = {
      {"#Program Files#\\#title", true, "#Program Files#\\产品"},
      {"#Program Files#\\#TITLE", true, "#Program Files#\\#TITLE"},
      {"#Program Files#\\#Title", true, "#Program Files#\\产品"},
      {"#Program Files#\\#title\\bin", false, "#Program Files#\\产品\\bin"},
      {"C:\\Fixed", false, "C:\\Fixed"},
  };
  for (const Case& c : cases) {
    Version().installDir = c.dir;
    const std::vector<uint8_t> h = Header();
    EXPECT_EQ((U16(h, 0) & verword::kDirEndsWithTitle) != 0, c.flag) << c.dir;
    EXPECT_EQ(Sz(h, U32(h, 32)), c.written);
  }
}

// For roots 2 and 4, a leading Software64 in any case is written as Software and sets kSoftware64.
// Root 1 keeps it, and Software6 is no match. The root itself is written as given.
TEST_F(VersionBlocks, DirectorySourceKeyUnderSoftware64) {
  struct Case {
    int32_t root;
    const char* key;
    bool flag;
    const char* written;
  };
  const Case cases[] = {
      {2, "Software64\\Maker\\P", true, "Software\\Maker\\P"},
      {4, "SOFTWARE64\\Maker", true, "Software\\Maker"},
      {2, "Software64", true, "Software"},
      {1, "Software64\\Maker", false, "Software64\\Maker"},
      {2, "Software6", false, "Software6"},
  };
  for (const Case& c : cases) {
    Version().dirSourceRoot = c.root;
    Version().dirSourceKey = c.key;
    const std::vector<uint8_t> h = Header();
    EXPECT_EQ((U16(h, 0) & verword::kSoftware64) != 0, c.flag) << c.key;
    EXPECT_EQ(U32(h, 40), static_cast<uint32_t>(c.root));
    EXPECT_EQ(Sz(h, U32(h, 44)), c.written);
  }
  // A value name without a key is not written, nor is the root.
  Version().dirSourceKey.clear();
  Version().dirSourceValue = "Dir";
  EXPECT_EQ(U32(Header(), 40), 0u);
  EXPECT_EQ(U32(Header(), 48), 0u);
}

TEST_F(VersionBlocks, FinishPageViewAndRun) {
  // Timing 3 sets no finish bit. Only items at timing 4 count.
  const uint32_t timing4 = 4u << fileflag::kTimingShift, timing3 = 3u << fileflag::kTimingShift;
  AddItem("a.exe", fileflag::kDefault | timing3 | fileflag::kView);
  EXPECT_EQ(Word() & (verword::kViewAtFinish | verword::kRunAtFinish), 0);
  AddItem("sub\\read me.txt", fileflag::kDefault | timing4 | fileflag::kView);
  AddItem("second.txt", fileflag::kDefault | timing4 | fileflag::kView);
  EXPECT_EQ(Word() & (verword::kViewAtFinish | verword::kRunAtFinish), verword::kViewAtFinish);
  const FinishActions a = FindFinishActions(Version());
  // With two view files at timing 4, the first in item order is named.
  EXPECT_EQ(a.viewFile, "sub\\read me.txt");
  // A timing-4 item without kView adds the run bit.
  AddItem("run.exe", fileflag::kDefault | timing4);
  EXPECT_EQ(Word() & (verword::kViewAtFinish | verword::kRunAtFinish), verword::kViewAtFinish | verword::kRunAtFinish);
}

// The expected values fit one rule. With no shortcut at all, options bit 8 decides. Once shortcuts
// exist, the bit is set when one of them is for all users: an item's by the all-users flag of its
// own kind, the uninstaller's by bit 8. Flags on an item with no shortcut names count for nothing.
TEST_F(VersionBlocks, ShortcutsForAllUsers) {
  struct Case {
    bool uninstallerIcon, bit8;
    const char* menu;  // start-menu icon name of the one item, "" none
    const char* link;  // desktop shortcut name
    uint32_t itemFlags;
    bool allUsers;
  };
  const Case cases[] = {
      {false, false, "", "", 0, false},
      {false, true, "", "", 0, true},  // no shortcut at all: bit 8 decides
      {true, true, "", "", 0, true},
      {true, false, "", "", 0, false},
      {false, true, "Prog", "", 0, false},  // bit 8 alone does not count once shortcuts exist
      {false, false, "Prog", "", fileflag::kStartMenuAllUsers, true},
      {false, false, "", "Link", fileflag::kShortcutAllUsers, true},
      {false, false, "", "Link", fileflag::kStartMenuAllUsers, false},
      {false, false, "", "", fileflag::kStartMenuAllUsers | fileflag::kShortcutAllUsers, false},
      {true, true, "Prog", "", 0, true},
  };
  for (const Case& c : cases) {
    CData& v = Version();
    v.fileGroups[0].items.clear();
    // The uninstaller has an icon only when both its file and its shortcut name are set.
    v.uninstallFile = c.uninstallerIcon ? "Uninstal.exe" : "";
    v.uninstallShortcut = c.uninstallerIcon ? "卸载" : "";
    v.installOptions = c.bit8 ? installopt::kUninstallMenuAllUsers : 0;
    CFileItem& item = AddItem("a.exe", fileflag::kAllWindows | c.itemFlags);
    item.startMenuName = c.menu;
    item.shortcutName = c.link;
    EXPECT_EQ((Word() & verword::kAllUsers) != 0, c.allUsers)
        << c.uninstallerIcon << c.bit8 << c.menu << c.link << " " << c.itemFlags;
  }
}

TEST_F(VersionBlocks, WizardTexts) {
  CData& v = Version();
  CWizTextArray& t = v.texts;
  t[0][0] = "欢迎使用 #title";
  t[0][1] = "#Title 安装\r\n第二行\r\n";
  // Only spaces, tabs and line breaks, so it is written as an empty string.
  t[0][2] = "  \r\n\t ";
  t[6][6] = "查看 %s";
  t[6][7] = "运行 #title";
  // The uninstaller group is written empty whatever it holds.
  t[wiztext::kUninstaller] = {"卸载 #title"};
  t[11] = {"保留"};
  const std::vector<uint8_t> h = Header();
  const std::vector<std::string> welcome = Group(h, 0);
  EXPECT_EQ(welcome[0], "欢迎使用 产品");
  // \r\n becomes \n, and #Title is replaced as well.
  EXPECT_EQ(welcome[1], "产品 安装\n第二行\n");
  EXPECT_EQ(welcome[2], "");
  // A group keeps its count even where texts are written empty.
  EXPECT_EQ(welcome.size(), t[0].size());
  // Without a view or run file, both finish captions are written empty.
  EXPECT_EQ(Group(h, 6)[6], "");  // no view file
  EXPECT_EQ(Group(h, 6)[7], "");  // no run file
  EXPECT_TRUE(Group(h, wiztext::kUninstaller).empty());
  EXPECT_EQ(Group(h, 11), std::vector<std::string>{"保留"});
  EXPECT_TRUE(Group(h, 12).empty());
  // Groups follow one another; the last one ends the payload.
  for (int g = 0; g + 1 < kWizTextGroups; ++g) EXPECT_LT(U32(h, 86 + 4 * g), U32(h, 90 + 4 * g));
  // Group 12 is empty, so it is only its two-byte count, and the payload ends there.
  EXPECT_EQ(U32(h, 86 + 4 * 12) + 2, h.size());

  // With a view file the caption takes its name for the first "%s", literally.
  AddItem("sub\\read me.txt", fileflag::kDefault | (4u << fileflag::kTimingShift) | fileflag::kView);
  AddItem("go.exe", fileflag::kDefault | (4u << fileflag::kTimingShift));
  // The view caption takes the file name without its folder.
  EXPECT_EQ(Group(Header(), 6)[6], "查看 read me.txt");
  EXPECT_EQ(Group(Header(), 6)[7], "运行 产品");
  struct Case {
    const char* caption;
    const char* shown;
  };
  // Only the first %s is replaced, and nothing else is read as a format. %%, %d, a second %s and
  // %n stay as they are, and #title is replaced as well.
  const Case cases[] = {
      {"%s", "read me.txt"},
      {"100%% %d %s %s %n", "100%% %d read me.txt %s %n"},
      {"看看", "看看"},
      {"#title: %s", "产品: read me.txt"},
  };
  for (const Case& c : cases) {
    t[6][6] = c.caption;
    EXPECT_EQ(Group(Header(), 6)[6], c.shown) << c.caption;
  }
}

TEST_F(VersionBlocks, UninstallerSettings) {
  // No uninstaller and no Control Panel entry: 0x123A with zero offsets, nothing else.
  Version().installOptions &= ~installopt::kControlPanelEntry;
  // With neither an uninstaller nor a Control Panel entry, only kUninstallFlags is written: three
  // 32-bit fields of zero.
  auto inner = Inner();
  ASSERT_EQ(blocktest::Ids(inner), std::vector<uint16_t>({blk::kUninstallFlags}));
  EXPECT_EQ(inner[0].body, std::vector<uint8_t>(12, 0));

  CData& v = Version();
  v.uninstallFlags = 1;
  project.wizTemplate.flags |= CWizTemplate::kXpTheme;
  v.runBeforeUninstall = "#InstallDir#\\停止.exe";
  v.urlAfterUninstall = "http://example.com/";
  v.registryKeysToDelete = {"HKEY_LOCAL_MACHINE\\Software\\A", "NoSeparator", "HKLM\\Software\\B", "hkey_users/x"};
  v.installOptions |= installopt::kControlPanelEntry;
  v.uninstallOtherFiles = ";a.txt,,b.txt;";
  inner = Inner();
  ASSERT_EQ(blocktest::Ids(inner),
            std::vector<uint16_t>({blk::kUninstallFlags, blk::kUninstallRegKeys, blk::kUninstallFiles}));

  const std::vector<uint8_t>& s = inner[0].body;
  // 3 comes from the flags set above together, not from uninstallFlags alone.
  EXPECT_EQ(U32(s, 0), 3u);
  // The program to run starts right after the three fields, at 12; offset 8 points at the URL.
  EXPECT_EQ(U32(s, 4), 12u);
  EXPECT_EQ(Sz(s, 12), "#InstallDir#\\停止.exe");
  EXPECT_EQ(Sz(s, U32(s, 8)), "http://example.com/");
  // The URL is 19 bytes plus a NUL, so the body ends 20 bytes past its offset.
  EXPECT_EQ(U32(s, 8) + 20, s.size());

  const std::vector<uint8_t>& k = inner[1].body;
  const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  struct Key {
    uint32_t root;
    std::string key;
  };
  // HKEY_LOCAL_MACHINE maps to 0x80000002, and hkey_users with a slash maps to 0x80000003, each
  // without its prefix. A key with no separator, or with the HKLM short form, keeps root 0 and its
  // whole text. The Control Panel entry appends the title's Uninstall key under 0x80000002 and
  // 0x80000001.
  const std::vector<Key> keys = {{0x80000002, "Software\\A"},      {0, "NoSeparator"},
                                 {0, "HKLM\\Software\\B"},         {0x80000003, "x"},
                                 {0x80000002, uninstall + "产品"}, {0x80000001, uninstall + "产品"}};
  ASSERT_EQ(U32(k, 0), keys.size());
  size_t at = 4;
  // Each record is a 32-bit root, a 16-bit length and the CP936 bytes with no NUL.
  for (const Key& key : keys) {
    EXPECT_EQ(U32(k, at), key.root) << key.key;
    const std::string bytes = ToCp936(key.key);
    ASSERT_EQ(U16(k, at + 4), bytes.size()) << key.key;
    EXPECT_EQ(std::string(k.begin() + at + 6, k.begin() + at + 6 + bytes.size()), bytes);
    at += 6 + bytes.size();
  }
  EXPECT_EQ(at, k.size());

  // The list is split at ; and , with empty pieces dropped. Each name ends in a NUL, and one more
  // NUL ends the list.
  EXPECT_EQ(inner[2].body, Bytes(std::string("a.txt\0b.txt\0\0", 13)));

  // Control Panel entry without a product title and no keys of the user's: no 0x1237. Blank
  // pieces of the file list are kept (not trimmed); a list of separators gives no 0x1239.
  v.registryKeysToDelete.clear();
  // With no title and no keys given, nothing is appended, so kUninstallRegKeys goes away.
  v.productTitle.clear();
  v.uninstallOtherFiles = " ,x";
  inner = Inner();
  ASSERT_EQ(blocktest::Ids(inner), std::vector<uint16_t>({blk::kUninstallFlags, blk::kUninstallFiles}));
  EXPECT_EQ(inner[1].body, Bytes(std::string(" \0x\0\0", 5)));
  v.uninstallOtherFiles = ",;;,";
  // Only separators give no names, so there is no kUninstallFiles block.
  EXPECT_EQ(blocktest::Ids(Inner()), std::vector<uint16_t>({blk::kUninstallFlags}));
}

TEST_F(VersionBlocks, BlockOrderWithWriteOperations) {
  using V = std::vector<uint16_t>;
  // An empty write list produces no block of its own.
  EXPECT_EQ(blocktest::Ids(Write()), V({blk::kVersionHeader, blk::kUninstallSettings}));

  CData& v = Version();
  CIniInfo ini;
  ini.file = "a.ini";
  ini.section = "节";
  v.iniOps.push_back(ini);
  CFileInfo fi;
  fi.file = "b.txt";
  fi.text = "文本";
  v.fileOps.push_back(fi);
  EXPECT_EQ(blocktest::Ids(Write()),
            V({blk::kVersionHeader, blk::kIniWrites, blk::kFileStrings, blk::kUninstallSettings}));
  CRegInfo reg;
  reg.root = 2;
  reg.key = "Software\\A";
  v.regOps.push_back(reg);
  const auto blocks = Write();
  // The registry block comes before the file strings even though the file operation was added
  // first.
  EXPECT_EQ(blocktest::Ids(blocks), V({blk::kVersionHeader, blk::kIniWrites, blk::kRegistryWrites, blk::kFileStrings,
                                       blk::kUninstallSettings}));
  // The write operations' payloads, with the block's XOR undone.
  EXPECT_EQ(blocks[1].body, v.iniOps.SetupPayload());
  EXPECT_EQ(blocks[2].body, v.regOps.SetupPayload());
  EXPECT_EQ(blocks[3].body, v.fileOps.SetupPayload());
  EXPECT_EQ(blocks[0].body, Header());
}

TEST_F(VersionBlocks, TextsTheCodePageCannotHoldAreRefusedByField) {
  // bad holds a plain A and a space, followed by bytes the code page cannot hold.
  const std::string bad = "A \xF0\x9F\x98\x80";
  struct Case {
    std::function<void(CData&)> set;
    const char* field;
  };
  const Case cases[] = {
      {[&](CData& v) { v.productTitle = bad; }, "产品标题"},
      {[&](CData& v) { v.installDir = bad; }, "安装目录"},
      {[&](CData& v) { v.texts[3][2] = bad; }, "向导文本 (第 3 组第 2 项)"},
      {[&](CData& v) { v.registryKeysToDelete = {bad}; }, "卸载时删除的注册表键"},
      {[&](CData& v) { v.uninstallOtherFiles = bad; }, "卸载时删除的其他文件"},
      {[&](CData& v) { v.runBeforeUninstall = bad; }, "卸载前运行的程序"},
  };
  for (const Case& c : cases) {
    // A fresh version for each case, so only the one field is bad.
    project.versions[0] = CData();
    c.set(Version());
    CMemFile out;
    try {
      WriteVersionBlocks(Version(), project, out);
      // Reached only if nothing was thrown.
      ADD_FAILURE() << c.field;
    } catch (const cCustomException& e) {
      std::string message;
      e.GetErrorMessage(message);
      // The message must name the field by its label.
      EXPECT_NE(message.find(c.field), std::string::npos) << message;
    }
    // The refusal comes before any byte is written.
    EXPECT_EQ(out.GetLength(), 0u) << c.field;  // nothing written half
  }
}

TEST_F(VersionBlocks, EveryBlockDecodedByTheReader) {
  // A second, default-constructed version is written after the first, so the reader also decodes
  // two versions back to back.
  project.versions.emplace_back();
  CData& v = Version();
  v.texts[6][6] = "查看 %s";
  v.texts[2][3] = "许可协议\r\n第二段 #Title";
  v.dirSourceRoot = 4;
  v.dirSourceKey = "software64\\制造商";
  v.uninstallOtherFiles = "a.log;b.log";
  v.registryKeysToDelete = {"HKEY_CURRENT_USER\\Software\\制造商"};
  v.installOptions |= installopt::kControlPanelEntry;
  AddItem("文档\\说明.txt", fileflag::kDefault | (4u << fileflag::kTimingShift) | fileflag::kView);
  CIniInfo ini;
  ini.file = "设置.ini";
  v.iniOps.push_back(ini);
  CRegInfo reg;
  reg.key = "Software\\A";
  reg.data = "数据";
  v.regOps.push_back(reg);
  CFileInfo fi;
  fi.positionKind = 1;
  fi.positionText = "'ab',13,10";
  v.fileOps.push_back(fi);

  CMemFile out;
  for (const CData& each : project.versions) WriteVersionBlocks(each, project, out);
  std::string json;
  ASSERT_EQ(Read(out.data(), &json), 0) << json;
  const std::string header = blocktest::JsonOf(json, blk::kVersionHeader);
  EXPECT_NE(header.find("\"title\": \"产品\""), std::string::npos) << header;
  // Root 4 with software64 in lower case reads back as Software and is flagged.
  EXPECT_NE(header.find("\"dir_source_key\": \"Software\\\\制造商\""), std::string::npos) << header;
  EXPECT_NE(header.find("\"software64\": true"), std::string::npos);
  EXPECT_NE(header.find("\"view_at_finish\": true"), std::string::npos);
  EXPECT_NE(header.find("\"查看 说明.txt\""), std::string::npos);
  EXPECT_NE(header.find("\"许可协议\\n第二段 产品\""), std::string::npos);
  EXPECT_NE(header.find("\"page_sequence\": [0, 10, 2, 3, 4, 5, 6]"), std::string::npos) << header;
  // No \r is left anywhere in the header.
  EXPECT_EQ(header.find("\\r"), std::string::npos);
  EXPECT_NE(blocktest::JsonOf(json, blk::kIniWrites).find("\"file\": \"设置.ini\""), std::string::npos);
  EXPECT_NE(blocktest::JsonOf(json, blk::kRegistryWrites).find("\"data\": \"数据\""), std::string::npos);
  // The position text 'ab',13,10 is stored as the bytes 0x61 0x62 0x0D 0x0A.
  EXPECT_NE(blocktest::JsonOf(json, blk::kFileStrings).find("\"pattern\": \"61620d0a\""), std::string::npos);
  const std::string uninstall = blocktest::JsonOf(json, blk::kUninstallSettings);
  EXPECT_NE(uninstall.find("\"other_files\": [\"a.log\", \"b.log\"]"), std::string::npos) << uninstall;
  // 2147483649 is 0x80000001 in decimal, the root that HKEY_CURRENT_USER maps to.
  EXPECT_NE(uninstall.find("[2147483649, \"Software\\\\制造商\"]"), std::string::npos) << uninstall;
  // The second version reads back with the name 默认.
  EXPECT_NE(blocktest::JsonOf(json, blk::kVersionHeader, 1).find("\"name\": \"默认\""), std::string::npos);
}

}  // namespace
}  // namespace kyp
