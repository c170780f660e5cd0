// Global blocks: the global header's fixed part, page records and strings, the page bitmaps, the
// background text and style and the pictures of the full-screen window; every block also read
// by the independent block module.
#include "installer/build/globalblocks.h"

#include <gtest/gtest.h>

#include "blocktest.h"
#include "installer/build/setupbuilder.h"
#include "installer/build/versionblocks.h"
#include "platform/exceptions.h"

namespace kyp {
namespace {

using blocktest::Block;
using blocktest::Bmp;
using blocktest::Bytes;
using blocktest::Sz;
using blocktest::U16;
using blocktest::U32;

// Header builds only the global block's payload and discards the bitmap paths it gathers, while
// Write runs the whole global block writer into memory. The page record offsets sit in a table
// from byte 126, four bytes per page kind.
class GlobalBlocks : public blocktest::BlockTest {
 protected:
  std::vector<uint8_t> Header(int forcedPage = -1) {
    std::vector<std::string> bitmaps;
    return GlobalHeaderPayload(project, forcedPage, bitmaps);
  }
  std::vector<uint8_t> Write(int forcedPage = -1) {
    CMemFile out;
    WriteGlobalBlocks(project, out, forcedPage);
    return out.data();
  }
  uint32_t PageOffset(const std::vector<uint8_t>& h, int kind) { return U32(h, 126 + 4 * kind); }
  // Writes picture bytes into the scratch folder and returns the path a project field can point
  // at.
  std::string Picture(const std::string& name, const std::string& bytes) {
    const std::string path = dir / name;
    kyptest::WriteFile(path, bytes);
    return path;
  }
};

// Bit 0x1000000 is always set, and each flag maps to its own bit. The last row sums them: kind 1
// gives 0x2, general 0x9 gives 0x10001, and window 0x13BF maps to
// 0x4+0x8+0x10+0x20+0x40+0x100+0x200+0x1000+0x2000+0x8000 = 0xB37C, so 0x101B37F.
TEST_F(GlobalBlocks, WindowWordFromKindAndFlags) {
  struct Case {
    int32_t kind;
    uint32_t general, window, word;
  };
  const Case cases[] = {
      {0, 0, 0, 0x1000000},
      {1, 0, 0, 0x1000002},
      {2, 0, 0, 0x1004000},
      {0, 0x1, 0, 0x1000001},
      {0, 0x8, 0, 0x1010000},
      {0, 0x2 | 0x4, 0, 0x1000000},  // invoker's rights and separate parts are not in the word
      {0, 0, 0x1, 0x1000004},
      {0, 0, 0x2, 0x1000008},
      {0, 0, 0x4, 0x1000010},
      {0, 0, 0x8, 0x1000020},
      {0, 0, 0x80, 0x1000040},
      {0, 0, 0x10, 0x1000100},
      {0, 0, 0x20, 0x1000200},
      {0, 0, 0x100, 0x1001000},
      {0, 0, 0x200, 0x1002000},
      {0, 0, 0x1000, 0x1008000},
      {0, 0, 0x800 | 0x40 | 0x400, 0x1000000},  // text alignment and unused bits stay out
      {1, 0x9, 0x13BF, 0x101B37F},
  };
  for (const Case& c : cases) {
    project.windowKind = c.kind;
    project.generalFlags = c.general;
    project.windowFlags = c.window;
    EXPECT_EQ(WindowWord(project), c.word) << c.kind << " " << c.general << " " << c.window;
  }
}

TEST_F(GlobalBlocks, FixedPartAndRecords) {
  project.windowKind = windowkind::kFullScreen;
  project.windowFlags = 0x1;
  project.backgroundColor = 0x112233;
  project.backgroundColor2 = 0x445566;
  CWizTemplate& t = project.wizTemplate;
  t.width = 500;
  t.height = 400;
  t.flags = 0x3;
  t.buttonBarColor = 0xABCDEF;
  t.buttonBarHeight = 44;
  const std::vector<uint8_t> h = Header();

  // 0x1000006 is the base bit, plus 0x2 for this window kind, plus 0x4 for window flag 0x1.
  EXPECT_EQ(U32(h, 0), 0x1000006u);
  EXPECT_EQ(U32(h, 4), 0x112233u);
  EXPECT_EQ(U32(h, 8), 0x445566u);
  EXPECT_EQ(U32(h, 12), 500u);
  EXPECT_EQ(U32(h, 16), 400u);
  EXPECT_EQ(U32(h, 20), 3u);
  uint8_t font[LOGFONT::kSize];
  t.font.ToBytes(font);
  // Bytes 24 to 84 are the template font in its 60-byte form. Its default height is -11, and its
  // face Arial is at offset 28 within it.
  EXPECT_EQ(std::vector<uint8_t>(h.begin() + 24, h.begin() + 84), std::vector<uint8_t>(font, font + 60));
  EXPECT_EQ(static_cast<int32_t>(U32(h, 24)), -11);
  EXPECT_EQ(Sz(h, 24 + 28), "Arial");
  EXPECT_EQ(U32(h, 84), 0xABCDEFu);
  EXPECT_EQ(U32(h, 88), 44u);
  ASSERT_EQ(t.buttonBar.size(), 3u);
  EXPECT_EQ(U32(h, 92), 3u);
  // Offset 96 points at the button records, which begin right after the fixed part at 182.
  EXPECT_EQ(U32(h, 96), 182u);
  // Offsets 100 to 112 are the skip key's root and the offsets of the skip subkey, the required
  // file and the download address. All are empty by default, as the tests below show.
  for (size_t at : {100, 104, 108, 112}) EXPECT_EQ(U32(h, at), 0u) << at;
  EXPECT_EQ(std::vector<uint8_t>(h.begin() + 116, h.begin() + 126), std::vector<uint8_t>(10, 0));
  EXPECT_EQ(U32(h, 178), 0u);

  // Button-bar records from 182, 32 bytes each, in list order.
  for (size_t i = 0; i < 3; ++i) {
    const CCtrlDesc& c = t.buttonBar[i];
    const size_t at = 182 + 32 * i;
    EXPECT_EQ(static_cast<int16_t>(U16(h, at)), c.type);
    EXPECT_EQ(static_cast<int16_t>(U16(h, at + 2)), c.id);
    EXPECT_EQ(U32(h, at + 4), c.style);
    EXPECT_EQ(static_cast<int32_t>(U32(h, at + 28)), c.rect.bottom);
  }

  // One default version shows 0, 3, 4, 5, 6: those records follow the buttons in kind order.
  size_t at = 182 + 3 * 32;
  for (int k = 0; k < kPageKinds; ++k) {
    const bool shown = k == 0 || k == 3 || k == 4 || k == 5 || k == 6;
    if (!shown) {
      EXPECT_EQ(PageOffset(h, k), 0u) << k;
      continue;
    }
    // Each shown page's record follows the previous one. It has 56 fixed bytes, with its control
    // count at 44 and 56 at offset 48. Its first control's id sits at 58, laid out like the button
    // records, and each control and top control adds 32 bytes.
    ASSERT_EQ(PageOffset(h, k), at) << k;
    const CPageLayout& page = t.pages[k];
    EXPECT_EQ(U32(h, at), page.flags);
    EXPECT_EQ(U16(h, at + 44), page.controls.size());
    EXPECT_EQ(U32(h, at + 48), 56u);
    EXPECT_EQ(static_cast<int16_t>(U16(h, at + 58)), page.controls[0].id);
    at += 56 + 32 * (page.controls.size() + page.topControls.size());
  }
  EXPECT_EQ(h.size(), at);  // no strings
}

// A key splits at its first backslash, or at '/' when it has none. The root name is matched
// ignoring case and written as its standard HKEY value, 0x80000000 to 0x80000003. An abbreviation,
// a root without a separator or an empty key leaves both the root and the subkey offset at 0.
TEST_F(GlobalBlocks, SkipConditionRoot) {
  struct Case {
    const char* key;
    uint32_t root;
    const char* subkey;
  };
  const Case cases[] = {
      {"HKEY_LOCAL_MACHINE\\Software\\Maker\\Product", 0x80000002, "Software\\Maker\\Product"},
      {"hkey_classes_root\\.kpj", 0x80000000, ".kpj"},
      {"HKEY_CURRENT_USER/Software/A", 0x80000001, "Software/A"},
      {"HKEY_USERS\\", 0x80000003, ""},
      {"HKEY_CURRENT_USER/x\\y", 0, nullptr},  // split at the backslash: "HKEY_CURRENT_USER/x"
      {"HKLM\\Software\\Maker", 0, nullptr},
      {"HKEY_LOCAL_MACHINE", 0, nullptr},
      {"", 0, nullptr},
  };
  for (const Case& c : cases) {
    project.skipIfRegistryKey = c.key;
    const std::vector<uint8_t> h = Header();
    EXPECT_EQ(U32(h, 100), c.root) << c.key;
    if (c.subkey) {
      ASSERT_NE(U32(h, 104), 0u) << c.key;
      EXPECT_EQ(Sz(h, U32(h, 104)), c.subkey);
      // The subkey is the payload's only string, so its terminator ends the payload.
      EXPECT_EQ(U32(h, 104) + strlen(c.subkey) + 1, h.size());
    } else {
      EXPECT_EQ(U32(h, 104), 0u) << c.key;
    }
  }
}

TEST_F(GlobalBlocks, DownloadAddress) {
  struct Case {
    const char* url;
    const char* folder;
    const char* written;  // null: not written
  };
  const Case cases[] = {
      {"www.example.com/dl", "/pk", "http://www.example.com/dl/"},
      {"WWW.example.com/", "/pk", "http://WWW.example.com/"},
      {"http://example.com/dl/", "/pk", "http://example.com/dl/"},
      {"ftp://example.com", "/pk", "ftp://example.com/"},
      {"www.example.com", "", nullptr},
      {"", "/pk", nullptr},
  };
  for (const Case& c : cases) {
    project.downloadUrl = c.url;
    project.downloadFolder = c.folder;
    // DownloadAddress and the header's string at offset 112 must agree.
    EXPECT_EQ(DownloadAddress(project), c.written ? c.written : "") << c.url;
    const std::vector<uint8_t> h = Header();
    if (c.written) EXPECT_EQ(Sz(h, U32(h, 112)), c.written);
    else EXPECT_EQ(U32(h, 112), 0u) << c.url;
  }
}

// The three strings follow the page records in this order: subkey, required file, download
// address. Each is zero-terminated and converted to code page 936.
TEST_F(GlobalBlocks, StringsFollowThePagesInOrder) {
  project.skipIfRegistryKey = "HKEY_LOCAL_MACHINE\\Software\\产品";
  project.requiredFile = "#System#\\必需.dll";
  project.downloadUrl = "www.example.com";
  project.downloadFolder = "/pk";
  const std::vector<uint8_t> h = Header();
  const uint32_t subkey = U32(h, 104), required = U32(h, 108), download = U32(h, 112);
  EXPECT_EQ(Sz(h, subkey), "Software\\产品");
  EXPECT_EQ(Sz(h, required), "#System#\\必需.dll");
  EXPECT_EQ(Sz(h, download), "http://www.example.com/");
  // Code page 936 bytes: each Chinese character takes two.
  EXPECT_EQ(required, subkey + std::string("Software\\").size() + 2 * 2 + 1);
  // Each of the first two strings holds two Chinese characters of two bytes each. The byte just
  // before the required file is the subkey's terminator.
  EXPECT_EQ(download, required + std::string("#System#\\.dll").size() + 2 * 2 + 1);
  EXPECT_EQ(h.size(), download + std::string("http://www.example.com/").size() + 1);
  EXPECT_EQ(h[required - 1], 0);
}

TEST_F(GlobalBlocks, PageRecordsForShownAndForcedPages) {
  // The licence page is hidden while its text is empty, unless it is the forced page.
  EXPECT_EQ(PageOffset(Header(), pagekind::kLicence), 0u);
  EXPECT_NE(PageOffset(Header(pagekind::kLicence), pagekind::kLicence), 0u);
  // A forced page without controls is written all the same; a shown page without controls is not.
  EXPECT_NE(PageOffset(Header(7), 7), 0u);
  // Page 3 is shown by default, so clearing its controls alone hides it, while forcing it brings
  // it back.
  project.wizTemplate.pages[3].controls.clear();
  EXPECT_EQ(PageOffset(Header(), 3), 0u);
  EXPECT_NE(PageOffset(Header(3), 3), 0u);
  // A page that only another version shows.
  project.versions.emplace_back();
  // A text in the second version alone is enough to write the information page record.
  Version(1).texts[wiztext::kInformation][2] = "说明";
  const std::vector<uint8_t> h = Header();
  EXPECT_NE(PageOffset(h, pagekind::kInformation), 0u);
  EXPECT_NE(PageOffset(h, pagekind::kVersionChoice), 0u);  // two versions
  // Hidden in every version.
  for (CData& v : project.versions) v.pageHideMask = 1u << pagekind::kConfirm;
  // The confirm page goes only when every version's hide mask carries its bit.
  EXPECT_EQ(PageOffset(Header(), pagekind::kConfirm), 0u);
}

// Only the full-screen kind writes blocks beyond the global one. Of the three pictures, the one
// made by Bmp(8, 6, 12) gets neither a size entry nor a picture block. The same good file at two
// screen sizes is kept twice.
TEST_F(GlobalBlocks, BlockSequencePerWindowKind) {
  const std::string good = Picture("bk.bmp", Bmp(8, 6));
  project.pictures.emplace_back(good, 800, 600);
  project.pictures.emplace_back(Picture("old.bmp", Bmp(8, 6, 12)), 640, 480);
  project.pictures.emplace_back(good, 1024, 768);
  using V = std::vector<uint16_t>;

  project.windowKind = windowkind::kSmall;
  EXPECT_EQ(blocktest::Ids(blocktest::ReadBlocks(Write())), V({blk::kGlobal}));
  project.windowKind = windowkind::kNone;
  EXPECT_EQ(blocktest::Ids(blocktest::ReadBlocks(Write())), V({blk::kGlobal}));

  project.windowKind = windowkind::kFullScreen;
  project.backgroundText.clear();
  EXPECT_EQ(blocktest::Ids(blocktest::ReadBlocks(Write())),
            V({blk::kGlobal, blk::kPictureSizes, blk::kBackgroundPicture, blk::kBackgroundPicture}));

  project.backgroundText = "我的产品";
  project.shadowColor = 0x010203;
  project.textColor = 0x0A0B0C;
  project.windowFlags = winflag::kTextRight;
  const auto blocks = blocktest::ReadBlocks(Write());
  EXPECT_EQ(blocktest::Ids(blocks), V({blk::kGlobal, blk::kBackgroundText, blk::kBackgroundTextStyle,
                                       blk::kPictureSizes, blk::kBackgroundPicture, blk::kBackgroundPicture}));
  EXPECT_EQ(blocks[1].body, Bytes(ToCp936("我的产品") + std::string(1, '\0')));
  const std::vector<uint8_t>& style = blocks[2].body;
  // The style is shadow colour, text colour, an alignment word (1 for right-aligned text), then
  // the 60-byte background font.
  ASSERT_EQ(style.size(), 72u);
  EXPECT_EQ(U32(style, 0), 0x010203u);
  EXPECT_EQ(U32(style, 4), 0x0A0B0Cu);
  EXPECT_EQ(U32(style, 8), 1u);
  uint8_t font[LOGFONT::kSize];
  project.backgroundFont.ToBytes(font);
  EXPECT_EQ(std::vector<uint8_t>(style.begin() + 12, style.end()), std::vector<uint8_t>(font, font + 60));
  // The sizes block is a count followed by width and height pairs as 32-bit little-endian values:
  // 2, 800 x 600, 1024 x 768. The dropped 640 x 480 is absent.
  EXPECT_EQ(blocks[3].body, std::vector<uint8_t>({2, 0, 0, 0, 0x20, 3, 0, 0, 0x58, 2, 0, 0,  //
                                                  0, 4, 0, 0, 0,    3, 0, 0}));
  EXPECT_EQ(blocks[4].body, Bytes(Bmp(8, 6)));

  project.windowFlags = 0;
  // With the right-alignment flag cleared, the alignment word is 0.
  EXPECT_EQ(U32(blocktest::ReadBlocks(Write())[2].body, 8), 0u);
}

// Bitmap numbers start at 1 and follow first use, page by page, with a page's left picture before
// its top one. Equal paths share a number.
TEST_F(GlobalBlocks, PageBitmapsOncePerPathAndOnlyPlainBitmaps) {
  const std::string left = Picture("left.bmp", Bmp(4, 20, 40, 1));
  const std::string upperLeft = Picture("LEFT.bmp", Bmp(4, 20, 40, 2));
  const std::string top = Picture("top.bmp", Bmp(30, 5, 40, 3));
  const std::string core = Picture("core.bmp", Bmp(4, 4, 12));
  const std::string topDown = Picture("down.bmp", Bmp(4, -4));
  CWizTemplate& t = project.wizTemplate;
  for (int k : {0, 3, 5}) t.pages[k].leftWidth = 100;
  t.pages[0].leftBitmap = left;
  t.pages[5].leftBitmap = left;       // the same path: the same number
  t.pages[3].leftBitmap = upperLeft;  // host paths differing in case are two files
  t.pages[4].leftWidth = 100;
  t.pages[4].leftBitmap = core;
  t.pages[5].topHeight = 40;
  t.pages[5].topBitmap = top;
  t.pages[6].topHeight = 40;
  t.pages[6].topBitmap = dir / "missing.bmp";
  t.pages[6].leftWidth = 50;
  t.pages[6].leftBitmap = topDown;

  std::vector<std::string> paths;
  const std::vector<uint8_t> h = GlobalHeaderPayload(project, -1, paths);
  // The path list includes every referenced file, unusable or missing ones too, in numbering
  // order.
  EXPECT_EQ(paths, std::vector<std::string>({left, upperLeft, core, top, topDown, dir / "missing.bmp"}));
  EXPECT_EQ(U32(h, PageOffset(h, 0) + 24), 1u);
  EXPECT_EQ(U32(h, PageOffset(h, 3) + 24), 2u);
  EXPECT_EQ(U32(h, PageOffset(h, 5) + 24), 1u);
  EXPECT_EQ(U32(h, PageOffset(h, 5) + 40), 4u);
  EXPECT_EQ(U32(h, PageOffset(h, 6) + 24), 5u);  // left before top
  EXPECT_EQ(U32(h, PageOffset(h, 6) + 40), 6u);

  const auto blocks = blocktest::ReadBlocks(Write());
  ASSERT_EQ(blocktest::Ids(blocks), std::vector<uint16_t>({blk::kGlobal, blk::kPageBitmaps}));
  const std::vector<uint8_t>& b = blocks[1].body;
  // The block holds a count, then one 32-bit offset per number, then the bitmaps' bytes from 28 =
  // 4 + 6 x 4. Numbers 3, 5 and 6 (the 12-variant, the negative height and the missing file) get
  // offset 0 and no bytes. The others are stored without their 14-byte file header.
  ASSERT_EQ(U32(b, 0), 6u);
  const std::string leftDib = Bmp(4, 20, 40, 1).substr(14), upperLeftDib = Bmp(4, 20, 40, 2).substr(14),
                    topDib = Bmp(30, 5, 40, 3).substr(14);
  EXPECT_EQ(U32(b, 4), 28u);
  EXPECT_EQ(U32(b, 8), 28u + leftDib.size());
  EXPECT_EQ(U32(b, 12), 0u);
  EXPECT_EQ(U32(b, 16), 28u + leftDib.size() + upperLeftDib.size());
  EXPECT_EQ(U32(b, 20), 0u);
  EXPECT_EQ(U32(b, 24), 0u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 28, b.end()), Bytes(leftDib + upperLeftDib + topDib));
  // Unusable or missing bitmaps are skipped without any message to the host.
  EXPECT_TRUE(host.messages.empty());

  // A left width of 0 drops the picture, so no page refers to a bitmap: no block 0x1436.
  for (CPageLayout& p : t.pages) p.leftWidth = p.topHeight = 0;
  EXPECT_EQ(blocktest::Ids(blocktest::ReadBlocks(Write())), std::vector<uint16_t>({blk::kGlobal}));
}

// Each field in turn gets a text with a character code page 936 lacks, and the error must name
// that field by its label. The field is restored afterwards, so each later case fails only on its
// own field. The empty output shows every text is converted before any byte is written.
TEST_F(GlobalBlocks, TextsTheCodePageCannotHoldAreRefusedByField) {
  CMemFile out;
  project.windowKind = windowkind::kFullScreen;
  struct Case {
    std::string* field;
    const char* name;
  };
  const Case cases[] = {{&project.backgroundText, "背景文字"},
                        {&project.requiredFile, "必需的文件"},
                        {&project.skipIfRegistryKey, "跳过安装的注册表键"}};
  for (const Case& c : cases) {
    const std::string keep = *c.field;
    *c.field = "HKEY_USERS\\产品 \xF0\x9F\x98\x80";
    try {
      WriteGlobalBlocks(project, out, -1);
      ADD_FAILURE() << c.name;
    } catch (const cCustomException& e) {
      std::string message;
      e.GetErrorMessage(message);
      EXPECT_NE(message.find(c.name), std::string::npos) << message;
    }
    *c.field = keep;
  }
  EXPECT_EQ(out.GetLength(), 0u);  // nothing written half
}

TEST_F(GlobalBlocks, EveryBlockDecodedByTheReader) {
  project.versions.emplace_back();
  project.versions.emplace_back();
  project.windowKind = windowkind::kFullScreen;
  project.backgroundText = "安装 #title";
  project.skipIfRegistryKey = "HKEY_CURRENT_USER\\Software\\制造商";
  project.requiredFile = "C:\\a.txt";
  project.downloadUrl = "www.example.com/包";
  project.downloadFolder = "/pk";
  project.pictures.emplace_back(Picture("bk.bmp", Bmp(16, 12)), 1024, 768);
  CWizTemplate& t = project.wizTemplate;
  t.pages[0].leftWidth = 120;
  t.pages[0].leftBitmap = Picture("left.bmp", Bmp(12, 30));
  t.pages[3].topHeight = 50;
  t.pages[3].topBitmap = Picture("top.bmp", Bmp(40, 8));

  std::string out;
  // Forcing the licence page writes its record although its text is empty, so it appears among the
  // page kinds.
  ASSERT_EQ(Read(Write(pagekind::kLicence), &out), 0) << out;
  const std::string global = blocktest::JsonOf(out, blk::kGlobal);
  EXPECT_NE(global.find("\"window_kind\": 1"), std::string::npos) << global;
  EXPECT_NE(global.find("\"page_kinds\": [0, 2, 3, 4, 5, 6, 10]"), std::string::npos) << global;
  EXPECT_NE(global.find("\"skip_subkey\": \"Software\\\\制造商\""), std::string::npos) << global;
  EXPECT_NE(global.find("\"download_address\": \"http://www.example.com/包/\""), std::string::npos);
  EXPECT_NE(global.find("\"bitmaps\": 2"), std::string::npos);
  // Version-choice page: the version button and one copy per further version.
  EXPECT_NE(global.find("\"id\": 1021"), std::string::npos);
  EXPECT_NE(global.find("\"id\": 1023"), std::string::npos);
  EXPECT_NE(blocktest::JsonOf(out, blk::kPageBitmaps).find("\"count\": 2"), std::string::npos);
  EXPECT_NE(blocktest::JsonOf(out, blk::kBackgroundText).find("\"text\": \"安装 #title\""), std::string::npos);
  EXPECT_NE(blocktest::JsonOf(out, blk::kBackgroundTextStyle).find("\"face\": \"Arial\""), std::string::npos);
  EXPECT_NE(blocktest::JsonOf(out, blk::kPictureSizes).find("\"sizes\": [[1024, 768]]"), std::string::npos);
  EXPECT_NE(blocktest::JsonOf(out, blk::kBackgroundPicture).find("\"width\": 16"), std::string::npos);
}

// Each case changes one byte of a valid payload, or cuts its last byte. The result is written as a
// lone block, and the reader must exit with 1 and report a problem with that block.
TEST_F(GlobalBlocks, ReaderRefusesDamagedPayloads) {
  project.requiredFile = "a.txt";
  Version().uninstallOtherFiles = "x.log";
  std::vector<std::string> bitmaps;
  const std::vector<uint8_t> global = GlobalHeaderPayload(project, -1, bitmaps);
  const std::vector<uint8_t> version = VersionHeaderPayload(Version(), project);
  const std::vector<uint8_t> uninstall = UninstallSettingsPayload(Version(), project);
  struct Case {
    uint16_t id;
    const std::vector<uint8_t>* payload;
    size_t at;  // byte changed
    int delta;  // added to it; 0: the payload is cut by one byte instead
  };
  // Changing an offset's low byte moves that offset by delta. The required file then starts one
  // byte late, and the kind-0 page record four bytes late. Cutting the last byte removes the final
  // string's terminator.
  const Case cases[] = {
      {blk::kGlobal, &global, 108, 1},                 // required file's offset
      {blk::kGlobal, &global, 120, 1},                 // reserved byte
      {blk::kGlobal, &global, 126, 4},                 // page record of kind 0
      {blk::kVersionHeader, &version, 86 + 4 * 3, 2},  // text group 3
      {blk::kVersionHeader, &version, 68 + 5, 1},      // page sequence padding
      {blk::kVersionHeader, &version, 0, 0},           // last text unterminated
      {blk::kUninstallSettings, &uninstall, 0, 0},     // other files without the last zero
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = *c.payload;
    if (c.delta) bad.at(c.at) = static_cast<uint8_t>(bad[c.at] + c.delta);
    else bad.pop_back();
    CMemFile out;
    CBlockWriter writer(out);
    writer.WriteBlock(c.id, bad.data(), static_cast<uint32_t>(bad.size()));
    std::string json;
    EXPECT_EQ(Read(out.data(), &json), 1) << c.id << " " << c.at << "\n" << json;
    EXPECT_NE(json.find("PROBLEM: block 0x"), std::string::npos) << json;
  }
}

}  // namespace
}  // namespace kyp
