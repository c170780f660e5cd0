/*
 * Checks the designer's pane helpers: which text goes to which control in the top row, main area
 * and button bar, where bitmaps and separators sit, the shadow colour and screen placement. It
 * then tests DesignSession, which edits a copy of a wizard template and applies each setter to
 * every selected page.
 */
#include "installer/designer/core/panes.h"

#include <gtest/gtest.h>

#include "installer/designer/core/session.h"
#include "resources/kyp/resource.h"

using namespace kyp;
using namespace kyp::designer;

namespace {

const std::string kEmpty = "<空>";

// The title is wrapped in bold unless it already starts with '<'; a blank or missing entry becomes
// the placeholder.
TEST(PaneTexts, TopRow) {
  EXPECT_EQ(TopPaneTexts({"标题", "副标题"}, kEmpty),
            (std::vector<PaneText>{{IDC_WP_TITLE, "<b>标题</b>", true}, {IDC_WP_SUBTITLE, "副标题", true}}));
  // A title that starts with a tag keeps its own format; an empty subtitle reads "<空>".
  EXPECT_EQ(TopPaneTexts({"<i>标题</i>", " \t"}, kEmpty),
            (std::vector<PaneText>{{IDC_WP_TITLE, "<i>标题</i>", true}, {IDC_WP_SUBTITLE, kEmpty, true}}));
  EXPECT_EQ(TopPaneTexts({}, kEmpty)[0].text, kEmpty);  // starts with a '<': not made bold
}

// Entries 0 and 1 belong to the top row, so kind 0 maps entries 2 to 5 to the four text controls.
// Kind 3 takes the space label, value and free label from entries 6, 8 and 7. Kind 10 adds one
// control per version at consecutive ids.
TEST(PaneTexts, MainAreaByKind) {
  const std::vector<std::string> g = {"t", "s", "a", "b", "", "d", "e", "f", "g"};
  auto texts = MainPaneTexts(0, g, {}, kEmpty);
  EXPECT_EQ(texts, (std::vector<PaneText>{{IDC_WP_TEXT0, "a", true},
                                          {IDC_WP_TEXT1, "b", true},
                                          {IDC_WP_TEXT2, kEmpty, true},
                                          {IDC_WP_TEXT3, "d", true}}));
  texts = MainPaneTexts(3, g, {}, kEmpty);
  EXPECT_EQ(texts.size(), 9u);
  EXPECT_EQ(texts[4], (PaneText{IDC_WP_DIR_BROWSE, "...", false}));
  EXPECT_EQ(texts[5], (PaneText{IDC_WP_SPACE_NEEDED_LBL, "e", true}));
  EXPECT_EQ(texts[6], (PaneText{IDC_WP_SPACE_NEEDED, "g", true}));
  EXPECT_EQ(texts[7], (PaneText{IDC_WP_SPACE_FREE_LBL, "f", true}));
  texts = MainPaneTexts(6, g, {}, kEmpty);
  EXPECT_EQ(texts.back(), (PaneText{IDC_WP_TEXT3, kEmpty, false}));
  EXPECT_EQ(texts[texts.size() - 3], (PaneText{IDC_WP_FINISH_VIEW, "e", false}));
  texts = MainPaneTexts(10, {"t", "s", "x"}, {"标准版", "专业版"}, kEmpty);
  EXPECT_EQ(texts,
            (std::vector<PaneText>{
                {IDC_WP_TEXT0, "x", true}, {IDC_WP_VERSION, "标准版", false}, {IDC_WP_VERSION + 1, "专业版", false}}));
  texts = MainPaneTexts(5, {"t", "s"}, {}, kEmpty);
  EXPECT_EQ(texts.size(), 2u);  // only the fixed texts when the group has no more
}

// The order is back, cancel (id 2), next (id 1). Kind 1 labels the next button with the trimmed
// fourth entry, falling back to the second entry when that is blank or <NONE>.
TEST(PaneTexts, ButtonBar) {
  const std::vector<std::string> c = {"上一步", "下一步", "取消", "  我同意 "};
  EXPECT_EQ(ButtonPaneTexts(0, c), (std::vector<PaneText>{{IDC_WP_BACK, "上一步"}, {2, "取消"}, {1, "下一步"}}));
  EXPECT_EQ(ButtonPaneTexts(1, c).back().text, "我同意");
  EXPECT_EQ(ButtonPaneTexts(1, {"a", "b", "c", "<NONE>"}).back().text, "b");
  EXPECT_EQ(ButtonPaneTexts(1, {"a", "b", "c", "  "}).back().text, "b");
}

// Without centring, the image sits at the origin, clipped to the column width. Centred, it is
// offset by half the spare room: (120 - 100) / 2 = 10 and (328 - 300) / 2 = 14, which turns
// negative, -5, for a wider image.
TEST(PaneGeometry, BitmapRects) {
  EXPECT_EQ(LeftBitmapRect(120, 328, 164, 314, false), (RECT{0, 0, 120, 314}));
  EXPECT_EQ(LeftBitmapRect(120, 328, 100, 300, true), (RECT{10, 14, 110, 314}));
  EXPECT_EQ(LeftBitmapRect(120, 328, 131, 300, true), (RECT{-5, 14, 126, 314}));
  // 100 high in a 60-pixel row, centred: top -20 and no margin.
  EXPECT_EQ(TopBitmapRect(400, 60, 50, 100, true, false), (RECT{0, -20, 50, 80}));
  // A 40-high image in a 60 row sits 10 from the top and gets the same 10 as a side margin, so
  // right-aligned it lands at 400 - 10 - 50 = 340.
  EXPECT_EQ(TopBitmapRect(400, 60, 50, 40, true, false), (RECT{10, 10, 60, 50}));
  EXPECT_EQ(TopBitmapRect(400, 60, 50, 40, true, true), (RECT{340, 10, 390, 50}));
  EXPECT_EQ(TopBitmapRect(400, 60, 50, 40, false, true), (RECT{350, 0, 400, 40}));
  EXPECT_EQ(SeparatorRect(PaneKind::Left, 120, 328), (RECT{118, 0, 120, 328}));
  EXPECT_EQ(SeparatorRect(PaneKind::Top, 300, 60), (RECT{0, 58, 300, 60}));
  EXPECT_EQ(SeparatorRect(PaneKind::Buttons, 434, 50), (RECT{0, 0, 434, 2}));
}

TEST(PaneGeometry, ShadowHalvesEachChannel) {
  EXPECT_EQ(ShadowColor(0x808080), 0x404040u);
  EXPECT_EQ(ShadowColor(0x0102FF), 0x00017Fu);
}

// Preview and dialog are each centred on their own widths, (1920 - 450) / 2 = 735 and (1920 - 500)
// / 2 = 710. They are stacked with an 8-pixel gap into a 708-high block centred at 186.
TEST(PaneGeometry, PreviewAboveDialogCentred) {
  int px, py, dx, dy;
  PlaceBlock(0, 0, 1920, 1080, 450, 400, 500, 300, px, py, dx, dy);
  EXPECT_EQ(dx, 710);
  EXPECT_EQ(px, 735);
  EXPECT_EQ(py, 186);
  EXPECT_EQ(dy, 186 + 408);
}

TEST(Session, SettersWriteEverySelectedPage) {
  CWizTemplate t;
  for (auto& p : t.pages) p.topHeight = 50;
  t.pages[1].leftWidth = 0;
  t.pages[3].leftWidth = 120;
  DesignSession s(t, 3);
  EXPECT_EQ(s.CurrentKind(), 3);
  // Setters from here on touch only pages 1 and 3; page 0 keeps its defaults.
  s.SetSelected({1, 3});
  s.SetTopBkColor(0x112233);
  EXPECT_EQ(s.Template().pages[1].topBkColor, 0x112233u);
  EXPECT_EQ(s.Template().pages[3].topBkColor, 0x112233u);
  EXPECT_EQ(s.Template().pages[0].topBkColor, 0xFFFFFFFFu);
  // Typing a left bitmap path skips the page without a left column; clearing it clears all.
  s.Template().pages[1].leftBitmap = "/old.bmp";
  s.SetLeftBitmap("/a.bmp", true);
  EXPECT_EQ(s.Template().pages[1].leftBitmap, "/old.bmp");
  EXPECT_EQ(s.Template().pages[3].leftBitmap, "/a.bmp");
  s.SetLeftBitmap("", true);
  EXPECT_EQ(s.Template().pages[1].leftBitmap, "");
  EXPECT_EQ(s.Template().pages[3].leftBitmap, "");
  // A browsed empty path clears only pages without the column.
  s.Template().pages[1].leftBitmap = s.Template().pages[3].leftBitmap = "/x.bmp";
  s.SetLeftBitmap("", false);
  EXPECT_EQ(s.Template().pages[1].leftBitmap, "");
  EXPECT_EQ(s.Template().pages[3].leftBitmap, "/x.bmp");
  s.SetPageFlag(0x100, false);
  EXPECT_FALSE(s.Template().pages[1].flags & 0x100);
  EXPECT_TRUE(s.Template().pages[0].flags & 0x100);
  s.SetTemplateFlag(2, true);
  EXPECT_TRUE(s.TestTemplateFlag(2));
  // The original is untouched.
  EXPECT_EQ(t.pages[1].topBkColor, 0xFFFFFFFFu);
}

// Kind 7 is not among the session's rows, so it falls back to the first row, kind 0, while 10 is
// kept.
TEST(Session, StartKindNotListedGivesTheFirstRow) {
  CWizTemplate t;
  EXPECT_EQ(DesignSession(t, 7).CurrentKind(), 0);
  EXPECT_EQ(DesignSession(t, 10).CurrentKind(), 10);
}

}  // namespace
