/*
 * Tests the Window page in three layers. First come free functions: finding and replacing the
 * bitmap shared by the wizard layouts' left columns or top rows, reading a picture's size from its
 * header, and proposing a screen resolution from a picture's width. Next the resolution dialog is
 * driven through presets, custom values and bad text. Last, a fixture builds a new document and
 * sheet, activates the Window page and clears the modified flag. Tests then switch the option
 * sheet between its colours tab and pictures tab and check the project fields, enable states and
 * modified flag each control produces.
 */
#include "installer/app/windowpage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTreeWidget>

#include "answers_testutil.h"
#include "bitmap_testutil.h"
#include "blocklisting_testutil.h"
#include "dialogs_testutil.h"
#include "installer/app/document.h"
#include "installer/app/windowopts.h"
#include "installer/build/testinstaller.h"
#include "installer/model/project.h"
#include "platform/exceptions.h"
#include "platform/host.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "realinput.h"
#include "resources/kyp/resource.h"

namespace kyp {
namespace {

using dialogtest::BmpFile;

// ---- the bitmaps the page layouts share ----

struct Area {
  int32_t size;
  std::string bitmap;
};

// Starts from the default layouts with every size and bitmap cleared, so only the given areas
// count. Area i sets page i's top row or left column, chosen by top, so there must be no more
// areas than pages.
CPageLayoutArray Layouts(const std::vector<Area>& areas, bool top) {
  CPageLayoutArray pages;
  pages.SetDefaults();
  for (CPageLayout& p : pages) {
    p.leftWidth = p.topHeight = 0;
    p.leftBitmap.clear();
    p.topBitmap.clear();
  }
  for (size_t i = 0; i < areas.size(); ++i) {
    (top ? pages[i].topHeight : pages[i].leftWidth) = areas[i].size;
    (top ? pages[i].topBitmap : pages[i].leftBitmap) = areas[i].bitmap;
  }
  return pages;
}

TEST(CommonBitmap, SharedBitmapOverTheLayouts) {
  const struct {
    const char* name;
    std::vector<Area> areas;
    std::string common;
    bool editable;
  } cases[] = {
      {"one bitmap shared", {{164, "a.bmp"}, {164, "a.bmp"}, {0, ""}}, "a.bmp", true},
      {"two bitmaps", {{164, "a.bmp"}, {164, "b.bmp"}}, "", false},
      {"no left column", {{0, ""}, {0, ""}}, "", false},
      {"a width-0 layout with a stale bitmap", {{164, "a.bmp"}, {0, "old.bmp"}}, "a.bmp", true},
      {"only a stale bitmap", {{0, "old.bmp"}, {164, ""}}, "", true},
      {"a case-only difference: two files", {{164, "a.bmp"}, {164, "A.BMP"}}, "", false},
      {"a column without a bitmap beside one with", {{164, ""}, {164, "a.bmp"}}, "a.bmp", true},
  };
  // Every case runs on left columns and on top rows, which must give the same results.
  for (bool top : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (top ? " (top row)" : " (left column)"));
      // The shared bitmap is the one file named by layouts with a nonzero size. A name on a size-0
      // layout is ignored, a sized layout with no bitmap does not disagree, and names compare
      // case-sensitively. Editable is false with two different files or with no sized layout.
      const CommonBitmap common = GetCommonBitmap(Layouts(c.areas, top), top);
      EXPECT_EQ(common.bitmap, c.common);
      EXPECT_EQ(common.Editable(), c.editable);
    }
  }
}

TEST(CommonBitmap, ReplacingTheSharedBitmap) {
  // a.bmp on a column, a stale A.bmp without one (another file), b.bmp, a column without a bitmap,
  // nothing.
  const std::vector<Area> areas = {{164, "a.bmp"}, {0, "A.bmp"}, {164, "b.bmp"}, {164, ""}, {0, ""}};
  const struct {
    std::string from, to;
    std::vector<std::string> after;
  } cases[] = {
      {"a.bmp", "n.bmp", {"n.bmp", "A.bmp", "b.bmp", "", ""}},
      {"", "n.bmp", {"a.bmp", "A.bmp", "b.bmp", "n.bmp", ""}},
      {"B.BMP", "", {"a.bmp", "A.bmp", "b.bmp", "", ""}},
      {"b.bmp", "", {"a.bmp", "A.bmp", "", "", ""}},
  };
  for (bool top : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.from + " -> " + c.to + (top ? " (top row)" : " (left column)"));
      CPageLayoutArray pages = Layouts(areas, top);
      // The from name is replaced on layouts that hold it, matched case-sensitively. So a.bmp to
      // n.bmp leaves A.bmp alone, and B.BMP matches nothing. With from empty, the sized layout
      // without a bitmap (page 3) gets it but the size-0 page 4 does not.
      SetCommonBitmap(pages, top, c.from, c.to);
      for (size_t i = 0; i < c.after.size(); ++i)
        EXPECT_EQ(top ? pages[i].topBitmap : pages[i].leftBitmap, c.after[i]) << i;
      // Pages past the given areas were cleared by Layouts and must stay empty.
      for (size_t i = c.after.size(); i < pages.size(); ++i)
        EXPECT_EQ(top ? pages[i].topBitmap : pages[i].leftBitmap, "");
    }
  }
}

// ---- pictures ----

TEST(PictureFile, TheWholeHeaderIsRequired) {
  dialogtest::AppReady ready;
  kyptest::ScratchDir dir;
  // A 3 x 2 bottom-up bitmap. The first 54 bytes are the BMP format's 14-byte file header and
  // 40-byte info header, so 54 bytes are enough and 53 are not.
  const std::string good = BmpFile(3, 2);
  const struct {
    const char* name;
    std::string bytes;
    bool usable;
  } cases[] = {
      {"40 bytes", good.substr(0, 40), false},
      {"41 bytes", good.substr(0, 41), false},
      {"53 bytes (one short of the header)", good.substr(0, 53), false},
      {"54 bytes (the headers alone)", good.substr(0, 54), true},
      {"a whole picture", good, true},
      {"an old core header", BmpFile(3, 2, 12), false},
      {"a top-down picture (negative height)", BmpFile(3, -2), false},
      {"zero width", BmpFile(0, 2), false},
      {"not a picture", std::string(100, 'x'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kyptest::WriteFile(dir / "p.bmp", c.bytes);
    const std::optional<PictureSize> size = ReadPictureSize(dir / "p.bmp");
    // Unusable content gives an empty optional, not an exception.
    ASSERT_EQ(size.has_value(), c.usable);
    if (size) {
      EXPECT_EQ(size->width, 3);
      EXPECT_EQ(size->height, 2);
    }
  }
  // A missing file throws CFileException instead.
  EXPECT_THROW(ReadPictureSize(dir / "missing.bmp"), CFileException);
}

TEST(PictureFile, ResolutionProposedFromTheWidth) {
  const struct {
    int32_t width;
    int32_t w, h;
  } cases[] = {{1, 640, 480},     {640, 640, 480},    {641, 800, 600},    {1024, 1024, 768},  {1100, 1152, 864},
               {1152, 1152, 864}, {1280, 1280, 1024}, {1400, 1400, 1050}, {1401, 1600, 1200}, {5000, 1600, 1200}};
  for (const auto& c : cases) {
    // The proposal is the smallest listed resolution at least as wide as the picture, topping out
    // at 1600 x 1200. For example 641 gives 800 x 600, 1100 gives 1152 x 864 and 5000 gives 1600 x
    // 1200.
    const PictureSize s = ResolutionForWidth(c.width);
    EXPECT_EQ(s.width, c.w) << c.width;
    EXPECT_EQ(s.height, c.h) << c.width;
  }
}

TEST(ResolutionDialog, PresetsCustomAndIntegers) {
  dialogtest::AppReady ready;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
  CResolutionDlg dlg;
  dlg.width = 1152;
  dlg.height = 864;
  dlg.Initialize();
  ASSERT_TRUE(kyptest::ShowActive(&dlg));
  auto* list = dlg.Controls().ItemAs<QComboBox>(IDC_RES_LIST);
  ASSERT_EQ(list->count(), 8);
  EXPECT_EQ(ui::S(list->itemText(0)), "640 x 480");
  EXPECT_EQ(ui::S(list->itemText(7)), "自定义");
  // 1152 x 864 is preset 3 of the seven sizes; entry 7 is the custom one.
  EXPECT_EQ(list->currentIndex(), 3);
  EXPECT_EQ(dlg.Controls().GetText(IDC_RES_WIDTH), "1152");

  // Choosing the custom entry with the arrow keys zeroes both values and shows them.
  kyptest::ChooseWithArrows(list, 7);
  EXPECT_EQ(dlg.width, 0);
  EXPECT_EQ(dlg.height, 0);
  EXPECT_EQ(dlg.Controls().GetText(IDC_RES_HEIGHT), "0");

  kyptest::TypeIntoField(dlg.Controls().Item(IDC_RES_WIDTH), "800");
  // 800 with a height of 0 matches no preset. Once 600 is typed the pair matches preset 1 and the
  // combo moves there.
  EXPECT_EQ(list->currentIndex(), 7);
  kyptest::TypeIntoField(dlg.Controls().Item(IDC_RES_HEIGHT), "600");
  EXPECT_EQ(list->currentIndex(), 1);
  EXPECT_EQ(dlg.width, 800);

  // Text that is not an integer keeps the last values and OK is refused.
  kyptest::TypeIntoField(dlg.Controls().Item(IDC_RES_HEIGHT), "");
  EXPECT_EQ(dlg.height, 600);
  kyptest::Click(dlg.Controls().Item(IDOK));
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  // Exactly one message is shown, the not-a-number text.
  ASSERT_EQ(prompts.calls.size(), 1u);
  EXPECT_EQ(prompts.calls[0].text, ResString(IDS_RESOLUTION_NOT_NUMBER));
  kyptest::TypeIntoField(dlg.Controls().Item(IDC_RES_HEIGHT), "720");
  kyptest::Click(dlg.Controls().Item(IDOK));
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.height, 720);
}

// ---- the page and its option sheet ----

class WindowPage : public ::testing::Test {
 protected:
  // The page is made current and activated, then the modified flag is cleared, so a test sees only
  // its own edits.
  void SetUp() override {
    doc.OnNewDocument();
    sheet.CreatePages(&doc);
    sheet.resize(sheet.DesignedSize());
    page = dynamic_cast<CWinPage*>(sheet.Page(IDD_PAGE_WINDOW));
    ASSERT_NE(page, nullptr);
    sheet.setCurrentWidget(page);
    page->OnSetActive();
    doc.SetModifiedFlag(false);
  }
  CDataArray& P() { return doc.project; }
  CWinOptColor* Colors() {
    // Index 0 of the option sheet is the colours tab and index 1 the pictures tab. Each helper
    // makes its tab current and creates it before returning it.
    page->OptionSheet()->setCurrentIndex(0);
    CWinOptColor* p = page->OptionSheet()->ColorPage();
    p->EnsureCreated();
    return p;
  }
  CWinOptBitmap* Pictures() {
    page->OptionSheet()->setCurrentIndex(1);
    CWinOptBitmap* p = page->OptionSheet()->BitmapPage();
    p->EnsureCreated();
    return p;
  }
  void SetKind(int kind) {
    // The kind radio buttons have consecutive ids from IDC_WINDOW_SMALL in windowkind order. A
    // failing ASSERT ends only this helper.
    page->Click(IDC_WINDOW_SMALL + kind);
    ASSERT_EQ(P().windowKind, kind);
  }
  std::vector<std::string> Rows(QTreeWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      out.push_back(ui::S(list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1)));
    return out;
  }

  dialogtest::AppReady ready;
  ui::ScriptedPrompts prompts;
  ui::ScopedPrompts usePrompts{&prompts};
  // Holds the picture files some tests write.
  kyptest::ScratchDir dir;
  CKSBDoc doc;
  CKSBSheet sheet;
  CWinPage* page = nullptr;
};

TEST_F(WindowPage, EnableStatesFollowTheWindowKind) {
  // Both flags are set before the loop, so the checks can show the stored options stay checked
  // while their controls are disabled.
  P().windowFlags |= winflag::kMaximised | winflag::kRestartDialog;
  page->UpdateFromData();
  CWinOptColor* colors = Colors();
  CWinOptBitmap* pictures = Pictures();
  const struct {
    int kind;
    bool fullScreen, silent;
  } kinds[] = {
      {windowkind::kFullScreen, true, false}, {windowkind::kSmall, false, false}, {windowkind::kNone, false, true}};
  // Full screen enables the window options and every background control; only the no-window kind
  // enables the restart option.
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    SetKind(k.kind);
    EXPECT_EQ(page->Controls().GetCheck(IDC_WINDOW_SMALL + k.kind), 1);
    EXPECT_EQ(page->Controls().Item(IDC_WINDOW_MAXIMISED)->isEnabled(), k.fullScreen);
    EXPECT_EQ(page->Controls().Item(IDC_WINDOW_CAPTION)->isEnabled(), k.fullScreen);
    EXPECT_EQ(page->Controls().Item(IDC_WINDOW_RESTART)->isEnabled(), k.silent);
    // The stored options stay whatever the kind.
    EXPECT_EQ(page->Controls().GetCheck(IDC_WINDOW_MAXIMISED), 1);
    EXPECT_EQ(page->Controls().GetCheck(IDC_WINDOW_RESTART), 1);
    Colors();
    for (int id : {IDC_WINOPT_COLOR1, IDC_WINOPT_GRADIENT, IDC_WINOPT_TEXT, IDC_WINOPT_FONT_NAME,
                   IDC_WINOPT_FONT_BROWSE, IDC_WINOPT_TEXT_RIGHT, IDC_WINOPT_TEXT_COLOR, IDC_WINOPT_SHADOW_COLOR})
      EXPECT_EQ(colors->Controls().Item(id)->isEnabled(), k.fullScreen) << id;
    EXPECT_EQ(colors->Controls().Item(IDC_WINOPT_COLOR2)->isEnabled(), k.fullScreen) << "gradient is on by default";
    Pictures();
    for (int id : {IDC_WINOPT_PICTURES, IDC_WINOPT_ADD, IDC_WINOPT_STRETCH, IDC_WINOPT_TILE, IDC_WINOPT_HALIGN,
                   IDC_WINOPT_VALIGN})
      EXPECT_EQ(pictures->Controls().Item(id)->isEnabled(), k.fullScreen) << id;
    for (int id : {IDC_WINOPT_CHANGE, IDC_WINOPT_DELETE})
      EXPECT_FALSE(pictures->Controls().Item(id)->isEnabled()) << "no row selected";
  }
  // After all the kind changes both flags are still set.
  EXPECT_EQ(P().windowFlags & (winflag::kMaximised | winflag::kRestartDialog),
            winflag::kMaximised | winflag::kRestartDialog);
  EXPECT_TRUE(doc.IsModified());

  SetKind(windowkind::kFullScreen);
  // Turning the gradient off clears kGradient and disables the second colour.
  Colors()->Click(IDC_WINOPT_GRADIENT);
  EXPECT_EQ(P().windowFlags & winflag::kGradient, 0u);
  EXPECT_FALSE(colors->Controls().Item(IDC_WINOPT_COLOR2)->isEnabled());
  page->Click(IDC_WINDOW_CAPTION);
  EXPECT_EQ(P().windowFlags & winflag::kCaption, winflag::kCaption);
}

TEST_F(WindowPage, NothingActsWithoutAVersion) {
  // With currentVersion at 5, which the test treats as naming no version, none of the clicks or
  // the typed text may store anything.
  P().currentVersion = 5;
  const CDataArray before = P();
  page->Click(IDC_WINDOW_FULL_SCREEN);
  page->Click(IDC_WINDOW_MAXIMISED);
  page->Controls().SetText(IDC_WINDOW_LEFT_BMP, "x.bmp");
  Colors()->Click(IDC_WINOPT_GRADIENT);
  Pictures()->Click(IDC_WINOPT_STRETCH);
  // The whole project compares equal to the copy, and the document stays unmodified.
  EXPECT_EQ(P(), before);
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(WindowPage, BackgroundTextKeepsCaseAndLineBreaks) {
  SetKind(windowkind::kFullScreen);
  doc.SetModifiedFlag(false);
  CWinOptColor* colors = Colors();
  ASSERT_TRUE(kyptest::ShowActive(&sheet));
  // A typed backslash-n is stored as a newline.
  kyptest::PasteIntoField(colors->Controls().Item(IDC_WINOPT_TEXT), "Kestrel\\nSetup");
  EXPECT_EQ(P().backgroundText, "Kestrel\nSetup");
  EXPECT_TRUE(doc.IsModified());
  doc.SetModifiedFlag(false);
  kyptest::PasteIntoField(colors->Controls().Item(IDC_WINOPT_TEXT), "KESTREL\\nSetup");
  EXPECT_EQ(P().backgroundText, "KESTREL\nSetup") << "a case-only edit is an edit";
  EXPECT_TRUE(doc.IsModified());
  doc.SetModifiedFlag(false);
  // CRLF is shown as a single backslash-n, and refilling the field from the data writes nothing
  // back.
  P().backgroundText = "one\r\ntwo";
  colors->UpdateFromData();
  EXPECT_EQ(colors->Controls().GetText(IDC_WINOPT_TEXT), "one\\ntwo");
  EXPECT_EQ(P().backgroundText, "one\r\ntwo") << "a refill stores nothing";
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(WindowPage, ColoursAndFont) {
  SetKind(windowkind::kFullScreen);
  CWinOptColor* colors = Colors();
  ASSERT_TRUE(kyptest::ShowActive(&sheet));
  // Colours are taken in click order. The nullopt cancels the first second-colour dialog, which
  // leaves that colour unchanged until the fifth value arrives on the second click.
  prompts.colors = {0x112233, std::nullopt, 0x445566, 0x778899, 0x0000FF};
  kyptest::Click(colors->Controls().Item(IDC_WINOPT_COLOR1));
  kyptest::Click(colors->Controls().Item(IDC_WINOPT_COLOR2));  // cancelled
  kyptest::Click(colors->Controls().Item(IDC_WINOPT_TEXT_COLOR));
  kyptest::Click(colors->Controls().Item(IDC_WINOPT_SHADOW_COLOR));
  kyptest::Click(colors->Controls().Item(IDC_WINOPT_COLOR2));
  EXPECT_EQ(P().backgroundColor, 0x112233u);
  EXPECT_EQ(P().backgroundColor2, 0x0000FFu);
  EXPECT_EQ(P().textColor, 0x445566u);
  EXPECT_EQ(P().shadowColor, 0x778899u);
  LOGFONT font = P().backgroundFont;
  font.SetFaceName("Tahoma");
  font.lfHeight = -40;
  // The font dialog is answered with the changed copy, which is stored whole, and its face name is
  // shown.
  prompts.fonts = {font};
  kyptest::Click(colors->Controls().Item(IDC_WINOPT_FONT_BROWSE));
  EXPECT_EQ(P().backgroundFont, font);
  EXPECT_EQ(colors->Controls().GetText(IDC_WINOPT_FONT_NAME), "Tahoma");
  kyptest::Click(colors->Controls().Item(IDC_WINOPT_TEXT_RIGHT));
  EXPECT_EQ(P().windowFlags & winflag::kTextRight, winflag::kTextRight);
}

TEST_F(WindowPage, PicturesAddChangeAndDelete) {
  SetKind(windowkind::kFullScreen);
  CWinOptBitmap* pictures = Pictures();
  QTreeWidget* list = pictures->List();
  ASSERT_NE(list, nullptr);
  kyptest::WriteFile(dir / "wide.bmp", BmpFile(1100, 2));
  // 50 bytes, four short of the 54-byte header.
  kyptest::WriteFile(dir / "short.bmp", BmpFile(1100, 2).substr(0, 50));
  dialogtest::DialogAnswers answers;
  // The answer records what the dialog proposed before pressing OK.
  int proposedWidth = 0, proposedHeight = 0;
  answers.Add([&](ui::TemplateDialog& d) {
    auto& r = dynamic_cast<CResolutionDlg&>(d);
    proposedWidth = r.width;
    proposedHeight = r.height;
    d.Click(IDOK);
    return d.result();
  });
  prompts.paths = {dir / "wide.bmp"};
  pictures->Click(IDC_WINOPT_ADD);
  // A width of 1100 gives the proposal 1152 x 864, which is accepted as it stands.
  EXPECT_EQ(proposedWidth, 1152);
  EXPECT_EQ(proposedHeight, 864);
  ASSERT_EQ(P().pictures.size(), 1u);
  EXPECT_EQ(P().pictures[0], CBkdBitmap(dir / "wide.bmp", 1152, 864));
  EXPECT_EQ(Rows(list), std::vector<std::string>{"1152 x 864|" + dir / "wide.bmp"});

  // A file one short of the header is refused with the message, nothing added.
  doc.SetModifiedFlag(false);
  prompts.paths = {dir / "short.bmp"};
  pictures->Click(IDC_WINOPT_ADD);
  ASSERT_FALSE(prompts.calls.empty());
  EXPECT_EQ(prompts.calls.back().kind, "message");
  // The refusal is an information message; the picture list and the modified flag are untouched.
  EXPECT_EQ(prompts.calls.back().text, "无效的文件或格式不支持。");
  EXPECT_EQ(prompts.calls.back().flags & mb::ICON_MASK, mb::ICONINFORMATION);
  EXPECT_EQ(P().pictures.size(), 1u);
  EXPECT_FALSE(doc.IsModified());

  // Change: the dialog starts at the picture's own resolution.
  list->setCurrentItem(list->topLevelItem(0));
  // Selecting the row enables Change. Change asks for the file again and opens the dialog at the
  // stored 1152 x 864.
  EXPECT_TRUE(pictures->Controls().Item(IDC_WINOPT_CHANGE)->isEnabled());
  answers.Add([&](ui::TemplateDialog& d) {
    EXPECT_EQ(dynamic_cast<CResolutionDlg&>(d).width, 1152);
    d.Controls().SetText(IDC_RES_WIDTH, "1280");
    d.Controls().SetText(IDC_RES_HEIGHT, "1024");
    d.Click(IDOK);
    return d.result();
  });
  prompts.paths = {dir / "wide.bmp"};
  pictures->Click(IDC_WINOPT_CHANGE);
  EXPECT_EQ(P().pictures[0], CBkdBitmap(dir / "wide.bmp", 1280, 1024));
  EXPECT_EQ(Rows(list), std::vector<std::string>{"1280 x 1024|" + dir / "wide.bmp"});
  EXPECT_TRUE(doc.IsModified());

  // Delete removes the selected picture; with no row left, Delete is disabled.
  pictures->Click(IDC_WINOPT_DELETE);
  EXPECT_TRUE(P().pictures.empty());
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_FALSE(pictures->Controls().Item(IDC_WINOPT_DELETE)->isEnabled());
}

TEST_F(WindowPage, StretchAndTileExcludeEachOtherAndTheAlignment) {
  SetKind(windowkind::kFullScreen);
  CWinOptBitmap* pictures = Pictures();
  ui::ControlMap& c = pictures->Controls();
  // Both flags are cleared first so the clicks start from a known state.
  P().windowFlags &= ~(winflag::kStretch | winflag::kTile);
  pictures->UpdateFromData();
  ASSERT_TRUE(kyptest::ShowActive(&sheet));
  kyptest::Click(c.Item(IDC_WINOPT_TILE));
  // Checking stretch unchecks tile, leaving only kStretch, and disables both alignment boxes.
  // Unchecking stretch enables them again.
  kyptest::Click(c.Item(IDC_WINOPT_STRETCH));
  EXPECT_EQ(P().windowFlags & (winflag::kStretch | winflag::kTile), winflag::kStretch);
  EXPECT_EQ(c.GetCheck(IDC_WINOPT_TILE), 0);
  EXPECT_FALSE(c.Item(IDC_WINOPT_HALIGN)->isEnabled());
  EXPECT_FALSE(c.Item(IDC_WINOPT_VALIGN)->isEnabled());
  kyptest::Click(c.Item(IDC_WINOPT_STRETCH));
  EXPECT_TRUE(c.Item(IDC_WINOPT_HALIGN)->isEnabled());
  auto* h = c.ItemAs<QComboBox>(IDC_WINOPT_HALIGN);
  auto* v = c.ItemAs<QComboBox>(IDC_WINOPT_VALIGN);
  EXPECT_EQ(ui::S(h->itemText(2)), "右边");
  EXPECT_EQ(ui::S(v->itemText(0)), "顶部");
  kyptest::ChooseWithArrows(h, 2);
  kyptest::ChooseWithArrows(v, 1);
  // Each combo's index is stored in its own bit field: horizontal 2 and vertical 1.
  EXPECT_EQ((P().windowFlags & winflag::kHAlignMask) >> winflag::kHAlignShift, 2u);
  EXPECT_EQ((P().windowFlags & winflag::kVAlignMask) >> winflag::kVAlignShift, 1u);
}

TEST_F(WindowPage, CommonBitmapEdits) {
  // Replaces every layout with the given left columns, refills the page and clears the modified
  // flag.
  auto set = [&](const std::vector<Area>& areas) {
    P().wizTemplate.pages = Layouts(areas, false);
    page->UpdateFromData();
    doc.SetModifiedFlag(false);
  };
  ui::ControlMap& c = page->Controls();
  ASSERT_TRUE(kyptest::ShowActive(&sheet));
  set({{164, "a.bmp"}, {164, "b.bmp"}});
  // With two different bitmaps the field is empty, and both it and its browse button are disabled.
  EXPECT_EQ(c.GetText(IDC_WINDOW_LEFT_BMP), "");
  EXPECT_FALSE(c.Item(IDC_WINDOW_LEFT_BMP)->isEnabled());
  EXPECT_FALSE(c.Item(IDC_WINDOW_LEFT_BROWSE)->isEnabled());
  set({});
  EXPECT_FALSE(c.Item(IDC_WINDOW_LEFT_BMP)->isEnabled()) << "no layout has a left column";
  EXPECT_FALSE(c.Item(IDC_WINDOW_TOP_BMP)->isEnabled()) << "no layout has a top row";

  set({{164, "a.bmp"}, {164, "a.bmp"}, {164, ""}, {0, "a.bmp"}});
  // Rows 0 and 1 share a.bmp, row 2 has a column without a bitmap, and row 3 holds a.bmp on width
  // 0. The field shows a.bmp and is editable.
  EXPECT_EQ(c.GetText(IDC_WINDOW_LEFT_BMP), "a.bmp");
  EXPECT_TRUE(c.Item(IDC_WINDOW_LEFT_BMP)->isEnabled());
  // Pasting the path already shown changes nothing.
  kyptest::PasteIntoField(c.Item(IDC_WINDOW_LEFT_BMP), "a.bmp");
  EXPECT_FALSE(doc.IsModified()) << "the same path";
  kyptest::PasteIntoField(c.Item(IDC_WINDOW_LEFT_BMP), "n.bmp");
  EXPECT_EQ(P().wizTemplate.pages[0].leftBitmap, "n.bmp");
  EXPECT_EQ(P().wizTemplate.pages[1].leftBitmap, "n.bmp");
  EXPECT_EQ(P().wizTemplate.pages[2].leftBitmap, "") << "not the shared bitmap";
  EXPECT_EQ(P().wizTemplate.pages[3].leftBitmap, "n.bmp") << "a stale copy of it goes along";
  EXPECT_TRUE(doc.IsModified());

  // With nothing shared yet, the text goes to every layout with a left column.
  set({{164, ""}, {164, ""}, {0, ""}});
  kyptest::PasteIntoField(c.Item(IDC_WINDOW_LEFT_BMP), "l.bmp");
  EXPECT_EQ(P().wizTemplate.pages[0].leftBitmap, "l.bmp");
  EXPECT_EQ(P().wizTemplate.pages[1].leftBitmap, "l.bmp");
  // Page 2 has no column, so it stays empty.
  EXPECT_EQ(P().wizTemplate.pages[2].leftBitmap, "");

  // The browse buttons replace the shared bitmap.
  P().wizTemplate.pages[4].topHeight = 50;
  // Page 4 gets a top row with its own bitmap, so the top field becomes editable after the refill.
  P().wizTemplate.pages[4].topBitmap = "t.bmp";
  page->UpdateFromData();
  // Paths are taken in click order: top first, then left.
  prompts.paths = {dir / "top.bmp", dir / "left.bmp"};
  page->Click(IDC_WINDOW_TOP_BROWSE);
  page->Click(IDC_WINDOW_LEFT_BROWSE);
  EXPECT_EQ(P().wizTemplate.pages[4].topBitmap, dir / "top.bmp");
  EXPECT_EQ(c.GetText(IDC_WINDOW_TOP_BMP), dir / "top.bmp");
  EXPECT_EQ(P().wizTemplate.pages[1].leftBitmap, dir / "left.bmp");
}

TEST_F(WindowPage, IconShownOrTheInstallersOwn) {
  EXPECT_TRUE(page->HasIcon()) << "the built-in icon";
  // SetText alone stores the path and marks the document modified. A path to a missing file leaves
  // no icon to show.
  page->Controls().SetText(IDC_WINDOW_ICON, "/nonexistent/setup.ico");
  EXPECT_EQ(P().installerIcon, "/nonexistent/setup.ico");
  EXPECT_FALSE(page->HasIcon());
  EXPECT_TRUE(doc.IsModified());
  prompts.paths = {std::string("/elsewhere/other.ico")};
  page->Click(IDC_WINDOW_ICON_BROWSE);
  EXPECT_EQ(P().installerIcon, "/elsewhere/other.ico");
  EXPECT_EQ(page->Controls().GetText(IDC_WINDOW_ICON), "/elsewhere/other.ico");
  // Clearing the path brings back the built-in icon.
  page->Controls().SetText(IDC_WINDOW_ICON, "");
  EXPECT_TRUE(page->HasIcon());
}

TEST_F(WindowPage, DesignerAndTestRun) {
  std::vector<std::string> seen;
  int answer = QDialog::Rejected;
  // Every modal dialog opened while this runner is installed is recorded by class name and closed
  // with answer.
  ScopedModalRunner modal{[&](QDialog& d) {
    seen.push_back(d.metaObject()->className());
    return answer;
  }};
  page->Click(IDC_WINDOW_DESIGNER);
  EXPECT_EQ(seen, std::vector<std::string>{"kyp::designer::CPageOptDlg"});
  EXPECT_FALSE(doc.IsModified()) << "cancelled";
  answer = QDialog::Accepted;
  page->Click(IDC_WINDOW_DESIGNER);
  EXPECT_TRUE(doc.IsModified());

  // The test run starts at the first page.
  TheApp().testFile = dir / "test.exe";
  std::vector<std::string> started;
  // The starter records the path it is asked to start and reports success without running
  // anything.
  ScopedTestRunStarter starter([&](const std::string& path, std::string*) {
    started.push_back(path);
    return true;
  });
  page->Click(IDC_WINDOW_PREVIEW);
  // The app flags are reset before the ASSERT, so a failure does not leave testFile set for later
  // tests.
  TheApp() = AppFlags{};
  ASSERT_EQ(started, std::vector<std::string>{dir / "test.exe"});
  std::string listing;
  ASSERT_EQ(kyptest::RunReader("installer_blocks.py", {dir / "test.exe"}, &listing), 0) << listing;
  // The written test installer must record start page 0.
  EXPECT_NE(dialogtest::BlockLine(listing, 0x143B).find(R"("start_page": 0)"), std::string::npos) << listing;
}

TEST_F(WindowPage, Screenshots) {
  SetKind(windowkind::kFullScreen);
  P().backgroundText = "Kestrel 安装程序";
  P().pictures = {CBkdBitmap("/pictures/background-1024.bmp", 1024, 768), CBkdBitmap("/pictures/bg.bmp", 1600, 1200)};
  page->UpdateFromData();
  // Each save follows processEvents, so the tab switch or kind change is laid out before capture.
  sheet.show();
  Colors();
  QApplication::processEvents();
  dialogtest::SaveScreen(sheet, "page_404_full_tab0");
  Pictures()->List()->setCurrentItem(Pictures()->List()->topLevelItem(0));
  QApplication::processEvents();
  dialogtest::SaveScreen(sheet, "page_404_full_tab1");
  SetKind(windowkind::kSmall);
  QApplication::processEvents();
  dialogtest::SaveScreen(sheet, "page_404_small_tab1");
  Colors();
  QApplication::processEvents();
  dialogtest::SaveScreen(sheet, "page_404_small_tab0");
  // Enlarged by 200 x 120 to capture the pictures tab at a wider size.
  sheet.resize(sheet.size() + QSize(200, 120));
  SetKind(windowkind::kFullScreen);
  Pictures();
  QApplication::processEvents();
  dialogtest::SaveScreen(sheet, "page_404_wide_tab1");
  // The resolution dialog is shown on its own at 1152 x 864 for its screen.
  CResolutionDlg dlg;
  dlg.width = 1152;
  dlg.height = 864;
  dlg.Initialize();
  dlg.show();
  QApplication::processEvents();
  dialogtest::SaveScreen(dlg, "dialog_436");
}

}  // namespace
}  // namespace kyp
