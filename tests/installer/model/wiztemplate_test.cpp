/*
 * Checks the wizard template model: a CWizTemplate holds window sizes, a font, a button bar and
 * thirteen CPageLayout pages, and each page holds CCtrlDesc control lists. The helpers build
 * expected archive bytes with ByteBuilder, so the tests can compare stored records byte for byte
 * and feed hand-made older schemas to the loader. Further tests cover loading and saving files,
 * what a failed load leaves behind, the layout of the setup records written for the installer, and
 * the default control lists taken from the page dialog resources.
 */
#include "installer/model/wiztemplate.h"

#include <gtest/gtest.h>

#include "bytebuilder.h"
#include "installer/model/setupbytes.h"
#include "platform/exceptions.h"
#include "platform/resources.h"
#include "recordcheck.h"
#include "resources/kyp/resource.h"
#include "testutil.h"

using namespace kyp;
using kyptest::ByteBuilder;

namespace {

// The default style carries the child-and-visible bits that every control loaded from a page
// dialog is expected to have.
CCtrlDesc Ctrl(int16_t type, int16_t id, RECT r, uint32_t style = 0x50000000) {
  CCtrlDesc c;
  c.type = type;
  c.id = id;
  c.style = style;
  c.rect = r;
  return c;
}

// A template with distinct values everywhere.
CWizTemplate Sample() {
  CWizTemplate t;
  t.width = 500;
  t.height = 400;
  t.buttonBarHeight = 44;
  t.flags = 3;
  t.font.lfHeight = -12;
  t.font.SetFaceName("宋体");
  t.buttonBarColor = 0x123456;
  t.buttonBar = {Ctrl(3, 1, {10, 5, 60, 25}), Ctrl(3, 2, {70, 5, 120, 25})};
  // The loop below indexes all kPageKinds pages, so the pages are reset to their defaults first.
  t.pages.SetDefaults();
  for (int k = 0; k < kPageKinds; ++k) {
    CPageLayout& p = t.pages[k];
    // XOR with the kind gives each page different flags, for example 0xF70 ^ 3 = 0xF73, so a page
    // stored in the wrong slot cannot compare equal.
    p.flags = 0xF70 ^ k;
    p.bkColor = 0x10 + k;
    p.controls = {Ctrl(15, 1000, {1, 2, 3, 4}), Ctrl(2, 1001, {5, 6, 7, 8})};
    p.topControls = {Ctrl(15, 1046, {9, 9, 99, 19})};
  }
  // Without these marks the round trip would fail: a load sets extra on page 1 control 0 and page
  // 2 control 1, so the in-memory sample must already carry them.
  t.pages[1].controls[0].extra = 1;  // the scrolling text flags, as a load sets them
  t.pages[2].controls[1].extra = 1;
  return t;
}

// Bytes of a page layout record as the given schema wrote it.
ByteBuilder& PageRecord(ByteBuilder& b, uint32_t schema, int32_t kind,
                        const std::vector<std::pair<int16_t, int16_t>>& controls) {
  // Schema, kind, flags 0xF70, then two colours left at 0xFFFFFFFF.
  b.u32(schema).s32(kind).u32(0xF70).u32(0xFFFFFFFF).u32(0xFFFFFFFF);
  // The fourth colour, the edit colour, is present only from schema 0x3503 on, as the loader
  // expects.
  if (schema >= 0x3503) b.u32(0xFFFFFFFF);
  b.count(static_cast<uint32_t>(controls.size()));
  // Each control is a 0x3301-tagged record with zero style, exStyle and extra and a 0,0,10,10
  // rectangle.
  for (auto [type, id] : controls) b.u32(0x3301).s16(type).s16(id).u32(0).u32(0).u32(0).rect(0, 0, 10, 10);
  // Left width, left colour, left bitmap, top height, two top colours, top bitmap and an empty top
  // control list, in the order the round-trip test spells out.
  b.s32(0).u32(0xFFFFFFFF).str("").s32(0).u32(0xFFFFFFFF).u32(0xFFFFFFFF).str("").count(0);
  return b;
}

// A template record with `pages` default-looking page records.
std::vector<uint8_t> TemplateBytes(uint32_t schema, int pages, uint8_t charset = 1, const char* face = "Arial") {
  ByteBuilder b;
  // Header order: schema, width, height, button bar height, flags, font, button bar colour; the
  // values match the built-in defaults apart from what the caller varies.
  b.u32(schema).s32(434).s32(378).s32(50).u32(1).logfont(-11, 400, charset, 0x22, face).u32(0xFFFFFFFF);
  // An empty button bar list comes before the page count.
  b.count(0);
  b.count(static_cast<uint32_t>(pages));
  // Pages are stored with kinds 100 and up, outside the valid range, so a test can check that
  // loading replaces the kind with the page position.
  for (int k = 0; k < pages; ++k) PageRecord(b, 0x3503, 100 + k, {});
  return b.bytes();
}

}  // namespace

TEST(WizTemplate, Defaults) {
  CWizTemplate t;
  EXPECT_EQ(t.pages.size(), 13u);
  EXPECT_EQ(t.flags, 1u);
  EXPECT_EQ(t.buttonBarColor, 0xFFFFFFFFu);
  EXPECT_EQ(t.font.lfHeight, -11);
  EXPECT_EQ(t.font.lfWeight, 400);
  EXPECT_EQ(t.font.lfCharSet, 1);
  EXPECT_EQ(t.font.lfPitchAndFamily, 34);
  EXPECT_EQ(t.font.FaceName(), "Arial");
  for (int k = 0; k < kPageKinds; ++k) {
    const CPageLayout& p = t.pages[k];
    EXPECT_EQ(p.kind, k);
    EXPECT_EQ(p.flags, 0xF70u);
    EXPECT_EQ(p.bkColor, 0xFFFFFFFFu);
    EXPECT_EQ(p.textColor, 0xFFFFFFFFu);
    EXPECT_EQ(p.editColor, 0xFFFFFFFFu);
    EXPECT_EQ(p.leftWidth, 0);
    EXPECT_EQ(p.topHeight, 0);
    EXPECT_EQ(p.leftColor, 0xFFFFFFFFu);
  }
  // These dialog numbers match the per-kind dialog table used by DefaultTemplateFromTheDialogs:
  // kind 4 uses the welcome dialog 163, and kinds 7 and 12 have no dialog.
  EXPECT_EQ(wizdlg::ForPageKind(4), 163u);
  EXPECT_EQ(wizdlg::ForPageKind(7), 0u);
  EXPECT_EQ(wizdlg::ForPageKind(12), 0u);
  // Init keeps the bitmaps.
  CPageLayout p(3);
  p.leftBitmap = "l.bmp";
  p.topBitmap = "t.bmp";
  p.leftWidth = 5;
  // Init resets the kind and the layout fields, as leftWidth shows, but leaves both bitmap paths
  // in place.
  p.Init(4);
  EXPECT_EQ(p.kind, 4);
  EXPECT_EQ(p.leftWidth, 0);
  EXPECT_EQ(p.leftBitmap, "l.bmp");
  EXPECT_EQ(p.topBitmap, "t.bmp");
}

TEST(WizTemplate, RecordLayoutAndRoundTrip) {
  CWizTemplate t = Sample();
  // The target is loaded from nothing, so every field must come from the archive for the two
  // templates to compare equal.
  kyptest::ExpectRoundTrip(t, CWizTemplate(CWizTemplate::Uninitialised{}));

  CCtrlDesc c = Ctrl(5, 1021, {-1, 2, 3, 4}, 0x50010009);
  c.exStyle = 0x200;
  c.extra = 1;
  // Archive control record: tag 0x3301, 16-bit type and id, style, exStyle, extra, then the
  // rectangle, 36 bytes in all.
  EXPECT_EQ(kyptest::Store(c),
            ByteBuilder().u32(0x3301).s16(5).s16(1021).u32(0x50010009).u32(0x200).u32(1).rect(-1, 2, 3, 4).bytes());

  CPageLayout p(5);
  p.controls = {c};
  p.topControls.clear();
  p.leftWidth = 142;
  p.leftBitmap = "/x/l.bmp";
  p.topHeight = 40;
  p.topBitmap = "t.bmp";
  p.editColor = 7;
  ByteBuilder want;
  // A page stored at schema 0x3503 includes the edit colour, here 7, as its fourth 32-bit value.
  want.u32(0x3503)
      .s32(5)
      .u32(0xF70)
      .u32(0xFFFFFFFF)
      .u32(0xFFFFFFFF)
      .u32(7)
      .count(1)
      .raw(kyptest::Store(c))
      .s32(142)
      .u32(0xFFFFFFFF)
      .str("/x/l.bmp")
      .s32(40)
      .u32(0xFFFFFFFF)
      .u32(0xFFFFFFFF)
      .str("t.bmp")
      .count(0);
  EXPECT_EQ(kyptest::Store(p), want.bytes());

  // An Uninitialised template still has the default header values but no pages and no button bar
  // controls, so it stores schema 0x56001 with two zero counts.
  CWizTemplate empty(CWizTemplate::Uninitialised{});
  const auto bytes = kyptest::Store(empty);  // no pages stored
  EXPECT_EQ(bytes, ByteBuilder()
                       .u32(0x56001)
                       .s32(434)
                       .s32(378)
                       .s32(50)
                       .u32(1)
                       .logfont(-11, 400, 1, 34, "Arial")
                       .u32(0xFFFFFFFF)
                       .count(0)
                       .count(0)
                       .bytes());
}

TEST(WizTemplate, PagesAreAlwaysThirteen) {
  // Counts below, at and above thirteen: short lists are padded and long ones cut, so exactly 13
  // pages always remain.
  for (int n : {0, 10, 13, 15}) {
    CWizTemplate t(CWizTemplate::Uninitialised{});
    kyptest::Load(t, TemplateBytes(0x56001, n));
    ASSERT_EQ(t.pages.size(), 13u) << n;
    for (int k = 0; k < 13; ++k) {
      // Stored kinds 100+ are out of range: they become the position.
      EXPECT_EQ(t.pages[k].kind, k) << n;
      // Pages the record did not supply must equal a fresh default layout of that kind.
      if (k >= n) {
        EXPECT_EQ(t.pages[k], CPageLayout(k)) << "kind " << k << " of " << n;
      }
    }
  }
}

TEST(WizTemplate, OldStockFontGetsCharacterSetOne) {
  // Only schema 0x56000, charset 0 and the exact face "Arial" together give charset 1; the
  // lower-case face shows that the comparison is case-sensitive.
  const struct {
    uint32_t schema;
    uint8_t charset;
    const char* face;
    uint8_t expect;
  } cases[] = {
      {0x56000, 0, "Arial", 1},
      {0x56000, 0, "arial", 0},
      {0x56000, 2, "Arial", 2},
      {0x56001, 0, "Arial", 0},
  };
  for (const auto& c : cases) {
    CWizTemplate t(CWizTemplate::Uninitialised{});
    kyptest::Load(t, TemplateBytes(c.schema, 13, c.charset, c.face));
    EXPECT_EQ(t.font.lfCharSet, c.expect) << std::hex << c.schema << " " << c.face;
  }
  // A different size is kept too.
  ByteBuilder b;
  // Schema 0x50000 with font height -12 instead of the default -11 keeps charset 0, and the header
  // fields before the font still load at that schema.
  b.u32(0x50000).s32(1).s32(2).s32(3).u32(0).logfont(-12, 400, 0, 0x22, "Arial").u32(0).count(0).count(0);
  CWizTemplate t(CWizTemplate::Uninitialised{});
  kyptest::Load(t, b.bytes());
  EXPECT_EQ(t.font.lfCharSet, 0);
  EXPECT_EQ(t.width, 1);
  EXPECT_EQ(t.height, 2);
  EXPECT_EQ(t.buttonBarHeight, 3);
}

TEST(WizTemplate, OldPageRecords) {
  // Older page records get a scrolling-text flag: at 0x3501, kind 1 flags control 0 and kind 2
  // flags control 1, and an edit box of type 2 becomes type 15; at 0x3502 and later the flag is
  // still set but the type stays.
  struct Case {
    uint32_t schema;
    int32_t kind;
    std::vector<std::pair<int16_t, int16_t>> controls;
    int flagged;      // index of the control that gets the scrolling-text flag, -1 none
    int16_t newType;  // its type afterwards
  };
  const Case cases[] = {
      {0x3501, 1, {{2, 1000}}, 0, 15},
      {0x3502, 1, {{2, 1000}}, 0, 2},
      {0x3501, 2, {{1, 1000}, {2, 1001}, {5, 1002}}, 1, 15},
      {0x3501, 2, {{1, 1000}}, -1, 0},  // no second control
      {0x3501, 1, {{3, 1000}}, 0, 3},   // not an edit box: the type stays
      {0x3501, 3, {{2, 1000}}, -1, 0},
      {0x3503, 2, {{1, 1000}, {15, 1001}}, 1, 15},
  };
  for (const auto& c : cases) {
    ByteBuilder b;
    CPageLayout p;
    kyptest::Load(p, PageRecord(b, c.schema, c.kind, c.controls).bytes());
    // Whether or not the record carries an edit colour, the value read here is 0xFFFFFFFF, because
    // PageRecord writes that value when the colour is present.
    EXPECT_EQ(p.editColor, 0xFFFFFFFFu);
    for (size_t i = 0; i < p.controls.size(); ++i) {
      // Only the control named by the case is flagged and may change type; every other control
      // keeps its stored type and a zero extra.
      const bool flagged = static_cast<int>(i) == c.flagged;
      EXPECT_EQ(p.controls[i].extra, flagged ? 1u : 0u) << std::hex << c.schema << " " << i;
      EXPECT_EQ(p.controls[i].type, flagged ? c.newType : c.controls[i].first) << i;
    }
  }
  // The edit colour is read only from 0x3503 on.
  ByteBuilder b;
  // Schema, kind 0, flags 1, colours 2 and 3, then 4 in the edit colour slot, followed by empty
  // left and top parts.
  b.u32(0x3503).s32(0).u32(1).u32(2).u32(3).u32(4).count(0).s32(0).u32(0).str("").s32(0).u32(0).u32(0).str("").count(0);
  CPageLayout p;
  kyptest::Load(p, b.bytes());
  EXPECT_EQ(p.editColor, 4u);
}

TEST(WizTemplate, TruncatedTemplatesFailCleanlyWithThirteenPages) {
  CWizTemplate t = Sample();
  const auto bytes = kyptest::Store(t);
  // Every proper prefix of the stored record, from zero bytes up, must fail.
  for (size_t n = 0; n < bytes.size(); ++n) {
    CWizTemplate u(CWizTemplate::Uninitialised{});
    // The memory file exposes only the first n bytes, so the archive runs out partway through the
    // record.
    CMemFile mem(bytes.data(), n);
    CArchive ar(&mem, CArchive::load);
    EXPECT_THROW(u.Serialize(ar), CFileException) << n;
    // The Uninitialised target starts with no pages, yet it still ends up with thirteen after a
    // failed load.
    EXPECT_EQ(u.pages.size(), 13u) << n;
  }
}

TEST(WizTemplate, FileExportImportRoundTrip) {
  kyptest::ScratchDir dir;
  CWizTemplate t = Sample();
  t.pages[0].leftWidth = 100;
  // The left bitmap lies under the template's folder and the top bitmap outside it, so only the
  // left path is stored relative.
  t.pages[0].leftBitmap = dir / "pics/left.bmp";
  t.pages[3].topBitmap = "/elsewhere/top.bmp";
  t.SaveFile(dir / "a.ktm");
  // Paths below the template's folder are stored relative to it.
  EXPECT_NE(kyptest::ReadFile(dir / "a.ktm").find(".\\pics\\left.bmp"), std::string::npos);

  kyptest::ScratchDir other;
  std::filesystem::copy_file(dir / "a.ktm", other / "a.ktm");
  CWizTemplate back;
  kyptest::HeadlessScope h;
  // The file is loaded from a different folder, so the relative left path is resolved against that
  // folder, as want shows below.
  ASSERT_TRUE(back.LoadFile(other / "a.ktm"));
  // The headless scope collects the message boxes that would be shown; an empty list means the
  // load reported nothing.
  EXPECT_TRUE(h.host.messages.empty());
  CWizTemplate want = t;
  want.pages[0].leftBitmap = other / "pics/left.bmp";
  EXPECT_EQ(back, want);
}

TEST(WizTemplate, DamagedFileKeepsThePreviousTemplate) {
  kyptest::ScratchDir dir;
  CWizTemplate sample = Sample();
  const auto bytes = kyptest::Store(sample);
  // Only the first half of a valid record is written.
  kyptest::WriteFile(dir / "cut.ktm", std::string(bytes.begin(), bytes.begin() + bytes.size() / 2));
  CWizTemplate t = Sample();
  t.width = 777;
  const CWizTemplate before = t;
  {
    kyptest::HeadlessScope h;
    EXPECT_FALSE(t.LoadFile(dir / "cut.ktm"));
    ASSERT_EQ(h.host.messages.size(), 1u);  // the file layer's message
    EXPECT_EQ(h.host.messages[0].flags, mb::OK);
  }
  // The template equals its copy taken before the call, so a failed load leaves it as it was.
  EXPECT_EQ(t, before);
  {
    kyptest::HeadlessScope h;
    EXPECT_FALSE(t.LoadFile(dir / "missing.ktm"));
    EXPECT_EQ(h.host.messages.size(), 1u);
  }
  EXPECT_EQ(t, before);
}

// A stored control beyond the coordinate range (a damaged file: an enormous version button) is
// refused with a message naming the file, and the template in use stays; the bound itself loads.
// A template made in memory with such a button gives clamped copies. The sanitizer run holds
// that no arithmetic on the rectangles leaves 32 bits.
TEST(WizTemplate, ControlBeyondTheCoordinateRangeIsADamagedFile) {
  // The first three rectangles each break the range in one coordinate, and the last sits exactly
  // on the bound.
  constexpr int32_t kMax = CCtrlDesc::kMaxCoordinate;
  const struct {
    RECT rect;
    bool refused;
  } cases[] = {
      {{10, 30, 200, 0x7FFFFFF0}, true},
      {{10, INT32_MIN, 200, 46}, true},
      {{kMax + 1, 30, 200, 46}, true},
      {{-kMax, -kMax, kMax, kMax}, false},
  };
  kyptest::ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.left << " " << c.rect.top << " " << c.rect.bottom);
    CWizTemplate damaged = Sample();
    // Page 10 is the version page, where SetupControls repeats the version radio button.
    damaged.pages[10].controls = {Ctrl(5, IDC_WP_VERSION, c.rect)};
    damaged.SaveFile(dir / "t.ktm");
    CWizTemplate t = Sample();
    const CWizTemplate before = t;
    kyptest::HeadlessScope h;
    EXPECT_EQ(t.LoadFile(dir / "t.ktm"), !c.refused);
    if (c.refused) {
      ASSERT_EQ(h.host.messages.size(), 1u);
      EXPECT_EQ(h.host.messages[0].text,
                "文件“" + (dir / "t.ktm") + "”已损坏：其中的向导页面模板有超出范围的控件位置或大小。");
      EXPECT_EQ(t, before);
    } else {
      EXPECT_TRUE(h.host.messages.empty());
      const CCtrlDescArray list = t.pages[10].SetupControls(16);
      ASSERT_EQ(list.size(), 16u);
      // With one version button of height 2*kMax, copy i moves down by i*(height+6), so copy 15
      // has top -kMax + 15*(2*kMax+6).
      EXPECT_EQ(list[15].rect.top, -kMax + 15 * (2 * kMax + 6));
    }
  }
  CPageLayout p(10);
  // Built in memory and never loaded, so the range check is not applied; instead the copies are
  // clamped, leaving both the top and the bottom at INT32_MAX.
  p.controls = {Ctrl(5, IDC_WP_VERSION, {0, INT32_MIN, 10, INT32_MAX})};
  const CCtrlDescArray list = p.SetupControls(3);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].rect, (RECT{0, INT32_MAX, 10, INT32_MAX}));
}

TEST(WizTemplate, NamedTemplateOfTheTemplatesFolder) {
  // String 1330 names the template, and InitDefault looks for a file of that name with the .ktm
  // extension in the given folder.
  ResourceRegistry::Instance().AddString(Program::Kyp, 1330, "经典 - 带位置");
  kyptest::ScratchDir dir;
  CWizTemplate custom = Sample();
  custom.SaveFile(dir / "经典 - 带位置.ktm");
  CWizTemplate t;
  t.InitDefault(1330, dir.str());
  EXPECT_EQ(t, custom);
  CWizTemplate plain;
  plain.InitDefault(1329, dir.str());  // no such file: the built-in defaults
  EXPECT_EQ(plain, CWizTemplate());
  CWizTemplate none;
  none.width = 1;
  // Id 0 gives the built-in defaults and replaces the width set just before.
  none.InitDefault(0, dir.str());
  EXPECT_EQ(none, CWizTemplate());
}

TEST(WizTemplate, LeftColumnConversions) {
  CWizTemplate t = Sample();
  t.pages[7].controls.clear();
  t.pages[2].leftBitmap = "keep-if-none";
  // The width grows from 500 to 642, the button bar controls move right by 142 (10 to 152, 60 to
  // 202), and each page with main controls gets the column and the bitmap, with flag bit 0x10
  // cleared.
  t.AddLeftColumn(142, "C:\\old.bmp");
  EXPECT_EQ(t.width, 642);
  EXPECT_EQ(t.buttonBar[0].rect.left, 152);
  EXPECT_EQ(t.buttonBar[0].rect.right, 202);
  EXPECT_EQ(t.buttonBar[0].rect.top, 5);
  EXPECT_EQ(t.pages[0].leftWidth, 142);
  EXPECT_EQ(t.pages[0].leftBitmap, "C:\\old.bmp");
  EXPECT_EQ(t.pages[0].flags & 0x10, 0u);
  EXPECT_EQ(t.pages[7].leftWidth, 0);  // no main controls: unchanged
  EXPECT_EQ(t.pages[7].flags, Sample().pages[7].flags);

  t.pages[7].leftBitmap = "";
  // Page 7 has neither a left column nor a bitmap, and its empty path stays empty.
  t.SetLeftBitmap("new.bmp");
  EXPECT_EQ(t.pages[0].leftBitmap, "new.bmp");
  EXPECT_EQ(t.pages[7].leftBitmap, "");
}

TEST(WizTemplate, SetupRecords) {
  CCtrlDesc c = Ctrl(4, 1015, {1, 2, 3, 4}, 0x50010003);
  c.exStyle = 0x20;
  c.extra = 1;
  SetupBytes out;
  c.WriteToSetup(out);
  // The setup control record drops the 0x3301 tag: type, id, style, exStyle, extra and the
  // rectangle make 32 bytes.
  EXPECT_EQ(out.Bytes(), ByteBuilder().s16(4).s16(1015).u32(0x50010003).u32(0x20).u32(1).rect(1, 2, 3, 4).bytes());

  CPageLayout p(6);
  p.controls = {Ctrl(15, 1000, {0, 0, 10, 10}), Ctrl(3, 1014, {0, 20, 10, 30})};
  p.topControls = {Ctrl(15, 1046, {1, 1, 2, 2})};
  p.flags = 0x970;
  p.bkColor = 1;
  p.textColor = 2;
  p.editColor = 3;
  p.leftColor = 5;
  p.topBkColor = 6;
  p.topTextColor = 7;
  p.leftBitmap = "L.bmp";
  p.topBitmap = "T.bmp";

  // No left column and no top row: bitmap numbers 0, no top count, top records still follow.
  CSetupBitmapList bitmaps;
  SetupBytes a;
  // The last argument is the number of versions; with 1, no version buttons are repeated.
  p.WriteToSetup(a, bitmaps, 1);
  ByteBuilder want;
  // Flags, four page colours, left width, left colour, left bitmap number, top height, two top
  // colours, top bitmap number, 16-bit main and top counts, then the offsets of the main records
  // (56, just after this 56-byte header) and of the top records.
  want.u32(0x970).u32(1).u32(2).u32(3).s32(0).u32(5).u32(0).s32(0).u32(6).u32(7).u32(0).u16(2).u16(0).u32(56).u32(0);
  SetupBytes ctrls;
  p.controls.WriteToSetup(ctrls);
  p.topControls.WriteToSetup(ctrls);
  want.raw(ctrls.Bytes());
  EXPECT_EQ(a.Bytes(), want.bytes());
  // Zero widths mean no bitmap is numbered.
  EXPECT_TRUE(bitmaps.Paths().empty());

  // With both: numbers in the order met, the top offset behind the main records.
  p.leftWidth = 100;
  p.topHeight = 40;
  SetupBytes b;
  // first.bmp takes number 1, so L.bmp and T.bmp get 2 and 3: numbers start at 1 and follow the
  // order in which paths are met.
  bitmaps.Number("first.bmp");
  p.WriteToSetup(b, bitmaps, 1);
  const uint8_t* r = b.Bytes().data();
  EXPECT_EQ(kyptest::Le32(r + 16), 100u);
  EXPECT_EQ(kyptest::Le32(r + 24), 2u);
  EXPECT_EQ(kyptest::Le32(r + 28), 40u);
  EXPECT_EQ(kyptest::Le32(r + 40), 3u);
  EXPECT_EQ(kyptest::Le16(r + 44), 2u);
  EXPECT_EQ(kyptest::Le16(r + 46), 1u);
  EXPECT_EQ(kyptest::Le32(r + 48), 56u);
  // The top records start after the two 32-byte main records: 56 + 64 = 120.
  EXPECT_EQ(kyptest::Le32(r + 52), 56u + 64u);
  EXPECT_EQ(b.Bytes().size(), 56u + 3 * 32u);
  EXPECT_EQ(bitmaps.Paths(), (std::vector<std::string>{"first.bmp", "L.bmp", "T.bmp"}));
}

TEST(WizTemplate, VersionPageRepeatsTheRadioButton) {
  CPageLayout p(10);
  p.controls = {Ctrl(15, IDC_WP_TEXT0, {0, 0, 100, 20}), Ctrl(5, IDC_WP_VERSION, {10, 30, 200, 46}),
                Ctrl(15, IDC_WP_TEXT1, {0, 200, 100, 220}), Ctrl(5, IDC_WP_VERSION, {0, 0, 1, 1})};
  // Two copies of the first version button are appended with ids +1 and +2; its height is 16, so
  // each copy moves down 22: top 30, then 52, then 74.
  const CCtrlDescArray list = p.SetupControls(3);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[4].id, IDC_WP_VERSION + 1);
  EXPECT_EQ(list[4].rect, (RECT{10, 52, 200, 68}));
  EXPECT_EQ(list[5].id, IDC_WP_VERSION + 2);
  EXPECT_EQ(list[5].rect, (RECT{10, 74, 200, 90}));
  EXPECT_EQ(list[5].type, 5);
  SetupBytes out;
  CSetupBitmapList bitmaps;
  p.WriteToSetup(out, bitmaps, 3);
  EXPECT_EQ(kyptest::Le16(out.Bytes().data() + 44), 6u);
  // Each setup control, the copies included, adds 32 bytes after the 56-byte page header.
  EXPECT_EQ(out.Bytes().size(), 56u + 6 * 32u + p.topControls.size() * 32u);
  // The same list on another page kind is not expanded; one version adds nothing.
  EXPECT_EQ(p.SetupControls(1).size(), 4u);
  p.kind = 3;
  EXPECT_EQ(p.SetupControls(3).size(), 4u);
}

TEST(WizTemplate, PagesWrittenIntoTheSetupData) {
  CWizTemplate t = Sample();
  t.pages[4].controls.clear();
  t.pages[0].leftWidth = 10;
  t.pages[0].leftBitmap = "/p/Left.BMP";
  t.pages[3].leftWidth = 10;
  t.pages[3].leftBitmap = "/p/left.bmp";  // another file: host paths differ by case
  t.pages[3].topHeight = 10;
  t.pages[3].topBitmap = "/p/top.bmp";
  std::array<bool, kPageKinds> inUse{};
  inUse[0] = inUse[3] = inUse[4] = inUse[6] = true;
  SetupBytes out;
  out.WriteBytes("HEAD", 4);  // offsets count from the start of the memory file
  CSetupBitmapList bitmaps;
  std::array<uint32_t, kPageKinds> offsets;
  // Page 2 is passed as the forced page and one version is used; offsets are measured from the
  // start of the output, so the first page starts at 4, after "HEAD".
  t.WritePagesToSetup(out, inUse, 2, 1, bitmaps, offsets);
  // Size of a page's setup record when one version is used, so no controls are repeated.
  const auto pageSize = [&](int k) { return 56u + 32u * (t.pages[k].controls.size() + t.pages[k].topControls.size()); };
  EXPECT_EQ(offsets[0], 4u);
  // Page 1 is not in use, so it is not written and its offset is 0.
  EXPECT_EQ(offsets[1], 0u);
  EXPECT_EQ(offsets[2], 4u + pageSize(0));  // forced, though no version shows it
  EXPECT_EQ(offsets[3], offsets[2] + pageSize(2));
  EXPECT_EQ(offsets[4], 0u);  // in use but without main controls
  EXPECT_EQ(offsets[6], offsets[3] + pageSize(3));
  EXPECT_EQ(out.Bytes().size(), offsets[6] + pageSize(6));
  // Paths that differ only in case get separate numbers.
  EXPECT_EQ(bitmaps.Paths(), (std::vector<std::string>{"/p/Left.BMP", "/p/left.bmp", "/p/top.bmp"}));
  EXPECT_EQ(kyptest::Le32(out.Bytes().data() + offsets[3] + 24), 2u);
  EXPECT_EQ(kyptest::Le32(out.Bytes().data() + offsets[3] + 40), 3u);
  // A page without main controls is still written when it is the forced page.
  SetupBytes out2;
  CSetupBitmapList bm2;
  // With no page in use, only the forced page 4 is written, at position 0 of the new stream, so
  // its offset is 0 even though it was written.
  t.WritePagesToSetup(out2, {}, 4, 1, bm2, offsets);
  EXPECT_EQ(offsets[4], 0u);
  EXPECT_EQ(out2.Bytes().size(), pageSize(4));
}

// ---- Defaults from the page dialogs ----

namespace {

// Controls are compared by id and type only, since the rectangles depend on the dialog units
// conversion.
struct Expected {
  int16_t id;
  int16_t type;
};

std::vector<Expected> Shape(const CCtrlDescArray& list) {
  std::vector<Expected> out;
  for (const auto& c : list) out.push_back({c.id, c.type});
  return out;
}

// Equality and printing let gtest compare and show lists of these pairs.
bool operator==(const Expected& a, const Expected& b) { return a.id == b.id && a.type == b.type; }
void PrintTo(const Expected& e, std::ostream* os) { *os << "{" << e.id << "," << e.type << "}"; }

}  // namespace

// Dialog 3018 gives the button bar, 3019 the two top-row texts, and 3021 and 20020 load
// successfully with no controls.
TEST(WizTemplateDialogs, PageDialogsGiveTheControlLists) {
  const struct {
    uint32_t dialog;
    std::vector<Expected> controls;
  } cases[] = {
      {163, {{1000, 15}, {1001, 15}, {1002, 15}, {1003, 15}}},
      {3001, {{1000, 15}}},
      {20027, {{1000, 15}, {1001, 15}, {1002, 5}, {1003, 5}}},
      {164,
       {{1000, 15},
        {1004, 2},
        {1005, 3},
        {1017, 15},
        {1018, 15},
        {1016, 15},
        {1019, 15},
        {1001, 15},
        {1002, 15},
        {1003, 15}}},
      {3017, {{1000, 15}, {1008, 15}, {1010, 15}, {1001, 15}, {1011, 6}, {1009, 12}}},
      {3003, {{1000, 15}, {1001, 15}, {1014, 3}, {1002, 15}, {1015, 4}, {1003, 15}}},
      {3011, {{1000, 15}, {1021, 5}, {1001, 15}}},
      {3018, {{1, 3}, {2, 3}, {1045, 3}}},
      {3019, {{1046, 15}, {1047, 15}}},
      {3021, {}},
      {20020, {}},
  };
  for (const auto& c : cases) {
    CCtrlDescArray list;
    EXPECT_TRUE(LoadControlsFromDialog(list, c.dialog)) << c.dialog;
    EXPECT_EQ(Shape(list), c.controls) << c.dialog;
    for (const auto& ctl : list) {
      EXPECT_EQ(ctl.extra, 0u);
      EXPECT_EQ(ctl.style & 0x50000000u, 0x50000000u) << c.dialog << " " << ctl.id;  // child, visible
      EXPECT_LT(ctl.rect.left, ctl.rect.right);
      EXPECT_LT(ctl.rect.top, ctl.rect.bottom);
      EXPECT_GE(ctl.rect.left, 0);
      // 434 is the default width, and 328 is the default height 378 minus the 50-pixel button bar;
      // the button bar dialog 3018 is bounded by that 50 instead.
      EXPECT_LE(ctl.rect.right, 434) << c.dialog << " " << ctl.id;
      EXPECT_LE(ctl.rect.bottom, c.dialog == 3018 ? 50 : 328) << c.dialog << " " << ctl.id;
    }
  }
  // A failed load also empties the list it was given.
  CCtrlDescArray list{CCtrlDesc()};
  EXPECT_FALSE(LoadControlsFromDialog(list, 0));
  EXPECT_TRUE(list.empty());
  list.push_back(CCtrlDesc());
  EXPECT_FALSE(LoadControlsFromDialog(list, 4242));  // no such dialog
  EXPECT_TRUE(list.empty());
}

TEST(WizTemplateDialogs, StylesAndRectangles) {
  CCtrlDescArray bar;
  LoadControlsFromDialog(bar, 3018);
  // 8-point shell font: 6 x 13 base units; Next at 175, 9 size 50 x 14 dialog units.
  EXPECT_EQ(bar[0].rect, (RECT{263, 15, 338, 38}));
  EXPECT_EQ(bar[0].style & 0xF, 1u);               // the default push button
  EXPECT_EQ(bar[2].rect.right, bar[0].rect.left);  // Back touches Next

  CCtrlDescArray welcome;
  LoadControlsFromDialog(welcome, 163);
  EXPECT_EQ(welcome[0].style, 0x50000805u);  // centred text -> read-only multi-line, centred
  CCtrlDescArray inst;
  LoadControlsFromDialog(inst, 3017);
  EXPECT_EQ(inst[0].style, 0x50000806u);  // right-aligned
  EXPECT_EQ(inst[1].style, 0x50000804u);  // left
  CCtrlDescArray info;
  LoadControlsFromDialog(info, 3001);
  EXPECT_EQ(info[0].style & 0x804u, 0x804u);    // read-only multi-line edit
  EXPECT_EQ(info[0].exStyle & 0x200u, 0x200u);  // client edge
  CCtrlDescArray dir;
  LoadControlsFromDialog(dir, 164);
  EXPECT_EQ(dir[1].type, CCtrlDesc::kEdit);  // the folder edit stays an edit box
  EXPECT_EQ(dir[1].style & 0x800u, 0u);
}

TEST(WizTemplateDialogs, DefaultTemplateFromTheDialogs) {
  CWizTemplate t;
  t.InitDefault(0, "");
  EXPECT_EQ(t.width, 434);
  EXPECT_EQ(t.height, 378);
  EXPECT_EQ(t.buttonBarHeight, 50);
  EXPECT_EQ(t.buttonBar.size(), 3u);
  // The page kind to dialog table; a 0 entry loads nothing, which leaves that page with no main
  // controls.
  const uint32_t dialogs[kPageKinds] = {163, 3001, 20027, 164, 163, 3017, 3003, 0, 0, 0, 3011, 0, 0};
  for (int k = 0; k < kPageKinds; ++k) {
    CCtrlDescArray want;
    LoadControlsFromDialog(want, dialogs[k]);
    // Mark the expected lists as a load marks them: page 1 control 0 and page 2 control 1.
    if (k == 1) want[0].extra = 1;
    if (k == 2) want[1].extra = 1;
    EXPECT_EQ(t.pages[k].controls, want) << k;
    // Every page gets the two top-row controls from dialog 3019.
    EXPECT_EQ(t.pages[k].topControls.size(), 2u) << k;
  }
  // The scrolling texts are marked as a load marks them, so a new template and the same
  // template saved and loaded again are equal.
  EXPECT_EQ(t.pages[1].controls[0].extra, 1u);
  EXPECT_EQ(t.pages[2].controls[1].extra, 1u);
  EXPECT_EQ(t.pages[2].controls[0].extra, 0u);
  EXPECT_EQ(t.pages[2].controls[1].type, 15);
  CWizTemplate back(CWizTemplate::Uninitialised{});
  kyptest::Load(back, kyptest::Store(t));
  EXPECT_EQ(back, t);
}

TEST(WizTemplateDialogs, ThreeVersionsGiveThreeRadioButtons) {
  CWizTemplate t;
  std::array<bool, kPageKinds> inUse{};
  inUse[10] = true;
  SetupBytes out;
  CSetupBitmapList bitmaps;
  std::array<uint32_t, kPageKinds> offsets;
  // Only the version page is in use, no page is forced (-1), and three versions are used.
  t.WritePagesToSetup(out, inUse, -1, 3, bitmaps, offsets);
  ASSERT_EQ(offsets[10], 0u);  // the first record of this stream
  const uint8_t* page = out.Bytes().data();
  const uint16_t n = kyptest::Le16(page + 44);
  // The three dialog controls plus two copies of the version button, 1021.
  ASSERT_EQ(n, 5u);
  std::vector<int16_t> ids;
  std::vector<RECT> rects;
  for (int i = 0; i < n; ++i) {
    // Setup control records follow the 56-byte header at 32 bytes each, with the id at byte 2 and
    // the rectangle at byte 16.
    const uint8_t* r = page + 56 + 32 * i;
    ids.push_back(static_cast<int16_t>(kyptest::Le16(r + 2)));
    rects.push_back({static_cast<int32_t>(kyptest::Le32(r + 16)), static_cast<int32_t>(kyptest::Le32(r + 20)),
                     static_cast<int32_t>(kyptest::Le32(r + 24)), static_cast<int32_t>(kyptest::Le32(r + 28))});
  }
  EXPECT_EQ(ids, (std::vector<int16_t>{1000, 1021, 1001, 1022, 1023}));
  const int32_t h = rects[1].Height();
  // Each copy keeps the left and right edges and moves down by the button height plus 6.
  EXPECT_EQ(rects[3], (RECT{rects[1].left, rects[1].top + h + 6, rects[1].right, rects[1].bottom + h + 6}));
  EXPECT_EQ(rects[4].top, rects[1].top + 2 * (h + 6));
}
