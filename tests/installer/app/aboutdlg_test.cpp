#include "installer/app/aboutdlg.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QUrl>

#include "common/ui/dibpicture.h"
#include "dialogs_testutil.h"
#include "platform/ui/help.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

using dialogtest::App;

TEST(AboutBox, CreditsMarkup) {
  auto lines = ParseCredits("a|<B>B|c");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "a");
  EXPECT_FALSE(lines[0].bold);
  EXPECT_EQ(lines[1].text, "B");
  EXPECT_TRUE(lines[1].bold);
  EXPECT_EQ(lines[2].text, "c");
  auto blank = ParseCredits("x|||y");
  ASSERT_EQ(blank.size(), 4u);
  EXPECT_TRUE(blank[1].text.empty() && blank[2].text.empty());
  EXPECT_EQ(ParseCredits("x|").size(), 2u);  // a trailing bar gives an empty line
  EXPECT_TRUE(ParseCredits("").empty());
  App();
  std::string credits = LoadCredits();
  EXPECT_EQ(credits.rfind(ResString(IDS_CREDITS_FIRST), 0), 0u);
  EXPECT_NE(credits.find(ResString(IDS_CREDITS_FIRST + 3)), std::string::npos);
}

// Each credits line is drawn in a rectangle as tall as its font's lines (a CJK face is taller than
// 16 pixels), and lines follow one another at that distance.
TEST(AboutBox, LinesAreAsTallAsTheirFont) {
  App();
  CAboutDlg dlg;
  dlg.Initialize();
  QFont normal("Arial");
  normal.setPixelSize(CAboutDlg::kLineHeight);
  QFont bold = normal;
  bold.setBold(true);
  const int fontHeight = std::max(QFontMetrics(normal).height(), QFontMetrics(bold).height());
  EXPECT_GE(dlg.LineRect(40).height(), fontHeight);
  EXPECT_GE(dlg.LineRect(40).height(), CAboutDlg::kLineHeight);
  EXPECT_EQ(dlg.LineRect(40).top(), 40);
  EXPECT_EQ(dlg.LineHeight(), dlg.LineRect(0).height());
}

// A 320 x 240 grey 24-bit picture for bitmap 182.
std::vector<uint8_t> GreyPicture() {
  const int w = 320, h = 240, stride = w * 3;
  std::vector<uint8_t> d(40 + size_t(stride) * h, 0x80);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, w);
  put32(8, h);
  d[12] = 1;
  d[13] = 0;
  d[14] = 24;
  d[15] = 0;
  for (size_t i = 16; i < 40; ++i) d[i] = 0;
  return d;
}

TEST(AboutBox, ScrollsAndStartsAgain) {
  App();
  const auto* had = ResourceRegistry::Instance().Find(Program::Kyp, rt::Bitmap, 182);
  std::vector<uint8_t> saved = had ? *had : std::vector<uint8_t>();
  ResourceRegistry::Instance().Add(Program::Kyp, rt::Bitmap, 182, GreyPicture());
  {
    CAboutDlg dlg;
    dlg.Initialize();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "About Kestrany Pro");
    EXPECT_EQ(dlg.ScrollPosition(), 240);
    dlg.Tick();
    EXPECT_EQ(dlg.ScrollPosition(), 239);
    // Scroll until the first line sits in the lower part: text below row 52 only.
    for (int i = 0; i < 100; ++i) dlg.Tick();
    QImage frame = dlg.RenderFrame();
    ASSERT_EQ(frame.size(), QSize(320, 240));
    bool dark = false;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        if (qGray(frame.pixel(x, y)) < 0x40) {
          EXPECT_GE(y, CAboutDlg::kTopBand);
          dark = true;
        }
    EXPECT_TRUE(dark);
    // Once every line has passed more than 20 pixels above the top, it starts again at the bottom.
    const int total = int(dlg.Lines().size()) * dlg.LineHeight();
    while (dlg.ScrollPosition() + total >= -20) dlg.Tick();
    dlg.RenderFrame();
    EXPECT_EQ(dlg.ScrollPosition(), 240);
  }
  if (had) ResourceRegistry::Instance().Add(Program::Kyp, rt::Bitmap, 182, saved);
  else ResourceRegistry::Instance().Remove(Program::Kyp, rt::Bitmap, 182);
}

TEST(AboutBox, PictureKeepsTheCreditsReadable) {
  App();
  const auto* data = ResourceRegistry::Instance().Find(Program::Kyp, rt::Bitmap, 182);
  ASSERT_NE(data, nullptr);
  const DibInfo info = ParseDib(*data);
  EXPECT_EQ(info.width, 320);
  EXPECT_EQ(info.height, 240);
  EXPECT_EQ(info.bitCount, 8);
  ASSERT_EQ(info.tableEntries, 256u);
  // The picture's own colours avoid the twenty entries a palette display substitutes.
  for (int32_t row = 0; row < info.height; ++row)
    for (int32_t x = 0; x < info.width; ++x) {
      const uint8_t index = (*data)[info.bitsOffset + size_t(row) * info.stride + size_t(x)];
      ASSERT_TRUE(index >= 10 && index <= 245) << x << "," << row;
    }
  // Black credits with a white shadow need a light ground below the top band.
  const QImage picture = DecodeDib(*data);
  for (int y = CAboutDlg::kTopBand + 2; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) ASSERT_GE(qGray(picture.pixel(x, y)), 170) << x << "," << y;

  // Every credits line fits the picture's width in its font.
  QFont normal("Arial");
  normal.setPixelSize(CAboutDlg::kLineHeight);
  QFont bold = normal;
  bold.setBold(true);
  for (const CreditLine& line : ParseCredits(LoadCredits()))
    EXPECT_LE(QFontMetrics(line.bold ? bold : normal).horizontalAdvance(QString::fromStdString(line.text)), 318)
        << line.text;
}

TEST(AboutBox, IconAndLocalPage) {
  App();
  const QIcon icon = ProgramIcon();
  ASSERT_FALSE(icon.isNull());
  for (int side : {16, 32, 48}) EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side))) << side;

  std::vector<QUrl> opened;
  CAboutDlg dlg;
  {
    ui::ScopedHelpOpener opener([&](const QUrl& u) { opened.push_back(u); });
    dlg.Initialize();
    // The button shows a caption, not the page's file name.
    EXPECT_EQ(dlg.Controls().GetText(IDC_ABOUT_LINK), ResString(IDS_ABOUT_LINK_CAPTION));
    dlg.Click(IDC_ABOUT_LINK);
  }
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].isLocalFile());
  EXPECT_TRUE(opened[0].toLocalFile().endsWith("/" + QString::fromStdString(ResString(IDS_HELP_PAGE))));
  EXPECT_EQ(opened[0], AboutPageUrl());

  // The box with its picture and the credits part-way up.
  for (int i = 0; i < 150; ++i) dlg.Tick();
  dialogtest::SaveScreen(dlg, "about_400");
}

}  // namespace
}  // namespace kyp
