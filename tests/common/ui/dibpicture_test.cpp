/*
 * Tests DIB decoding, palette building and drawing. Byte-level helpers build bottom-up BI_RGB
 * pictures, optionally wrapped in a 14-byte 'BM' file header. DecodeDib, BuildDibPalette and
 * ParseDib then check pixels, palette entries and flags, and that each kind of damage is refused
 * with its own reason. The painting tests register a picture under a fixed id, attach a
 * CDibPicture to a child widget of Host, and paint into an image pre-filled with qRgb(1, 2, 3), so
 * any pixel left at that colour was not drawn. App must run before any QWidget is built.
 */
#include "common/ui/dibpicture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "platform/exceptions.h"
#include "platform/resources.h"
#include "resources/shared_ids.h"

namespace kyp {
namespace {

// Writes the low 16 bits of v little-endian; higher bits are dropped.
void Put16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  d[at] = uint8_t(v);
  d[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
}

// A bottom-up BI_RGB DIB in resource form; `pixel(x, y)` gives the index or 0xRRGGBB of the pixel
// at (x, y) counted from the top row.
template <typename F>
std::vector<uint8_t> MakeDib(int w, int h, int bits, const std::vector<uint32_t>& table, F pixel,
                             uint32_t colorsUsed = 0) {
  // Rows are padded to a multiple of 4 bytes: w=5 at 4 bits gives (20+31)/32*4 = 4 bytes, and w=3
  // at 24 bits gives 12.
  size_t stride = (size_t(w) * bits + 31) / 32 * 4;
  // The vector starts zero-filled, so compression (offset 16) stays 0, which is BI_RGB, and the
  // 4-bit OR below starts from clear bytes.
  std::vector<uint8_t> d(40 + 4 * table.size() + stride * h);
  Put32(d, 0, 40);
  Put32(d, 4, uint32_t(w));
  Put32(d, 8, uint32_t(h));
  Put16(d, 12, 1);
  Put16(d, 14, uint16_t(bits));
  // A used-colours count of 0 leaves the decoder to take the full table for the bit count.
  Put32(d, 32, colorsUsed);
  for (size_t i = 0; i < table.size(); ++i) {
    // Table entries are stored blue, green, red, then a zero byte, so the low byte of 0xRRGGBB
    // goes first.
    d[40 + 4 * i] = uint8_t(table[i]);
    d[41 + 4 * i] = uint8_t(table[i] >> 8);
    d[42 + 4 * i] = uint8_t(table[i] >> 16);
  }
  size_t bitsAt = 40 + 4 * table.size();
  for (int y = 0; y < h; ++y) {
    // Rows are stored bottom-up: the top row y=0 lands in the last stored row.
    uint8_t* row = d.data() + bitsAt + size_t(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      uint32_t v = pixel(x, y);
      // At 4 bits the even x takes the high nibble and the odd x the low one.
      if (bits == 4) row[x / 2] |= uint8_t((v & 0xF) << (x % 2 ? 0 : 4));
      if (bits == 8) row[x] = uint8_t(v);
      if (bits == 24) {
        row[3 * x] = uint8_t(v);
        row[3 * x + 1] = uint8_t(v >> 8);
        row[3 * x + 2] = uint8_t(v >> 16);
      }
    }
  }
  return d;
}

std::vector<uint32_t> GreyTable(size_t n) {
  std::vector<uint32_t> t(n);
  for (size_t i = 0; i < n; ++i) {
    // Spreads n entries evenly from 0 to 255, which needs n >= 2. With n=16, index 6 gives
    // 6*255/15 = 102.
    uint32_t g = uint32_t(i * 255 / (n - 1));
    t[i] = (g << 16) | (g << 8) | g;
  }
  return t;
}

// Prepends a file header: 'BM', the total size at offset 2 and the bits offset at 10; the reserved
// bytes stay zero.
std::vector<uint8_t> AsFile(const std::vector<uint8_t>& dib, uint32_t bitsOffset) {
  std::vector<uint8_t> f(14 + dib.size());
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, uint32_t(f.size()));
  Put32(f, 10, bitsOffset);
  std::copy(dib.begin(), dib.end(), f.begin() + 14);
  return f;
}

TEST(DibPicture, DecodesFourEightAndTwentyFourBits) {
  auto dib4 = MakeDib(5, 3, 4, GreyTable(16), [](int x, int y) { return uint32_t((x + y) % 16); });
  QImage i4 = DecodeDib(dib4);
  ASSERT_EQ(i4.size(), QSize(5, 3));
  EXPECT_EQ(i4.pixel(0, 0), qRgb(0, 0, 0));
  // Pixel (4, 2) has index (4+2)%16 = 6, grey 102 in the 16-entry table.
  EXPECT_EQ(i4.pixel(4, 2), qRgb(102, 102, 102));  // index 6
  // Only the 8-bit picture yields a palette here; 4-bit and 24-bit pictures give none.
  EXPECT_EQ(BuildDibPalette(dib4), nullptr);

  auto dib8 = MakeDib(3, 2, 8, GreyTable(256), [](int x, int y) { return uint32_t(x * 100 + y); });
  QImage i8 = DecodeDib(dib8);
  // Pixel (2, 1) has index 2*100+1 = 201, which the 256-entry grey table maps to grey 201.
  EXPECT_EQ(i8.pixel(2, 1), qRgb(201, 201, 201));
  EXPECT_EQ(i8.pixel(0, 0), qRgb(0, 0, 0));

  auto dib24 = MakeDib(3, 2, 24, {}, [](int x, int y) { return y == 0 ? 0xFF0000u : uint32_t(0x0000FF + x); });
  QImage i24 = DecodeDib(dib24);
  EXPECT_EQ(i24.pixel(1, 0), qRgb(255, 0, 0));  // top row stays on top
  // The value 0x0000FF+2 = 0x000101 reads as red 0, green 1, blue 1.
  EXPECT_EQ(i24.pixel(2, 1), qRgb(0, 1, 1));
  EXPECT_EQ(BuildDibPalette(dib24), nullptr);

  // The .bmp file form decodes the same.
  EXPECT_EQ(DecodeDib(AsFile(dib8, 14 + 40 + 1024)), i8);
}

TEST(DibPicture, EightBitPaletteKeepsTrueColoursAndFlags) {
  std::vector<uint32_t> table(256);
  // Red holds the index, green its complement and blue its half, so each channel is checked on its
  // own.
  for (uint32_t i = 0; i < 256; ++i) table[i] = (i << 16) | ((255 - i) << 8) | (i / 2);
  auto dib = MakeDib(2, 2, 8, table, [](int, int) { return 0u; });
  auto pal = BuildDibPalette(dib);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(pal->version, 0x300);
  ASSERT_EQ(pal->entries.size(), 256u);
  for (int i : {0, 9, 10, 128, 245, 246, 255}) {
    EXPECT_EQ(pal->entries[i].red, i);
    EXPECT_EQ(pal->entries[i].green, 255 - i);
    EXPECT_EQ(pal->entries[i].blue, i / 2);
    // Entries 10..245 carry PC_NOCOLLAPSE; the twenty static entries 0..9 and 246..255 carry no
    // flag.
    EXPECT_EQ(pal->entries[i].flags, (i >= 10 && i <= 245) ? PC_NOCOLLAPSE : 0) << i;
  }
  // On a palette display the twenty static entries come from the system palette.
  std::array<PaletteEntry, 256> sys{};
  // Every system entry is {1, 2, 3}, so a static entry shows these values while entry 100 keeps
  // its own colour.
  for (auto& e : sys) e = {1, 2, 3, 0};
  auto onPaletteDisplay = BuildDibPalette(dib, &sys);
  EXPECT_EQ(onPaletteDisplay->entries[0].red, 1);
  EXPECT_EQ(onPaletteDisplay->entries[255].blue, 3);
  EXPECT_EQ(onPaletteDisplay->entries[100].red, 100);
  // A short table (used count 16) is completed with black.
  auto shortDib = MakeDib(
      2, 2, 8, GreyTable(16), [](int, int) { return 3u; }, 16);
  auto shortPal = BuildDibPalette(shortDib);
  // With 16 used colours, entry 15 is the top grey (255) and entry 16 is filled in black.
  EXPECT_EQ(shortPal->entries[15].red, 255);
  EXPECT_EQ(shortPal->entries[16].red, 0);
}

TEST(DibPicture, DamagedPicturesAreRefused) {
  auto good = MakeDib(4, 4, 8, GreyTable(256), [](int, int) { return 1u; });
  auto truncated = good;
  truncated.resize(good.size() - 1);
  // Thirty bytes fall short of the 40-byte info header.
  auto headerCut = std::vector<uint8_t>(good.begin(), good.begin() + 30);
  auto tableBeyond = good;
  Put32(tableBeyond, 32, 0x40000000);  // used colours far beyond the data
  auto tall = good;
  // Five thousand rows at a 4-byte stride would need 20000 bytes of bits.
  Put32(tall, 8, 5000);
  auto badBits = good;
  Put16(badBits, 14, 7);
  auto compressed = good;
  Put32(compressed, 16, 1);
  auto fileOffsetOutside = AsFile(good, 0x7FFFFFF0);
  // Offset 20 points inside the headers, which end at 14+40.
  auto fileOffsetInHeader = AsFile(good, 20);
  // The offset is right, but the last three bytes of bits are missing.
  auto fileShort = AsFile(good, 14 + 40 + 1024);
  fileShort.resize(fileShort.size() - 3);
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {{"empty", {}},
               {"bits cut short", truncated},
               {"header cut short", headerCut},
               {"colour table past the end", tableBeyond},
               {"height past the end", tall},
               {"unknown bit count", badBits},
               {"compressed", compressed},
               {"file offset outside", fileOffsetOutside},
               {"file offset inside the header", fileOffsetInHeader},
               {"file cut short", fileShort},
               {"file header only", std::vector<uint8_t>{'B', 'M', 0, 0}}};
  for (const Case& c : cases) {
    try {
      DecodeDib(c.data);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const cCustomException& e) {
      // rfind at position 0 checks only that the message starts with the damage prefix.
      EXPECT_EQ(e.text().rfind("位图已损坏", 0), 0u) << c.name;
    }
  }
}

// Each damage found names its own reason: truncations at each part of the layout (file header,
// BITMAPINFOHEADER, colour table, bits) and fields out of range.
TEST(DibPicture, DamageNamesItsReason) {
  // A 4 x 4 picture at 8 bits has a 4-byte stride, so its bits take 16 bytes.
  const auto good = MakeDib(4, 4, 8, GreyTable(256), [](int, int) { return 1u; });  // 40 + 1024 + 16
  // Returns a copy of good with one field overwritten: 32 bits wide, or 16 when wide is false.
  auto with = [&](size_t at, uint32_t v, bool wide = true) {
    auto d = good;
    if (wide) Put32(d, at, v);
    else Put16(d, at, v);
    return d;
  };
  auto cut = [](std::vector<uint8_t> d, size_t n) {
    d.resize(n);
    return d;
  };
  const auto file = AsFile(good, 14 + 40 + 1024);
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    uint32_t reason;
  } cases[] = {
      {"file header cut", cut(file, 13), IDS_DIB_NO_FILE_HEADER},
      {"info header cut", cut(good, 39), IDS_DIB_NO_INFO_HEADER},
      {"info header cut after the file header", cut(file, 14 + 39), IDS_DIB_NO_INFO_HEADER},
      {"core header size", with(0, 12), IDS_DIB_BAD_HEADER_SIZE},
      {"header larger than the data", with(0, 0x10000), IDS_DIB_HEADER_PAST_END},
      {"zero width", with(4, 0), IDS_DIB_BAD_SIZE},
      {"zero height", with(8, 0), IDS_DIB_BAD_SIZE},
      {"height beyond the limit", with(8, 40000), IDS_DIB_BAD_SIZE},
      {"bit count 2", with(14, 2, false), IDS_DIB_BAD_BIT_COUNT},
      {"run-length compressed", with(16, 1), IDS_DIB_COMPRESSED},
      {"colour table cut", cut(good, 40 + 1023), IDS_DIB_TABLE_PAST_END},
      {"used colours beyond the data", with(32, 0x40000000), IDS_DIB_TABLE_PAST_END},
      {"file bits just before the colour table", AsFile(good, 14 + 40 - 1), IDS_DIB_BITS_OUTSIDE},
      {"file bits past the end", AsFile(good, 14 + 40 + 1024 + 17), IDS_DIB_BITS_OUTSIDE},
      {"last row cut", cut(good, good.size() - 1), IDS_DIB_BITS_SHORT},
      {"file bits that leave no room", AsFile(good, 14 + 40 + 1024 + 16), IDS_DIB_BITS_SHORT},
  };
  for (const Case& c : cases) {
    try {
      // ParseDib reports the same prefix followed by ": " and the resource string of the reason.
      ParseDib(c.data);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const cCustomException& e) {
      EXPECT_EQ(e.text(), "位图已损坏: " + ResString(c.reason)) << c.name;
    }
  }
  // At the edges: bits that end exactly at the end of the data, in both forms.
  EXPECT_EQ(ParseDib(good).bitsOffset, 40u + 1024u);
  EXPECT_EQ(ParseDib(file).bitsOffset, 14u + 40u + 1024u);
}

QApplication& App() {
  static int argc = 1;
  static char name[] = "dibpicture_test";
  static char* argv[] = {name, nullptr};
  // Reuses an application another test already made; the static keeps one instance for the whole
  // process.
  static QApplication* app = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
  return *app;
}

// A dialog with a static control (id 1088) at (10, 20), 40 x 30.
struct Host {
  // The comma expression runs App() before the widget is built, then passes nullptr as the parent.
  QWidget parent{(App(), nullptr)};
  QWidget* control;
  Host(int cw = 40, int ch = 30) {
    parent.resize(100, 100);
    // The control is a child of parent and is deleted with it.
    control = new QWidget(&parent);
    control->setProperty("ctlId", 1088);
    control->setGeometry(10, 20, cw, ch);
  }
  QImage Paint(CDibPicture& pic, QRect update = QRect(0, 0, 100, 100)) {
    QImage out(100, 100, QImage::Format_RGB32);
    // The marker colour qRgb(1, 2, 3) shows which pixels Paint left alone.
    out.fill(qRgb(1, 2, 3));
    QPainter p(&out);
    pic.Paint(p, update);
    return out;
  }
};

constexpr uint32_t kTestBitmap = 64001;

struct RegisteredBitmap {
  explicit RegisteredBitmap(std::vector<uint8_t> bytes) {
    ResourceRegistry::Instance().Add(Program::Kyp, rt::Bitmap, kTestBitmap, std::move(bytes));
  }
  // Removing the bitmap in the destructor leaves later tests, such as the unregistered case,
  // without it.
  ~RegisteredBitmap() { ResourceRegistry::Instance().Remove(Program::Kyp, rt::Bitmap, kTestBitmap); }
};

TEST(DibPicture, PaintsCentredWithFrameAndClips) {
  RegisteredBitmap reg(MakeDib(20, 10, 24, {}, [](int, int) { return 0x00FF00u; }));
  Host host;
  CDibPicture pic;
  EXPECT_EQ(pic.Palette(), nullptr);
  EXPECT_EQ(pic.BitmapId(), 0u);
  // Binds the picture to the child with this id inside host.parent, where SetBitmap and Paint look
  // for it.
  pic.Attach(&host.parent, 1088);
  pic.SetBitmap(kTestBitmap);
  EXPECT_EQ(pic.Palette(), nullptr);  // 24 bits: no palette
  QImage img = host.Paint(pic);
  // Picture at (10 + 10, 20 + 10), 20 x 10; frame on its outermost pixels.
  const QRgb shadow = host.parent.palette().color(QPalette::Dark).rgb();
  const QRgb light = host.parent.palette().color(QPalette::Light).rgb();
  EXPECT_EQ(img.pixel(25, 35), qRgb(0, 255, 0));
  // Centring 20 x 10 in 40 x 30 puts the picture at (10+10, 20+10)..(39, 39); shadow is on the
  // top-left edge, light on the bottom-right.
  EXPECT_EQ(img.pixel(20, 30), shadow);
  EXPECT_EQ(img.pixel(39, 39), light);
  EXPECT_EQ(img.pixel(19, 30), qRgb(1, 2, 3));
  EXPECT_EQ(img.pixel(40, 35), qRgb(1, 2, 3));

  // An update area that does not meet the control paints nothing.
  EXPECT_EQ(host.Paint(pic, QRect(60, 60, 10, 10)).pixel(25, 35), qRgb(1, 2, 3));

  // A control smaller than the picture shows its centre, framed on the control's edges.
  Host small(10, 6);
  CDibPicture clipped;
  // This control spans (10, 20) to (19, 25), so x=20 and y=26 lie outside it and stay unpainted.
  clipped.Attach(&small.parent, 1088);
  clipped.SetBitmap(kTestBitmap);
  QImage c = small.Paint(clipped);
  EXPECT_EQ(c.pixel(10, 20), shadow);
  EXPECT_EQ(c.pixel(19, 25), light);
  EXPECT_EQ(c.pixel(14, 23), qRgb(0, 255, 0));
  EXPECT_EQ(c.pixel(20, 23), qRgb(1, 2, 3));
  EXPECT_EQ(c.pixel(14, 26), qRgb(1, 2, 3));
}

TEST(DibPicture, MissingOrDamagedResourcePaintsNothing) {
  Host host;
  CDibPicture pic;
  pic.Attach(&host.parent, 1088);
  // With no resource registered, Error is set and Paint draws nothing.
  pic.SetBitmap(kTestBitmap);  // not registered
  EXPECT_FALSE(pic.Error().empty());
  QImage blank(100, 100, QImage::Format_RGB32);
  blank.fill(qRgb(1, 2, 3));
  EXPECT_EQ(host.Paint(pic), blank);

  auto dib = MakeDib(4, 4, 8, GreyTable(256), [](int, int) { return 1u; });
  // Cutting four bytes removes the last stored row of a 4-byte stride, so the picture is refused.
  dib.resize(dib.size() - 4);
  RegisteredBitmap reg(dib);
  pic.SetBitmap(kTestBitmap);
  EXPECT_EQ(pic.Palette(), nullptr);
  EXPECT_NE(pic.Error().find("位图已损坏"), std::string::npos);
  EXPECT_EQ(host.Paint(pic), blank);
  // After Release there is still no palette.
  pic.Release();
  EXPECT_EQ(pic.Palette(), nullptr);
}

}  // namespace
}  // namespace kyp
