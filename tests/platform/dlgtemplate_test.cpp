/*
 * Tests the parsers of dialog, menu and accelerator resource templates, the conversion of bitmap
 * resources to BMP files, and dialog-unit arithmetic. Inputs are built by hand with Bytes as
 * little-endian words and doublewords, zero-terminated UTF-16 strings and 4-byte padding.
 * Truncated or inconsistent input must raise cCustomException.
 */
#include "platform/dlgtemplate.h"

#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "platform/menutemplate.h"
#include "platform/resimage.h"

using namespace kyp;

namespace {

// Little-endian template bytes built by hand.
struct Bytes {
  std::vector<uint8_t> v;
  // Appends the low byte, then the high byte.
  Bytes& w(uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
    return *this;
  }
  // Low word first, so d(0x20) gives 20 00 00 00.
  Bytes& d(uint32_t x) { return w(x & 0xFFFF).w(x >> 16); }
  // One word per UTF-16 code unit, then a zero word as terminator.
  Bytes& s(const std::u16string& t) {
    for (char16_t c : t) w(c);
    return w(0);
  }
  // Pads with zeros to a multiple of 4, the boundary each dialog item starts on.
  Bytes& align() {
    while (v.size() % 4) v.push_back(0);
    return *this;
  }
};

// DIALOG (not EX) without a font, one static with an ordinal class and creation data.
std::vector<uint8_t> PlainDialog() {
  Bytes b;
  // The header holds style, extended style 0, item count 1 (byte 8), x 0, y 0, width 40 and height
  // 16.
  b.d(ws::POPUP).d(0).w(1).w(0).w(0).w(40).w(16);
  // The header ends with no menu, the default class and the caption "Hi"; no font fields follow.
  b.w(0).w(0).s(u"Hi");
  // The item fields are style, extended style 0x20, x 4, y 8, width 32, height 8 and id 1000.
  b.align().d(ws::CHILD | ws::VISIBLE).d(0x20).w(4).w(8).w(32).w(8).w(1000);
  // 0xFFFF marks an ordinal class. The text follows, then a creation-data size of 2 and the two
  // bytes CD AB.
  b.w(0xFFFF).w(dlgclass::Static).s(u"文字").w(2).w(0xABCD);
  return b.v;
}

TEST(DialogTemplate, PlainTemplateWithoutFontUsesSystemUnits) {
  const DialogTemplate t = ParseDialogTemplate(PlainDialog());
  EXPECT_FALSE(t.extended);
  EXPECT_FALSE(t.hasFont);
  EXPECT_EQ(t.caption, "Hi");
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_EQ(t.items[0].ClassName(), "Static");
  EXPECT_EQ(t.items[0].exStyle, 0x20u);
  EXPECT_EQ(t.items[0].Text(), "文字");
  EXPECT_EQ(t.items[0].creationData, (std::vector<uint8_t>{0xCD, 0xAB}));
  EXPECT_EQ(BaseUnitsOf(t), (DialogBaseUnits{8, 16}));
  // With units {8, 16}, width 40*8/4 = 80 and height 16*16/8 = 32.
  EXPECT_EQ(DialogClientRect(BaseUnitsOf(t), t), (PixelRect{0, 0, 80, 32}));
}

TEST(DialogTemplate, EveryTruncationIsRefused) {
  const std::vector<uint8_t> full = PlainDialog();
  // Each prefix from empty up to three bytes short of the whole is tried.
  for (size_t n = 0; n + 2 < full.size(); ++n) {
    const std::vector<uint8_t> cut(full.begin(), full.begin() + n);
    EXPECT_THROW(ParseDialogTemplate(cut), cCustomException) << n;
  }
  // An item count larger than the items present.
  std::vector<uint8_t> more = full;
  // Byte 8 is the low byte of the item count, so the parser looks for a second item that is not
  // there.
  more[8] = 2;
  EXPECT_THROW(ParseDialogTemplate(more), cCustomException);
}

TEST(DialogUnits, MulDivRoundsLikeWindows) {
  const struct {
    int a, b, c, want;
  } cases[] = {
      {7, 6, 4, 11},                                           // 10.5 -> 11
      {5, 6, 4, 8},                                            // 7.5 -> 8
      {9, 13, 8, 15},                                          // 14.625 -> 15
      {3, 13, 8, 5},                                           // 4.875 -> 5
      {-7, 6, 4, -11},                                         // half away from zero
      {7, -6, 4, -11},        {7, 6, -4, -11}, {1, 1, 0, -1},  // division by zero
      {0x40000000, 8, 1, -1},                                  // overflow
  };
  // MulDiv rounds half away from zero and gives -1 for a zero divisor. It also gives -1 when the
  // result overflows int, as with 0x40000000*8 = 2^33.
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(DialogUnits, BaseUnitsOfKnownAndOtherFonts) {
  const struct {
    const char* face;
    int points;
    DialogBaseUnits want;
  } cases[] = {
      {"MS Shell Dlg", 8, {6, 13}},  {"ms shell dlg 2", 8, {6, 13}},
      {"MS Sans Serif", 8, {6, 13}}, {"Tahoma", 8, {6, 13}},
      {"宋体", 9, {6, 12}},          {"SimSun", 9, {6, 12}},
      {"Segoe UI", 9, {7, 15}},      {"Tahoma", 9, {7, 15}},
      {"Unknown", 8, {6, 13}},       {"Unknown", 12, {9, 20}},
      {"宋体", 1, {1, 2}},
  };
  // Known face names are matched without regard to case and map to fixed units per point size;
  // other faces fall back on a general rule.
  for (const auto& c : cases) EXPECT_EQ(BaseUnitsForFont(c.face, c.points), c.want) << c.face << c.points;
}

TEST(DialogUnits, ItemRectsConvertPositionAndSizeApart) {
  // MapDialogRect converts each edge; the dialog manager converts position and size apart, which
  // differs by a pixel where both round up.
  const DialogBaseUnits u{6, 13};
  DialogItem item;
  item.x = 7;
  item.y = 3;
  item.cx = 7;
  item.cy = 3;
  // Position is 7*6/4 = 10.5 -> 11 and 3*13/8 = 4.875 -> 5. Size adds 11 and 5, giving 22 and 10.
  // MapDialogRect instead rounds the right edge 14*6/4 = 21 directly.
  EXPECT_EQ(ItemRectPixels(u, item), (PixelRect{11, 5, 22, 10}));
  EXPECT_EQ(MapDialogRect(u, 7, 3, 14, 6), (PixelRect{11, 5, 21, 10}));
}

TEST(MenuTemplate, DamagedMenusAreRefused) {
  // Standard menu: header, a popup whose children never end.
  Bytes b;
  b.w(0).w(0);
  // Forty popups each open a nested level and none carries END, so the parser runs out of data.
  for (int i = 0; i < 40; ++i) b.w(mf::POPUP).s(u"p");
  EXPECT_THROW(ParseMenuTemplate(b.v), cCustomException);
  Bytes v;
  // A header version of 7 is refused.
  v.w(7).w(0);
  EXPECT_THROW(ParseMenuTemplate(v.v), cCustomException);
  Bytes ok;
  // A single item with END|GRAYED, id 5 and text "x". The parsed type keeps GRAYED and drops END.
  ok.w(0).w(0).w(mf::END | mf::GRAYED).w(5).s(u"x");
  const MenuTemplate m = ParseMenuTemplate(ok.v);
  ASSERT_EQ(m.items.size(), 1u);
  EXPECT_TRUE(m.items[0].grayed());
  EXPECT_EQ(m.items[0].type, mf::GRAYED);
}

TEST(Accelerators, TableEndsAtTheLastFlag) {
  Bytes b;
  // Each entry is four words: flags, key, command and padding.
  b.w(accel::VIRTKEY).w('S').w(100).w(0);
  b.w(accel::LAST).w('q').w(101).w(0);
  b.w(accel::VIRTKEY).w('Z').w(102).w(0);  // after the last entry: ignored
  const auto t = ParseAcceleratorTable(b.v);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[1], (Accelerator{0, 'q', 101}));
  // Three bytes cannot hold a whole entry.
  EXPECT_THROW(ParseAcceleratorTable(std::vector<uint8_t>{1, 0, 2}), cCustomException);
}

TEST(ResourceImages, BitmapFileHeaderPointsAtTheBits) {
  const struct {
    uint16_t bits;
    uint32_t used;
    uint32_t compression;
    // The expected bits offset is 14 (file header) + 40 (info header) + the colour table. 8-bit
    // with no used count gives 256*4 = 1024. 4-bit with 3 used gives 12. The bitfield compression
    // 3 at 16 bits adds three 4-byte masks.
    uint32_t offBits;
  } cases[] = {
      {8, 0, 0, 14 + 40 + 1024}, {4, 3, 0, 14 + 40 + 12}, {24, 0, 0, 14 + 40},
      {16, 0, 3, 14 + 40 + 12},  {32, 0, 0, 14 + 40},
  };
  for (const auto& c : cases) {
    Bytes b;
    b.d(40).d(2).d(2).w(1).w(c.bits).d(c.compression).d(0).d(0).d(0).d(c.used).d(0);
    // Leaves 16 bytes of pixel data after the colour table.
    b.v.resize(c.offBits - 14 + 16, 0x55);
    const auto file = BitmapFileFromResource(b.v);
    ASSERT_EQ(file.size(), b.v.size() + 14);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The file-size field is bytes 2-5; the top byte is zero for these small files.
    EXPECT_EQ(file[2] | (file[3] << 8) | (file[4] << 16), static_cast<int>(file.size()));
    EXPECT_EQ(file[10] | (file[11] << 8), static_cast<int>(c.offBits)) << c.bits;
  }
  // The header declares 40 bytes but only 5 are present, and a header size of 7 is refused.
  EXPECT_THROW(BitmapFileFromResource({40, 0, 0, 0, 1}), cCustomException);
  EXPECT_THROW(BitmapFileFromResource({7, 0, 0, 0}), cCustomException);
}

}  // namespace
