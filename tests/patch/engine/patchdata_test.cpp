/*
 * Tests how CPatchData saves and loads its settings file: the defaults, byte-exact round trips,
 * which schema words are accepted, how stored texts merge into the defaults, how lists are
 * replaced, and how truncated, damaged or unencodable data fails. Builder writes the expected
 * bytes field by field. SettingsFile uses Builder to assemble a whole file from a Fixture. Save
 * and Load run Serialize over an in-memory archive, so each test can compare what it saves against
 * what SettingsFile builds. Each test runs under a HeadlessHost that records message boxes.
 */
#include "patch/engine/patchdata.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fennick_strings.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/text.h"
#include "testutil.h"

namespace kyp::fennick {
namespace {

// Builds settings-file bytes field by field, apart from the code under test.
struct Builder {
  std::string b;
  Builder& u8(uint8_t v) {
    b.push_back(static_cast<char>(v));
    return *this;
  }
  // Little-endian, low byte first: u16(0x1234) appends 0x34 then 0x12, and u32 chains two u16
  // calls the same way.
  Builder& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Builder& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  // A string with the shortest prefix, or with a longer form when asked.
  Builder& str(const std::string& utf8, int form = 0) {
    // The text is encoded to CP936 before it is measured, so the length prefix counts encoded
    // bytes, not UTF-8 bytes.
    const std::string s = ToCp936(utf8);
    // Form 0 with fewer than 255 bytes writes a single length byte. Form 1, or a length from 255
    // to 0xFFFD, writes 0xFF and then a 16-bit length. Anything else writes 0xFF, 0xFFFF and a
    // 32-bit length. Example: a 300-byte string in form 0 becomes FF 2C 01 followed by the text.
    if (form == 0 && s.size() < 255) u8(static_cast<uint8_t>(s.size()));
    else if (form <= 1 && s.size() < 0xFFFE) u8(0xFF).u16(static_cast<uint16_t>(s.size()));
    else u8(0xFF).u16(0xFFFF).u32(static_cast<uint32_t>(s.size()));
    b += s;
    return *this;
  }
  // Counts below 0xFFFF take two bytes. 0xFFFF itself and anything larger are written as the
  // 0xFFFF escape followed by a 32-bit count.
  Builder& count(uint32_t n) { return n < 0xFFFF ? u16(static_cast<uint16_t>(n)) : u16(0xFFFF).u32(n); }
  Builder& raw(const std::string& s) {
    b += s;
    return *this;
  }
};

// The font record is five 32-bit fields (height first, weight 700 last), eight single bytes, and
// the face name copied into 32 zero bytes. A negative height such as -40 goes out as its
// two's-complement bytes.
std::string FontBytes(int32_t height, const char* face) {
  Builder f;
  f.u32(static_cast<uint32_t>(height)).u32(0).u32(0).u32(0).u32(700);
  f.u8(0).u8(1).u8(0).u8(134).u8(0).u8(0).u8(2).u8(0);
  std::string name(32, '\0');
  std::memcpy(name.data(), face, std::strlen(face));
  return f.b + name;
}

struct Fixture {
  // The default field values describe the current layout, which Save is expected to reproduce byte
  // for byte.
  uint32_t schema = 0x10002;
  std::vector<std::vector<std::string>> texts;  // empty: the default counts with marked texts
  bool withFont = true;
  int stringForm = 0;
};

// A whole settings file with one file item (two zones) and two old folders.
std::string SettingsFile(const Fixture& fx) {
  Builder b;
  b.u32(fx.schema).str("/data/新版本/", fx.stringForm).u32(0);
  b.count(2);
  // Only some strings take fx.stringForm; the others always use the short prefix. A long-form
  // fixture therefore mixes both forms in one file.
  b.str("bin\\程序.exe", fx.stringForm).u32(0).u32(0).u32(0x7001).u32(1).u32(2).u32(2).u32(0).str("cd1");
  // Two zones made of 32-bit fields and strings. The first zone's pattern text "'SN',0x00" is read
  // back as the bytes S, N, 0.
  b.count(2).u32(1).u32(1).str("'SN',0x00").str("16").u32(0).u32(0).str("0x200").str("4");
  // The second item has an empty media folder and a zone count of zero.
  b.str("gone.dll").u32(0).u32(1).u32(0x7001).u32(0).u32(0).u32(1).u32(1).str("").count(0);
  b.str("产品 X", fx.stringForm);
  std::vector<std::vector<std::string>> texts = fx.texts;
  // With no fixture texts, every group is filled to its default count. Each entry is a two-line
  // text naming its group and index, so group 6, entry 33 becomes "文字 6.33\n第二行", which the
  // round-trip test checks.
  if (texts.empty()) {
    for (int g = 0; g < CPatchData::kGroupCount; ++g) {
      texts.emplace_back();
      for (size_t e = 0; e < CPatchData::DefaultTextCount(g); ++e)
        texts[g].push_back(Format("文字 %d.%zu\n第二行", g, e));
    }
  }
  // The number of groups is written from the fixture, not from kGroupCount, so a fixture can store
  // more groups or fewer.
  b.count(static_cast<uint32_t>(texts.size()));
  for (const auto& group : texts) {
    b.count(static_cast<uint32_t>(group.size()));
    for (const auto& t : group) b.str(t, fx.stringForm);
  }
  b.str("/pics/wizard.bmp").str("").str("背景标题").str("/pics/app.ico");
  b.u32(0).u32(1);
  // The font record is left out only when a fixture turns it off, as the oldest-schema case does.
  if (fx.withFont) b.raw(FontBytes(-40, "SimSun"));
  b.str("#Program Files#\\产品").u32(2).str("Software\\Maker\\Product").str("Path");
  b.str("product.ini").str("Setup").str("Dir").str("/out/patch.exe");
  // Two old folders follow, then two closing 32-bit words. The second of these is read back as
  // flags 0x0D.
  b.count(2).str("/data/v1/").str("/data/v2/");
  b.u32(1).u32(0x0D);
  return b.b;
}

std::string Save(const CPatchData& data) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  // Serialize is not const, hence the cast. The archive is closed before the buffer is read, so
  // everything written is in the memory file.
  const_cast<CPatchData&>(data).Serialize(ar);
  ar.Close();
  return std::string(file.data().begin(), file.data().end());
}

void Load(CPatchData& data, const std::string& bytes) {
  CMemFile file(bytes.data(), bytes.size());
  CArchive ar(&file, CArchive::load);
  // Exceptions thrown by Serialize propagate unchanged to the test that called Load.
  data.Serialize(ar);
}

class Settings : public ::testing::Test {
 protected:
  void SetUp() override { fennicktest::UseFennickStrings(); }
  HeadlessHost host_;
  // Declared after host_, so it is destroyed first and host_ stays alive for as long as it is
  // current.
  ScopedHost useHost_{&host_};
};

TEST_F(Settings, Defaults) {
  const CPatchData d;
  EXPECT_EQ(d.productTitle, "我的产品");
  EXPECT_EQ(d.backgroundTitle, "我的产品");
  EXPECT_EQ(d.includeSubdirs, 1u);
  EXPECT_EQ(d.windowStyle, 1u);
  EXPECT_EQ(d.reserved, 1u);
  EXPECT_EQ(d.platform, 1u);
  EXPECT_EQ(d.flags, 0u);
  EXPECT_EQ(d.titleFont.lfHeight, 50);
  EXPECT_EQ(d.titleFont.lfWeight, 900);
  EXPECT_EQ(d.titleFont.lfItalic, 1);
  EXPECT_EQ(d.titleFont.lfCharSet, 1);
  EXPECT_EQ(d.titleFont.lfQuality, 2);
  EXPECT_EQ(d.titleFont.FaceName(), "Arial");
  // Per-group default counts that add up to 66. The descriptions have the same shape as the texts.
  const size_t counts[] = {5, 2, 5, 5, 3, 5, 34, 7};
  ASSERT_EQ(d.texts.size(), 8u);
  size_t total = 0;
  for (int g = 0; g < 8; ++g) {
    EXPECT_EQ(d.texts[g].size(), counts[g]);
    EXPECT_EQ(d.descriptions[g].size(), counts[g]);
    total += d.texts[g].size();
  }
  EXPECT_EQ(total, 66u);
  EXPECT_EQ(d.texts[0][0], "欢迎");
  EXPECT_EQ(d.texts[0][1], "欢迎使用 #title 升级程序。");
  EXPECT_EQ(d.texts[1][1], " ");
  EXPECT_EQ(d.texts[6][33], "文件包含无效数据。");
}

TEST_F(Settings, FileRoundTripsToIdenticalBytes) {
  const std::string bytes = SettingsFile({});
  CPatchData d;
  Load(d, bytes);
  EXPECT_EQ(d.newDir, "/data/新版本/");
  EXPECT_EQ(d.includeSubdirs, 0u);
  ASSERT_EQ(d.files.size(), 2u);
  EXPECT_EQ(d.files[0].name, "bin\\程序.exe");
  EXPECT_EQ(d.files[0].GetOptionCode(), "WEa.z");
  EXPECT_EQ(d.files[0].mediaSubdir, "cd1");
  ASSERT_EQ(d.files[0].zones.size(), 2u);
  EXPECT_EQ(d.files[0].zones[0].PatternBytes(), (std::vector<uint8_t>{'S', 'N', 0}));
  EXPECT_EQ(d.files[0].zones[1].copyFromInstalled, 0u);
  EXPECT_EQ(d.files[1].GetOptionCode(), "niIr.");
  EXPECT_EQ(d.productTitle, "产品 X");
  EXPECT_EQ(d.texts[6][33], "文字 6.33\n第二行");
  EXPECT_EQ(d.wizardBitmap, "/pics/wizard.bmp");
  EXPECT_EQ(d.backgroundTitle, "背景标题");
  EXPECT_EQ(d.icon, "/pics/app.ico");
  EXPECT_EQ(d.windowStyle, 0u);
  EXPECT_EQ(d.titleFont.lfHeight, -40);
  EXPECT_EQ(d.titleFont.FaceName(), "SimSun");
  EXPECT_EQ(d.installDir, "#Program Files#\\产品");
  EXPECT_EQ(d.regRoot, 2u);
  EXPECT_EQ(d.iniEntry, "Dir");
  EXPECT_EQ(d.outputFile, "/out/patch.exe");
  EXPECT_EQ(d.oldDirs, (std::vector<std::string>{"/data/v1/", "/data/v2/"}));
  EXPECT_EQ(d.flags, 0x0Du);
  EXPECT_EQ(Save(d), bytes);

  // Run-time flags are not saved; loading clears build-after-open and keeps the others.
  d.rescan = d.buildAfterOpen = 1;
  EXPECT_EQ(Save(d), bytes);
  Load(d, bytes);
  EXPECT_EQ(d.buildAfterOpen, 0u);
  EXPECT_EQ(d.rescan, 1u);

  // Long string prefixes are accepted on reading; writing uses the shortest form again.
  Fixture longForms;
  // Form 2 forces the 32-bit prefix. Loading accepts it, and saving goes back to the shortest
  // form, so the bytes match the default fixture.
  longForms.stringForm = 2;
  CPatchData e;
  Load(e, SettingsFile(longForms));
  EXPECT_EQ(Save(e), bytes);
}

TEST_F(Settings, ReadingGates) {
  // Older schema without the font: the default font stays; saving writes the current layout.
  Fixture old;
  old.schema = 0x10000;
  old.withFont = false;
  CPatchData d;
  Load(d, SettingsFile(old));
  EXPECT_EQ(d.titleFont, CPatchData().titleFont);
  EXPECT_EQ(d.iniFile, "product.ini");
  // These values mirror FontBytes(-40, "SimSun") field by field, so the save can equal the
  // current-layout file.
  d.titleFont.lfHeight = -40;
  d.titleFont.lfWeight = 700;
  d.titleFont.lfItalic = 0;
  d.titleFont.lfUnderline = 1;
  d.titleFont.lfCharSet = 134;
  d.titleFont.SetFaceName("SimSun");
  EXPECT_EQ(Save(d), SettingsFile({}));

  Fixture mid;
  // The middle schema already carries the font record, so the face name loads from the file.
  mid.schema = 0x10001;
  CPatchData m;
  Load(m, SettingsFile(mid));
  EXPECT_EQ(m.titleFont.FaceName(), "SimSun");
  EXPECT_EQ(Save(m), SettingsFile({}));

  // Other schema words: "Incorrect version", a silent cancel, and nothing loaded.
  for (uint32_t schema : {0x10003u, 0xFFFFu, 0x0FFFFu, 0u, 0x20002u}) {
    SCOPED_TRACE(schema);
    Fixture bad;
    bad.schema = schema;
    CPatchData before;
    before.newDir = "/keep/";
    before.files.AddItem(CFileItem("keep.txt"));
    const std::string saved = Save(before);
    host_.messages.clear();
    EXPECT_THROW(Load(before, SettingsFile(bad)), CUserException);
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].text, "Incorrect version");
    EXPECT_EQ(host_.messages[0].flags, mb::OK);
    EXPECT_EQ(Save(before), saved);
  }
}

TEST_F(Settings, StoredTextsMergeIntoTheDefaults) {
  Fixture fx;
  // Nine groups are stored. Group 0's extra entries are dropped, shorter groups keep the defaults
  // for their missing entries, and the ninth group is ignored.
  fx.texts = {{"g0e0", "g0e1", "g0e2", "g0e3", "g0e4", "extra 5", "extra 6"},
              {"g1e0"},
              {},
              {},
              {},
              {},
              {"misc 0", "misc 1"},
              {"b0", "b1", "b2", "b3", "b4", "b5", "b6"},
              {"group 8"}};
  CPatchData d;
  Load(d, SettingsFile(fx));
  const CPatchData defaults;
  EXPECT_EQ(d.texts[0], (std::vector<std::string>{"g0e0", "g0e1", "g0e2", "g0e3", "g0e4"}));
  EXPECT_EQ(d.texts[1][0], "g1e0");
  EXPECT_EQ(d.texts[1][1], defaults.texts[1][1]);
  EXPECT_EQ(d.texts[2], defaults.texts[2]);
  EXPECT_EQ(d.texts[6].size(), 34u);
  EXPECT_EQ(d.texts[6][1], "misc 1");
  EXPECT_EQ(d.texts[6][2], defaults.texts[6][2]);
  EXPECT_EQ(d.texts.size(), 8u);
  // Descriptions are never taken from the file.
  EXPECT_EQ(d.descriptions, defaults.descriptions);

  // The next save writes the default counts.
  CPatchData again;
  Load(again, Save(d));
  EXPECT_EQ(again.texts, d.texts);
  const std::string saved = Save(d);
  Fixture counted;
  counted.texts = d.texts;
  // After merging, each group holds exactly the default count, so rebuilding from those texts
  // gives the same bytes.
  EXPECT_EQ(saved, SettingsFile(counted));
}

TEST_F(Settings, LoadingReplacesListsAndTruncationFailsCleanly) {
  const std::string bytes = SettingsFile({});
  CPatchData d;
  // Stale items and folders show that loading replaces the lists instead of adding to them.
  d.files.AddItem(CFileItem("stale.txt"));
  d.oldDirs = {"/stale/"};
  Load(d, bytes);
  EXPECT_EQ(d.files.size(), 2u);
  EXPECT_EQ(d.files.FindByName("stale.txt"), nullptr);
  EXPECT_EQ(d.oldDirs.size(), 2u);

  CPatchData target;
  target.newDir = "/untouched/";
  const std::string before = Save(target);
  // Every prefix, including the empty one, must fail with endOfFile. Afterwards the target must
  // still save exactly as before.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    try {
      Load(target, bytes.substr(0, cut));
      ADD_FAILURE() << "a file cut at " << cut << " loaded";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.cause(), CFileException::endOfFile) << cut;
    }
  }
  EXPECT_EQ(Save(target), before);

  // Hostile counts meet the end of the file.
  Builder hostile;
  // After the header, a 0xFFFF escape claims 0xFFFFFFF0 items, but only one short string follows.
  hostile.u32(0x10002).str("x").u32(1).u16(0xFFFF).u32(0xFFFFFFF0u).str("a");
  EXPECT_THROW(Load(target, hostile.b), CFileException);
}

// A NUL inside a stored folder would cut the path short wherever it reaches the system: the file
// is refused as damaged, named in the message.
TEST_F(Settings, ANulInAStoredPathIsRefusedNamingTheFile) {
  const std::string good = SettingsFile({});
  const std::string folder = ToCp936("/data/新版本/");
  const size_t at = good.find(folder);
  ASSERT_NE(at, std::string::npos);
  std::string bad = good;
  // The CP936 folder starts with the five bytes "/data", so at + 5 is the slash that follows them.
  bad[at + 5] = '\0';  // "/data\0新版本/"
  kyptest::ScratchDir dir;
  const std::string path = dir / "damaged.fns";
  kyptest::WriteFile(path, bad);
  CPatchData d;
  // A real file is used so that the error message can include its path.
  const std::string message = kyptest::ErrorMessage([&] {
    CFile f(path, CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    d.Serialize(ar);
  });
  EXPECT_NE(message.find(path), std::string::npos) << message;
}

TEST_F(Settings, CopyAndUnrepresentableText) {
  CPatchData a;
  Load(a, SettingsFile({}));
  a.rescan = 1;
  CPatchData b;
  // Copy carries rescan across as well, although Serialize does not write it.
  b.Copy(a);
  EXPECT_EQ(Save(b), Save(a));
  EXPECT_EQ(b.files, a.files);
  EXPECT_EQ(b.rescan, 1u);
  b.files[0].zones.clear();
  EXPECT_EQ(a.files[0].zones.size(), 2u);  // deep copy

  // The emoji cannot be encoded in CP936, so saving throws cCustomException, and its message names
  // the field "产品名称".
  a.productTitle = "产品 😀";
  try {
    Save(a);
    FAIL() << "saved";
  } catch (const cCustomException& e) {
    std::string message;
    e.GetErrorMessage(message);
    EXPECT_NE(message.find("产品名称"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace kyp::fennick
