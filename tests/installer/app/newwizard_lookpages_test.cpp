// The new-project wizard's look pages: Window (kind, colours, text and the sketch), Background
// picture and Wizard template.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>

#include "bitmap_testutil.h"
#include "blocklisting_testutil.h"
#include "installer/app/newwizard/lookpages.h"
#include "installer/app/windowpage.h"
#include "installer/build/testinstaller.h"
#include "newwizard_testutil.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

using dialogtest::BmpFile;
using wiztest::Wizard;
namespace wp = wizpage;

// Adds scripted prompts to the plain Wizard. Colour pickers, file dialogs and messages raised by
// clicks take their answers from prompts.colors and prompts.paths and are logged in prompts.calls.
// prompts is declared before w_prompts, so the scope object is destroyed first, while the
// ScriptedPrompts it points to still exists.
struct LookWizard : Wizard {
  LookWizard() { w_prompts = std::make_unique<ui::ScopedPrompts>(&prompts); }
  ui::ScriptedPrompts prompts;
  std::unique_ptr<ui::ScopedPrompts> w_prompts;
};

// ---- window ----

TEST(NewWizardWindow, KindsColoursAndText) {
  LookWizard w;
  // On the window page nothing can withhold Next, so Back and Next are both expected at once.
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kWindow));
  EXPECT_EQ(w.sheet.WizardButtons(), wizbtn::kBack | wizbtn::kNext);
  ui::ControlMap& c = w.Active().Controls();
  // The three kind radio buttons have consecutive ids starting at IDC_NEWWIZ_KIND_SMALL, so the
  // checked one sits windowKind ids further on; the screenshot test relies on the same offset.
  EXPECT_EQ(c.GetCheck(IDC_NEWWIZ_KIND_SMALL + w.Project().windowKind), 1);
  // Checks three groups in one call. The full-screen controls (text, first colour, gradient box)
  // follow full. The second colour and its "to" label follow second. The sketch follows preview.
  // The four calls below cover small, full with gradient, full with one colour, and none.
  auto expect = [&](const char* state, bool full, bool second, bool preview) {
    SCOPED_TRACE(state);
    for (int id : {IDC_NEWWIZ_BKGND_TEXT, IDC_NEWWIZ_COLOR1, IDC_NEWWIZ_GRADIENT})
      EXPECT_EQ(c.Item(id)->isEnabled(), full) << id;
    EXPECT_EQ(c.Item(IDC_NEWWIZ_COLOR2)->isEnabled(), second);
    EXPECT_EQ(c.Item(IDC_NEWWIZ_COLOR_TO)->isEnabled(), second);
    EXPECT_EQ(c.Item(IDC_NEWWIZ_PREVIEW)->isEnabled(), preview);
  };
  // Precondition: a new project starts with the gradient flag set, so the first gradient click
  // clears it and the second one, after returning to full screen, sets it again.
  ASSERT_EQ(w.Project().windowFlags & winflag::kGradient, winflag::kGradient);
  w.Click(IDC_NEWWIZ_KIND_SMALL);
  EXPECT_EQ(w.Project().windowKind, windowkind::kSmall);
  expect("small", false, false, true);
  w.Click(IDC_NEWWIZ_KIND_FULL);
  expect("full screen with a gradient", true, true, true);
  w.Click(IDC_NEWWIZ_GRADIENT);
  EXPECT_EQ(w.Project().windowFlags & winflag::kGradient, 0u);
  expect("full screen, one colour", true, false, true);
  w.Click(IDC_NEWWIZ_KIND_NONE);
  EXPECT_EQ(w.Project().windowKind, windowkind::kNone);
  expect("silent", false, false, false);
  w.Click(IDC_NEWWIZ_KIND_FULL);
  w.Click(IDC_NEWWIZ_GRADIENT);
  EXPECT_EQ(w.Project().windowFlags & winflag::kGradient, winflag::kGradient);
  // Colour answers are used in click order: the first picker returns 0x00FF00 and the second is
  // cancelled, after which backgroundColor2 is expected to read 0.
  w.prompts.colors = {0x00FF00, std::nullopt};
  w.Click(IDC_NEWWIZ_COLOR1);
  w.Click(IDC_NEWWIZ_COLOR2);
  EXPECT_EQ(w.Project().backgroundColor, 0x00FF00u);
  EXPECT_EQ(w.Project().backgroundColor2, 0u) << "cancelled";
  w.Type(IDC_NEWWIZ_BKGND_TEXT, "Kestrel Setup");
  EXPECT_EQ(w.Project().backgroundText, "Kestrel Setup");
  // The title synchronisation shows the text that followed the title.
  w.Project().backgroundText = "Kestrel";
  w.Version(0).productTitle = "Kestrel";
  w.Type(IDC_NEWWIZ_BKGND_TEXT, "Kestrel");
  // The title moves from Kestrel to Merlin, and OnTitleChanged receives the old title. Because the
  // box still holds that old title, the new title replaces it in both the box and the project.
  w.Version(0).productTitle = "Merlin";
  w.sheet.OnTitleChanged("Kestrel");
  EXPECT_EQ(c.GetText(IDC_NEWWIZ_BKGND_TEXT), "Merlin");
  EXPECT_EQ(w.Project().backgroundText, "Merlin");
}

TEST(NewWizardWindow, TheSketchShowsTheKind) {
  LookWizard w;
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kWindow));
  // dynamic_cast to a reference throws std::bad_cast if the active page is another class, so a
  // wrong page fails the test here.
  auto& page = dynamic_cast<CWizWindowPage&>(w.Active());
  const QRect r = page.SketchRect();
  // The samples below need room: points 3 px inside the corners, and the gradient loop skips 30 px
  // on each side of the centre.
  ASSERT_GT(r.height(), 60);
  // Each call grabs the page again, so the image reflects every click and project change made
  // since the previous shot.
  auto shot = [&] { return page.grab().toImage(); };
  const QColor face = page.palette().color(QPalette::Button);

  w.Click(IDC_NEWWIZ_KIND_SMALL);
  QImage img = shot();
  EXPECT_EQ(img.pixel(r.left() + 3, r.top() + 3), qRgb(0x3A, 0x6E, 0xA5)) << "the desktop";
  EXPECT_EQ(img.pixel(r.left() + 3, r.bottom() - 2), face.rgb()) << "the task bar";
  EXPECT_NE(img.pixel(r.center()), qRgb(0x3A, 0x6E, 0xA5)) << "the window in the middle";
  // Column r.left() itself is the frame, so it must be the palette's Dark shade; the other samples
  // are inset a few pixels to land inside it.
  EXPECT_EQ(img.pixel(r.left(), r.top() + 10), page.palette().color(QPalette::Dark).rgb()) << "sunken frame";

  // Blue (0xFF0000) to black: every row is darker than the one above.
  w.Click(IDC_NEWWIZ_KIND_FULL);
  // The colours are set directly on the project rather than through the controls, and the next
  // grab is still expected to show them.
  w.Project().backgroundColor = 0xFF0000;
  w.Project().backgroundColor2 = 0;
  w.Project().windowFlags |= winflag::kGradient;
  img = shot();
  const int x = r.left() + 30;
  // 256 is above any 0..255 channel, so the first sampled row always passes the "not brighter"
  // check.
  int previous = 256;
  // Rows are sampled every 8 px from just inside the top edge. Rows within 30 px of the centre are
  // skipped because the window picture covers them.
  for (int y = r.top() + 1; y < r.bottom(); y += 8) {
    if (std::abs(y - r.center().y()) < 30) continue;  // the window picture
    const QColor px = img.pixelColor(x, y);
    EXPECT_EQ(px.red(), 0);
    EXPECT_LE(px.blue(), previous) << y;
    previous = px.blue();
  }
  // Checking both ends proves the fill really runs from about 0xFF blue to about 0. A flat fill
  // would pass the monotonic loop on its own.
  EXPECT_GT(img.pixelColor(x, r.top() + 1).blue(), 240);
  EXPECT_LT(img.pixelColor(x, r.bottom() - 1).blue(), 20);

  w.Click(IDC_NEWWIZ_KIND_NONE);
  img = shot();
  // The reference pixel lies 2 px left of the sketch, outside it, so with kind none the sketch
  // area must match the page's own background.
  const QRgb empty = img.pixel(r.left() - 2, r.top() + 10);
  EXPECT_EQ(img.pixel(r.left() + 3, r.top() + 3), empty) << "nothing drawn";
  EXPECT_EQ(img.pixel(r.center()), empty);
}

// ---- background picture ----

TEST(NewWizardBitmap, SlotsOfThePictureSize) {
  // Expected slot: the smallest of 640x480, 800x600, 1024x768, 1280x1024, 1400x1050 and 1600x1200
  // that holds both sides. For example, 1100x700 is wider than 1024 and so gets 1280x1024.
  // 1152x864 is not a slot of its own, and anything larger than 1600x1200, such as 3000x10, is
  // capped there.
  const struct {
    int32_t w, h, slotW, slotH;
  } cases[] = {{640, 480, 640, 480},    {641, 100, 800, 600},     {1024, 600, 1024, 768},   {1100, 700, 1280, 1024},
               {1152, 864, 1280, 1024}, {1400, 1050, 1400, 1050}, {1600, 1000, 1600, 1200}, {3000, 10, 1600, 1200}};
  for (const auto& c : cases) {
    const PictureSize s = WizardPictureSlot(c.w, c.h);
    EXPECT_EQ(s.width, c.slotW) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.slotH) << c.w << "x" << c.h;
  }
}

TEST(NewWizardBitmap, ChosenPicturesAreCheckedWhole) {
  LookWizard w;
  w.Project().windowKind = windowkind::kFullScreen;
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kBitmap));
  // The valid picture is 1100 px wide, so when it is accepted it gets the 1280x1024 slot checked
  // below.
  const std::string good = BmpFile(1100, 2);
  const struct {
    const char* name;
    std::string bytes;
    bool usable;
  } cases[] = {
      {"41 bytes", good.substr(0, 41), false},
      {"53 bytes", good.substr(0, 53), false},
      {"a top-down picture", BmpFile(1100, -2), false},
      {"a whole picture", good, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lists are reset so each case's calls hold only its own file dialog and message.
    w.Project().pictures.clear();
    w.prompts.calls.clear();
    kyptest::WriteFile(w.dir / "p.bmp", c.bytes);
    w.prompts.paths = {w.dir / "p.bmp"};
    w.Click(IDC_NEWWIZ_PICTURE_BROWSE);
    if (c.usable) {
      EXPECT_EQ(w.Project().pictures, (CBkdBitmapArray{CBkdBitmap(w.dir / "p.bmp", 1280, 1024)}));
      EXPECT_EQ(w.Active().Controls().GetText(IDC_NEWWIZ_PICTURE), w.dir / "p.bmp");
    } else {
      EXPECT_TRUE(w.Project().pictures.empty());
      // The file dialog is logged as call 0 and the refusal message as call 1.
      ASSERT_EQ(w.prompts.calls.size(), 2u);
      EXPECT_EQ(w.prompts.calls[1].text, "无效的文件或格式不支持。");
    }
  }
  // A file that cannot be opened gets the same message.
  w.Project().pictures.clear();
  w.prompts.calls.clear();
  w.prompts.paths = {w.dir / "missing.bmp"};
  w.Click(IDC_NEWWIZ_PICTURE_BROWSE);
  ASSERT_EQ(w.prompts.calls.size(), 2u);
  EXPECT_EQ(w.prompts.calls[1].text, "无效的文件或格式不支持。");
  EXPECT_TRUE(w.Project().pictures.empty());
  // A second picture replaces the first one's file and slot.
  kyptest::WriteFile(w.dir / "small.bmp", BmpFile(600, 400));
  kyptest::WriteFile(w.dir / "big.bmp", BmpFile(1024, 600));
  // One path is consumed per browse click. Only big.bmp remains afterwards, and its 1024x600 size
  // selects the 1024x768 slot, not the slot of small.bmp.
  w.prompts.paths = {w.dir / "small.bmp", w.dir / "big.bmp"};
  w.Click(IDC_NEWWIZ_PICTURE_BROWSE);
  w.Click(IDC_NEWWIZ_PICTURE_BROWSE);
  EXPECT_EQ(w.Project().pictures, (CBkdBitmapArray{CBkdBitmap(w.dir / "big.bmp", 1024, 768)}));
}

TEST(NewWizardBitmap, TypedPathsStretchAndTile) {
  LookWizard w;
  // The bitmap page exists only for the full-screen kind, and IsPageShown follows windowKind
  // without any navigation.
  ASSERT_FALSE(w.sheet.Page(wp::kBitmap)->IsPageShown()) << "only for the full-screen window";
  w.Project().windowKind = windowkind::kFullScreen;
  EXPECT_TRUE(w.sheet.Page(wp::kBitmap)->IsPageShown());
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kBitmap));
  ui::ControlMap& c = w.Active().Controls();
  EXPECT_EQ(c.GetText(IDC_NEWWIZ_PICTURE), "");
  // No file is written for this path, yet it is taken and gets the smallest slot, 640x480.
  w.Type(IDC_NEWWIZ_PICTURE, "/pictures/a.bmp");
  EXPECT_EQ(w.Project().pictures, (CBkdBitmapArray{CBkdBitmap("/pictures/a.bmp", 640, 480)}));
  // A path differing only in case counts as a change and replaces the first entry's path.
  w.Type(IDC_NEWWIZ_PICTURE, "/pictures/A.bmp");
  EXPECT_EQ(w.Project().pictures.front().path, "/pictures/A.bmp");
  // An entry is added behind the page's back to show that an empty text clears the whole list, not
  // just the first entry.
  w.Project().pictures.emplace_back("/pictures/b.bmp", 800, 600);
  w.Type(IDC_NEWWIZ_PICTURE, "");
  EXPECT_TRUE(w.Project().pictures.empty()) << "clearing removes every picture";

  // Both flags are cleared and the page is shown again, so the tile and stretch boxes start
  // unchecked from the project.
  w.Project().windowFlags &= ~(winflag::kStretch | winflag::kTile);
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kBitmap));
  // Tile and then stretch leaves only kStretch set, unchecks tile and disables both alignment
  // combos. Unchecking stretch enables them again.
  w.Click(IDC_NEWWIZ_TILE);
  w.Click(IDC_NEWWIZ_STRETCH);
  EXPECT_EQ(w.Project().windowFlags & (winflag::kStretch | winflag::kTile), winflag::kStretch);
  EXPECT_EQ(c.GetCheck(IDC_NEWWIZ_TILE), 0);
  EXPECT_FALSE(c.Item(IDC_NEWWIZ_HALIGN)->isEnabled());
  EXPECT_FALSE(c.Item(IDC_NEWWIZ_VALIGN)->isEnabled());
  w.Click(IDC_NEWWIZ_STRETCH);
  EXPECT_TRUE(c.Item(IDC_NEWWIZ_HALIGN)->isEnabled());
  auto* v = c.ItemAs<QComboBox>(IDC_NEWWIZ_VALIGN);
  // In Qt, setCurrentIndex alone does not emit activated, so the test emits it as a user's choice
  // would. Index 2 lands in the kVAlignMask bits.
  v->setCurrentIndex(2);
  emit v->activated(2);
  EXPECT_EQ((w.Project().windowFlags & winflag::kVAlignMask) >> winflag::kVAlignShift, 2u);
}

// ---- wizard template ----

void SaveTemplate(const std::string& path, const std::string& left, const std::string& otherLeft, int32_t width) {
  // Only pages 0 and 6 get a 164 px left column and bitmaps; the other pages keep their defaults.
  // The width tells which file was loaded.
  CWizTemplate t;
  t.width = width;
  t.pages.SetDefaults();
  t.pages[0].leftWidth = 164;
  t.pages[0].leftBitmap = left;
  t.pages[6].leftWidth = 164;
  t.pages[6].leftBitmap = otherLeft;
  t.SaveFile(path);
}

TEST(NewWizardTemplate, TheListLoadsTemplatesAndTheBitmapsFollow) {
  LookWizard w;
  SaveTemplate(w.dir / "Templ/默认.ktm", "/t/default.bmp", "/t/default.bmp", 440);
  SaveTemplate(w.dir / "Templ/Alpha.ktm", "/t/alpha.bmp", "/t/alpha.bmp", 450);
  SaveTemplate(w.dir / "Templ/Mixed.ktm", "/t/one.bmp", "/t/two.bmp", 460);
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kTemplate));
  ui::ControlMap& c = w.Active().Controls();
  auto* list = c.ItemAs<QComboBox>(IDC_NEWWIZ_TEMPLATES);
  std::vector<std::string> items;
  for (int i = 0; i < list->count(); ++i) items.push_back(ui::S(list->itemText(i)));
  // Three entries for three files means the built-in default entry and the default file share one
  // entry.
  ASSERT_EQ(items.size(), 3u) << "the default template once";
  EXPECT_EQ(ui::S(list->currentText()), "默认");
  EXPECT_EQ(w.Project().wizTemplate.width, 440) << "the default template file was loaded";
  EXPECT_EQ(c.GetText(IDC_NEWWIZ_LEFT_BMP), "/t/default.bmp");
  // When every left column shows the same bitmap, that path appears and can be edited. No page has
  // a top row, so the top bitmap controls stay off.
  EXPECT_TRUE(c.Item(IDC_NEWWIZ_LEFT_BMP)->isEnabled());
  EXPECT_FALSE(c.Item(IDC_NEWWIZ_TOP_BMP)->isEnabled()) << "no top row";
  EXPECT_FALSE(c.Item(IDC_NEWWIZ_TOP_PREVIEW)->isEnabled());

  // Selects and emits activated, as with the alignment combo, so the page loads the chosen
  // template.
  auto choose = [&](const std::string& title) {
    const int i = list->findText(ui::Q(title));
    list->setCurrentIndex(i);
    emit list->activated(i);
  };
  choose("Mixed");
  EXPECT_EQ(w.Project().wizTemplate.width, 460);
  // Pages 0 and 6 name different files in Mixed, so no single path can be shown, and the box and
  // its browse button are disabled.
  EXPECT_EQ(c.GetText(IDC_NEWWIZ_LEFT_BMP), "") << "the pages' bitmaps differ";
  EXPECT_FALSE(c.Item(IDC_NEWWIZ_LEFT_BMP)->isEnabled());
  EXPECT_FALSE(c.Item(IDC_NEWWIZ_LEFT_BROWSE)->isEnabled());

  choose("Alpha");
  EXPECT_EQ(c.GetText(IDC_NEWWIZ_LEFT_BMP), "/t/alpha.bmp");
  w.Type(IDC_NEWWIZ_LEFT_BMP, "/t/ALPHA.BMP");
  EXPECT_EQ(w.Project().wizTemplate.pages[0].leftBitmap, "/t/ALPHA.BMP") << "another file on this machine";
  // A typed path is written to every page that has a left column, here pages 0 and 6.
  w.Type(IDC_NEWWIZ_LEFT_BMP, "/t/new.bmp");
  EXPECT_EQ(w.Project().wizTemplate.pages[0].leftBitmap, "/t/new.bmp");
  EXPECT_EQ(w.Project().wizTemplate.pages[6].leftBitmap, "/t/new.bmp");
  kyptest::WriteFile(w.dir / "chosen.bmp", BmpFile(164, 300));
  w.prompts.paths = {w.dir / "chosen.bmp"};
  w.Click(IDC_NEWWIZ_LEFT_BROWSE);
  EXPECT_EQ(w.Project().wizTemplate.pages[6].leftBitmap, w.dir / "chosen.bmp");
  EXPECT_EQ(c.GetText(IDC_NEWWIZ_LEFT_BMP), w.dir / "chosen.bmp");

  // The default entry without its file resets the page layouts only.
  std::filesystem::remove(w.dir / "Templ/默认.ktm");
  choose("默认");
  // Width 450 is Alpha's, the template chosen before. Only the page layouts return to defaults, so
  // leftWidth is 0 and the box has nothing to edit.
  EXPECT_EQ(w.Project().wizTemplate.width, 450) << "size, font and button bar stay";
  EXPECT_EQ(w.Project().wizTemplate.pages[0].leftWidth, 0);
  EXPECT_FALSE(c.Item(IDC_NEWWIZ_LEFT_BMP)->isEnabled());
}

TEST(NewWizardTemplate, PreviewsStartAtTheFirstPageShowingTheBitmap) {
  LookWizard w;
  std::vector<std::string> started;
  // Replaces the installer launcher: each started test installer's path is recorded, success is
  // reported and nothing runs.
  ScopedTestRunStarter starter([&started](const std::string& path, std::string*) {
    started.push_back(path);
    return true;
  });
  CPageLayoutArray& pages = w.Project().wizTemplate.pages;
  pages[3].leftWidth = 100;  // a column without a bitmap does not count
  pages[5].leftWidth = 100;
  pages[5].leftBitmap = "/t/left.bmp";
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kTemplate));
  w.Click(IDC_NEWWIZ_LEFT_PREVIEW);
  ASSERT_EQ(started.size(), 1u);
  std::string listing;
  // An external script lists the written installer's blocks, and the start page is read from the
  // line of block 0x143B.
  ASSERT_EQ(kyptest::RunReader("installer_blocks.py", {started[0]}, &listing), 0) << listing;
  EXPECT_NE(dialogtest::BlockLine(listing, 0x143B).find(R"("start_page": 5)"), std::string::npos) << listing;
  w.Click(IDC_NEWWIZ_TOP_PREVIEW);
  // The top preview is expected to start nothing, so the single start recorded earlier stays the
  // only one.
  EXPECT_EQ(started.size(), 1u) << "no page has a top bitmap";
}

TEST(NewWizardLookPages, Screenshots) {
  LookWizard w;
  w.Project().backgroundText = "Kestrel 安装程序";
  // Each kind is selected through its radio button (the same id offset as in the first test).
  // adjustSize runs before each capture so the sheet fits the page.
  for (int kind : {0, 1, 2}) {
    w.Project().windowKind = kind;
    ASSERT_TRUE(w.sheet.SetActivePage(wp::kWindow));
    w.Click(IDC_NEWWIZ_KIND_SMALL + kind);
    w.sheet.adjustSize();
    dialogtest::SaveScreen(w.sheet, QString("newwizard_window_kind%1").arg(kind));
  }
  w.Project().windowKind = windowkind::kFullScreen;
  // One picture is set directly so the bitmap page has a path to show in its capture.
  w.Project().pictures = {CBkdBitmap("/pictures/background.bmp", 1024, 768)};
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kBitmap));
  dialogtest::SaveScreen(w.sheet, "newwizard_bitmap");
  w.Project().wizTemplate.pages[0].leftWidth = 164;
  w.Project().wizTemplate.pages[0].leftBitmap = "/pictures/left.bmp";
  ASSERT_TRUE(w.sheet.SetActivePage(wp::kTemplate));
  dialogtest::SaveScreen(w.sheet, "newwizard_template");
}

}  // namespace
}  // namespace kyp
