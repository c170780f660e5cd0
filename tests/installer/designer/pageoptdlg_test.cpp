// The page-options dialog over a project: OK and Cancel, the page list, the setters for several
// pages, the splitter bands and the pictures of the panes.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

#include "designer_testutil.h"
#include "fontdialog.h"
#include "installer/designer/colorbutton.h"
#include "realinput.h"
#include "resources/kyp/resource.h"

using namespace kyp;
using namespace kyp::designer;
using namespace kyp::designertest;

namespace {

using PageOptTest = DesignerTest;

QString ShownText(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  return "(none)";
}

long Messages(const ui::ScriptedPrompts& prompts) {
  return std::count_if(prompts.calls.begin(), prompts.calls.end(), [](const auto& c) { return c.kind == "message"; });
}

// Leaving the field reports its damaged picture once, naming the file; coming back and leaving
// again says nothing.
void ReportedOnceOnLeaving(QLineEdit* field, const ui::ScriptedPrompts& prompts, const std::string& name) {
  const long before = Messages(prompts);
  QTest::keyClick(field, Qt::Key_Tab);
  EXPECT_FALSE(field->hasFocus());
  ASSERT_EQ(Messages(prompts), before + 1);
  EXPECT_NE(prompts.calls.back().text.find(name), std::string::npos);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  ASSERT_TRUE(field->hasFocus());
  QTest::keyClick(field, Qt::Key_Tab);
  EXPECT_EQ(Messages(prompts), before + 1);
}

int RowOf(int kind) {
  const auto& l = ListedPages();
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i].kind == kind) return static_cast<int>(i);
  return -1;
}

TEST_F(PageOptTest, CancelLeavesTheTemplateByteIdenticalAndOkWritesItBack) {
  const std::string before = TemplateBytes(project.wizTemplate, dir / "before.ktm");
  {
    auto dlg = Open(0);
    CWizMainPane* main = dlg->Preview()->MainPane();
    const RECT r = main->Objects().objects[0].rect;
    QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier, Centre(r));
    Drag(main, Centre(r), Centre(r) + QPoint(11, 9));
    dlg->Page(2)->ColorButton(IDC_PAGEOPT_COLOR1)->Choose(0x123456);
    dlg->SelectRows({RowOf(3)});
    dlg->SetTemplateFlag(CWizTemplate::kXpTheme, true);
    dlg->Preview()->resize(dlg->Preview()->width() + 40, dlg->Preview()->height() + 20);
    dlg->Click(2);  // Cancel
  }
  EXPECT_EQ(TemplateBytes(project.wizTemplate, dir / "after.ktm"), before);

  auto dlg = Open(0);
  CWizMainPane* main = dlg->Preview()->MainPane();
  const RECT r = main->Objects().objects[0].rect;
  QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier, Centre(r));
  Drag(main, Centre(r), Centre(r) + QPoint(11, 9));
  dlg->Page(1)->ColorButton(IDC_PAGEOPT_COLOR1)->Choose(0x00FF00);
  dlg->Click(1);  // OK
  const CPageLayout& p = project.wizTemplate.pages[0];
  EXPECT_EQ(p.controls[0].rect, (RECT{r.left + 11, r.top + 9, r.right + 11, r.bottom + 9}));
  EXPECT_EQ(p.bkColor, 0x00FF00u);
  EXPECT_EQ(project.wizTemplate.pages[3].bkColor, 0xFFFFFFFFu);
}

TEST_F(PageOptTest, OkWithoutChangesKeepsTheTemplateButItsSize) {
  CWizTemplate expected = project.wizTemplate;
  auto dlg = Open(3);
  dlg->Click(1);
  expected.width = dlg->Preview()->width();
  expected.height = dlg->Preview()->height();
  EXPECT_EQ(project.wizTemplate, expected);
}

TEST_F(PageOptTest, PageListSelection) {
  // A start kind that is not listed opens on the first row.
  auto first = Open(8);
  EXPECT_EQ(first->CurrentKind(), 0);
  EXPECT_EQ(first->PageList()->currentRow(), 0);
  first.reset();

  auto dlg = Open(3);
  EXPECT_TRUE(dlg->PageList()->item(RowOf(3))->isSelected());
  // Two pages: the top and main panes are empty; a colour goes to both.
  dlg->SelectRows({RowOf(0), RowOf(3)});
  EXPECT_TRUE(dlg->IsMultiSelection());
  EXPECT_TRUE(dlg->Preview()->MainPane()->Objects().objects.empty());
  EXPECT_TRUE(dlg->Preview()->TopPane()->Objects().objects.empty());
  dlg->ActivatePage(3);
  dlg->Page(3)->ColorButton(IDC_PAGEOPT_COLOR1)->Choose(0x4080C0);
  EXPECT_EQ(dlg->GetTemplate().pages[0].topBkColor, 0x4080C0u);
  EXPECT_EQ(dlg->GetTemplate().pages[3].topBkColor, 0x4080C0u);
  EXPECT_EQ(dlg->GetTemplate().pages[4].topBkColor, 0xFFFFFFFFu);
  // One of them again: its page shows the new colour.
  dlg->SelectRows({RowOf(0)});
  EXPECT_EQ(dlg->CurrentKind(), 0);
  EXPECT_EQ(dlg->Preview()->TopPane()->BkColorRef(), 0x4080C0u);
  EXPECT_EQ(dlg->Page(3)->ColorButton(IDC_PAGEOPT_COLOR1)->Color(), 0x4080C0u);
  EXPECT_FALSE(dlg->Preview()->MainPane()->Objects().objects.empty());
  // Deselecting every row selects the shown page's row again.
  dlg->SelectRows({});
  EXPECT_TRUE(dlg->PageList()->item(RowOf(0))->isSelected());
  EXPECT_EQ(dlg->CurrentKind(), 0);
}

TEST_F(PageOptTest, TopRowEditsOfAPageWithoutMainControlsSurviveAPageSwitch) {
  for (auto& p : project.wizTemplate.pages) p.topHeight = 50;
  project.wizTemplate.pages[1].controls.clear();
  auto dlg = Open(1);
  CWizPreviewPane* top = dlg->Preview()->TopPane();
  const int title = top->IndexOfId(IDC_WP_TITLE);
  ASSERT_GE(title, 0);
  const RECT r = top->Objects().objects[title].rect;
  QTest::mouseClick(top, Qt::LeftButton, Qt::NoModifier, Centre(r));
  Drag(top, Centre(r), Centre(r) + QPoint(6, 3));
  dlg->SelectRows({RowOf(0)});
  dlg->SelectRows({RowOf(1)});
  EXPECT_EQ(dlg->GetTemplate().pages[1].topControls[0].rect.left, r.left + 6);
  EXPECT_EQ(dlg->Preview()->TopPane()->Objects().objects[title].rect.left, r.left + 6);
}

TEST_F(PageOptTest, SplitterBands) {
  auto dlg = Open(0);
  CWizPreviewDlg* preview = dlg->Preview();
  CWizMainPane* main = preview->MainPane();
  const CCtrlDescArray original = project.wizTemplate.pages[0].controls;
  const RECT text3 = original[3].rect;  // heightens with the area
  // The top band down by 30: the main controls that heighten lose 30; back up: as they were.
  Drag(main, QPoint(100, 2), QPoint(100, 2 + 30));
  EXPECT_EQ(dlg->GetTopHeight(), 30);
  EXPECT_EQ(dlg->GetTemplate().pages[0].controls[3].rect.bottom, text3.bottom - 30);
  EXPECT_EQ(main->Objects().objects[3].rect.bottom, text3.bottom - 30);
  // Page 3 was not selected: unchanged.
  EXPECT_EQ(dlg->GetTemplate().pages[3].controls, project.wizTemplate.pages[3].controls);
  Drag(main, QPoint(100, 2), QPoint(100, 2 - 30));
  EXPECT_EQ(dlg->GetTopHeight(), 0);
  EXPECT_EQ(dlg->GetTemplate().pages[0].controls, original);
  // The left band with Ctrl: the window widens by the new width, the main area keeps its size
  // and its controls.
  const int W = preview->width(), mainWidth = main->width();
  Drag(main, QPoint(2, 100), QPoint(2 + 80, 100), Qt::ControlModifier);
  EXPECT_EQ(dlg->GetLeftWidth(), 80);
  EXPECT_EQ(preview->width(), W + 80);
  EXPECT_EQ(main->width(), mainWidth);
  EXPECT_EQ(dlg->GetTemplate().pages[0].controls, original);
  // Dragged far into the button bar, the top band stops above it: the main area keeps the band.
  const int H = preview->height(), B = dlg->GetBarHeight();
  Drag(main, QPoint(100, 2), QPoint(100, 2 + 1000));
  EXPECT_EQ(dlg->GetTopHeight(), H - B - kBandSize);
  EXPECT_EQ(main->height(), kBandSize);
  EXPECT_EQ(main->y(), H - B - kBandSize);
}

TEST_F(PageOptTest, TitlesTextsAndVersionButtons) {
  project.versions.push_back(project.versions[0]);
  project.versions.push_back(project.versions[0]);
  project.versions[1].name = "专业版";
  project.versions[2].name = "企业版";
  for (auto& p : project.wizTemplate.pages) p.topHeight = 50;
  project.versions[0].texts[10][1] = "  ";
  auto dlg = Open(10);
  CWizMainPane* main = dlg->Preview()->MainPane();
  std::vector<RECT> radios;
  for (int id = IDC_WP_VERSION; id <= IDC_WP_VERSION + 2; ++id) {
    const int i = main->IndexOfId(id);
    ASSERT_GE(i, 0) << id;
    radios.push_back(main->Objects().objects[i].rect);
  }
  EXPECT_EQ(radios[1].top, radios[0].bottom + 4);
  EXPECT_EQ(radios[2].top, radios[1].bottom + 4);
  EXPECT_EQ(qobject_cast<QAbstractButton*>(main->WindowById(IDC_WP_VERSION + 2))->text(), "企业版");
  EXPECT_EQ(ShownText(dlg->Preview()->TopPane()->WindowById(IDC_WP_SUBTITLE)), "<空>");
  // The extra buttons are not part of the template.
  dlg->Click(1);
  EXPECT_EQ(project.wizTemplate.pages[10].controls.size(), 3u);
}

TEST_F(PageOptTest, BitmapsFromTheOptionPages) {
  for (auto& p : project.wizTemplate.pages) p.leftWidth = 120;
  // A 4-bit picture with its 16-entry colour table.
  std::string bmp = "BM";
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const int w = 8, h = 4, stride = 4;
  bmp += u32(14 + 40 + 64 + stride * h) + u32(0) + u32(14 + 40 + 64);
  bmp += u32(40) + u32(w) + u32(h) + u16(1) + u16(4) + u32(0) + u32(stride * h) + u32(0) + u32(0) + u32(16) + u32(0);
  for (int i = 0; i < 16; ++i) bmp += u32(i == 1 ? 0x0000FF : 0);
  bmp += std::string(stride * h, '\x11');
  kyptest::WriteFile(dir / "ok.bmp", bmp);
  std::string damaged = bmp.substr(0, 14) + u32(12) + bmp.substr(18);  // a 12-byte header
  kyptest::WriteFile(dir / "old.bmp", damaged);

  auto dlg = Open(0);
  // The dialog, not its preview, takes the keys.
  ASSERT_TRUE(kyptest::ShowActive(dlg.get()));
  dlg->ActivatePage(2);
  CPageOptPage* left = dlg->Page(2);
  auto* field = left->Controls().ItemAs<QLineEdit>(IDC_PAGEOPT_BITMAP);
  ASSERT_TRUE(field);
  // Typing the damaged picture's path: every prefix ("/", the folders) is no picture and says
  // nothing; every key lands in the field.
  const std::string typed = dir / "old.bmp";
  QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
  ASSERT_TRUE(field->hasFocus());
  QTest::keyClicks(field, QString::fromStdString(typed));
  EXPECT_EQ(field->text().toStdString(), typed);
  EXPECT_EQ(Messages(prompts), 0);
  EXPECT_EQ(dlg->GetTemplate().pages[0].leftBitmap, typed);
  EXPECT_EQ(dlg->Preview()->LeftPane()->GetBitmapSize(), QSize(0, 0));
  ReportedOnceOnLeaving(field, prompts, "old.bmp");

  // Chosen with the browse button: a good picture shows, a damaged one is reported.
  prompts.paths = {std::optional<std::string>(dir / "ok.bmp"), std::optional<std::string>(dir / "old.bmp")};
  left->Click(IDC_PAGEOPT_BITMAPBROWSE);
  EXPECT_EQ(dlg->GetTemplate().pages[0].leftBitmap, dir / "ok.bmp");
  EXPECT_EQ(dlg->Preview()->LeftPane()->GetBitmapSize(), QSize(w, h));
  EXPECT_EQ(Messages(prompts), 1);
  dialogtest::SaveScreen(*dlg->Preview(), "designer_left_bitmap");
  left->Click(IDC_PAGEOPT_BITMAPBROWSE);
  EXPECT_EQ(Messages(prompts), 2);
  EXPECT_EQ(dlg->Preview()->LeftPane()->GetBitmapSize(), QSize(0, 0));
}

// The new project's pages have neither a left column nor a top row: the path typed there is kept
// by no page, but a damaged picture is still reported once when the field is left.
TEST_F(PageOptTest, ADamagedPictureIsReportedOnAPageWithoutItsColumn) {
  std::string damaged = "BM" + std::string(12, '\0') + std::string{12, 0, 0, 0} + std::string(40, '\0');
  kyptest::WriteFile(dir / "bad.bmp", damaged);
  const std::string typed = dir / "bad.bmp";
  for (const int tab : {2, 3}) {
    SCOPED_TRACE(tab == 2 ? "left column" : "top row");
    prompts.calls.clear();
    auto dlg = Open(0);
    ASSERT_EQ(dlg->GetCurrentLayout().leftWidth, 0);
    ASSERT_EQ(dlg->GetCurrentLayout().topHeight, 0);
    ASSERT_TRUE(kyptest::ShowActive(dlg.get()));
    dlg->ActivatePage(tab);
    auto* field = dlg->Page(tab)->Controls().ItemAs<QLineEdit>(IDC_PAGEOPT_BITMAP);
    ASSERT_TRUE(field);
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QString::fromStdString(typed));
    EXPECT_EQ(Messages(prompts), 0);
    ReportedOnceOnLeaving(field, prompts, "bad.bmp");
    // No page without the column keeps the path.
    EXPECT_EQ(dlg->GetCurrentLayout().leftBitmap, "");
    EXPECT_EQ(dlg->GetCurrentLayout().topBitmap, "");
  }
}

// The wizard font through the Global page's "..." and the real font dialog: it opens on the
// stored Arial 900 italic as this machine draws it, and the regular style picked there is what
// the template file then holds.
TEST_F(PageOptTest, TheFontDialogShowsTheWizardFontAndTheFileKeepsThePick) {
  LOGFONT stored;
  stored.lfHeight = -16;
  stored.lfWeight = 900;
  stored.lfItalic = 1;
  stored.lfCharSet = 1;
  stored.SetFaceName("Arial");
  project.wizTemplate.font = stored;
  ui::QtPrompts real;
  ui::ScopedPrompts useReal{&real};
  bool asked = false;
  answer = [&](QDialog& d) {
    asked = true;
    kyptest::FontDialogDriver font;
    if (!font.Attach(d)) {
      ADD_FAILURE() << "not the font dialog";
      return int(QDialog::Rejected);
    }
    EXPECT_TRUE(font.StyleIsBold()) << font.Style().toStdString();
    EXPECT_TRUE(font.StyleIsSlanted()) << font.Style().toStdString();
    EXPECT_EQ(font.Size(), "12");
    EXPECT_TRUE(font.ClickStyle(400, false));
    return font.PressOk();
  };
  auto dlg = Open(0);
  ASSERT_TRUE(kyptest::ShowActive(dlg.get()));
  dlg->ActivatePage(0);
  kyptest::Click(dlg->Page(0)->Controls().Item(IDC_PAGEOPT_FONTBROWSE));
  ASSERT_TRUE(asked);
  EXPECT_EQ(dlg->Page(0)->Controls().GetText(IDC_PAGEOPT_FONTNAME), "Arial");
  answer = nullptr;
  kyptest::Click(dlg->Controls().Item(IDOK));
  // The LOGFONT follows the schema, width, height, button-bar height and flags.
  const std::string file = TemplateBytes(project.wizTemplate, dir / "font.ktm");
  ASSERT_GE(file.size(), 20u + 60u);
  auto s32 = [&](size_t at) {
    return int32_t(uint8_t(file[at]) | uint8_t(file[at + 1]) << 8 | uint8_t(file[at + 2]) << 16 |
                   uint32_t(uint8_t(file[at + 3])) << 24);
  };
  EXPECT_EQ(s32(20 + 0), -16);     // lfHeight
  EXPECT_EQ(s32(20 + 16), 400);    // lfWeight
  EXPECT_EQ(file[20 + 20], '\0');  // lfItalic
  EXPECT_EQ(file.substr(20 + 28, 6), std::string("Arial\0", 6));
}

TEST(PaneBitmap, DamagedFilesAreRefused) {
  dialogtest::App();
  kyptest::ScratchDir dir;
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  auto file = [&](uint32_t bitsOffset, uint32_t header, int32_t w, int32_t h, uint16_t bits, uint32_t used,
                  size_t pixels) {
    std::string b = "BM" + u32(0) + u32(0) + u32(bitsOffset);
    b += u32(header) + u32(w) + u32(h) + u16(1) + u16(bits) + u32(0) + u32(0) + u32(0) + u32(0) + u32(used) + u32(0);
    b += std::string(pixels, '\x40');
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"24-bit", file(54, 40, 2, 2, 24, 0, 16), true},
      {"8-bit with a short table", file(54 + 8, 40, 4, 1, 8, 2, 8 + 4), true},
      {"not BM", "XX" + file(54, 40, 2, 2, 24, 0, 16).substr(2), false},
      {"12-byte header", file(54, 12, 2, 2, 24, 0, 16), false},
      {"shorter than its header", file(54, 40, 2, 2, 24, 0, 16).substr(0, 30), false},
      {"pixels past the end", file(54, 40, 100, 100, 24, 0, 16), false},
      {"bits offset past the end", file(0xFFFFFFF0u, 40, 2, 2, 24, 0, 16), false},
      {"huge colour table", file(54, 40, 2, 2, 8, 0x40000000u, 16), false},
      {"zero width", file(54, 40, 0, 2, 24, 0, 16), false},
      {"odd bit count", file(54, 40, 2, 2, 7, 0, 16), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kyptest::WriteFile(dir / "t.bmp", c.bytes);
    QImage image;
    std::string error;
    EXPECT_EQ(LoadPaneBitmap(dir / "t.bmp", image, error), c.ok);
    EXPECT_EQ(error.empty(), c.ok);
    EXPECT_EQ(image.isNull(), !c.ok);
  }
  QImage image;
  std::string error;
  // No file, or a folder: no picture, nothing to report.
  for (const std::string& path : {std::string(dir / "missing.bmp"), dir.str(), std::string("/")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(LoadPaneBitmap(path, image, error));
    EXPECT_TRUE(error.empty());
  }
}

}  // namespace

namespace {

TEST_F(PageOptTest, TitleMarkupOnTheRichTextControls) {
  for (auto& p : project.wizTemplate.pages) p.topHeight = 50;
  project.versions[0].texts[0][0] = "<i>欢迎</i>";
  project.versions[0].texts[0][2] = "a\r\n<b>bold</b> <fontsize=0>z</font><red>r";
  auto dlg = Open(0);
  auto* title = qobject_cast<QTextEdit*>(dlg->Preview()->TopPane()->WindowById(IDC_WP_TITLE));
  ASSERT_TRUE(title) << "the title is a rich-text control";
  EXPECT_EQ(title->toPlainText(), "欢迎");
  QTextCursor c(title->document());
  c.setPosition(1);
  EXPECT_TRUE(c.charFormat().fontItalic());
  EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
  // CR LF is one line break, so the bold run lands on its word.
  auto* text = qobject_cast<QTextEdit*>(dlg->Preview()->MainPane()->WindowById(IDC_WP_TEXT0));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->toPlainText(), "a\nbold zr");
  QTextCursor b(text->document());
  b.setPosition(3);
  EXPECT_EQ(b.charFormat().fontWeight(), QFont::Bold);
  b.setPosition(7);
  EXPECT_NE(b.charFormat().fontWeight(), QFont::Bold);
  b.setPosition(9);
  EXPECT_EQ(b.charFormat().foreground().color(), QColor(255, 0, 0));
  // Another page: a title without a tag is shown bold.
  project.versions[0].texts[3][0] = "目录";
  dlg->SelectRows({RowOf(3)});
  auto* plain = qobject_cast<QTextEdit*>(dlg->Preview()->TopPane()->WindowById(IDC_WP_TITLE));
  ASSERT_TRUE(plain);
  QTextCursor p(plain->document());
  p.setPosition(1);
  EXPECT_EQ(p.charFormat().fontWeight(), QFont::Bold);
}

}  // namespace

namespace {

TEST_F(PageOptTest, ResizingThePreviewReLaysEveryPage) {
  auto dlg = Open(0);
  CWizPreviewDlg* preview = dlg->Preview();
  const CWizTemplate before = dlg->GetTemplate();
  auto find = [](const CCtrlDescArray& list, int id) {
    for (const CCtrlDesc& c : list)
      if (c.id == id) return c.rect;
    return RECT{};
  };
  preview->resize(preview->width() + 100, preview->height() + 20);
  const CWizTemplate& t = dlg->GetTemplate();
  // The directory page is not shown: its browse button moves, its folder box widens.
  EXPECT_EQ(find(t.pages[3].controls, IDC_WP_DIR_BROWSE).left,
            find(before.pages[3].controls, IDC_WP_DIR_BROWSE).left + 100);
  EXPECT_EQ(find(t.pages[3].controls, IDC_WP_DIR_EDIT).right,
            find(before.pages[3].controls, IDC_WP_DIR_EDIT).right + 100);
  EXPECT_EQ(find(t.pages[2].controls, IDC_WP_TEXT2).top, find(before.pages[2].controls, IDC_WP_TEXT2).top + 20);
  // The shown page's objects follow, and so do the buttons.
  CWizMainPane* main = dlg->Preview()->MainPane();
  EXPECT_EQ(main->Objects().objects[3].rect, find(t.pages[0].controls, IDC_WP_TEXT3));
  EXPECT_EQ(find(t.buttonBar, 2).left, find(before.buttonBar, 2).left + 100);
  EXPECT_EQ(dlg->Preview()->ButtonPane()->Objects().objects[1].rect.left, find(t.buttonBar, 2).left);
  // The top rows of every page follow their own width.
  EXPECT_EQ(find(t.pages[6].topControls, IDC_WP_TITLE).right,
            find(before.pages[6].topControls, IDC_WP_TITLE).right + 100);
}

}  // namespace
