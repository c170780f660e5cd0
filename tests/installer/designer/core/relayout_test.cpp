#include "installer/designer/core/relayout.h"

#include <gtest/gtest.h>

#include "installer/designer/core/session.h"
#include "resources/kyp/resource.h"

using namespace kyp;
using namespace kyp::designer;

namespace {

CCtrlDesc Ctrl(int16_t id, RECT r, int16_t type = 1) {
  CCtrlDesc c;
  c.type = type;
  c.id = id;
  c.style = 0x50000000;
  c.rect = r;
  return c;
}

const RECT* Find(const CCtrlDescArray& list, int id) {
  for (const CCtrlDesc& c : list)
    if (c.id == id) return &c.rect;
  return nullptr;
}

TEST(ApplyLayoutItems, FlagsTable) {
  struct Case {
    uint32_t flags;
    int dx, dy, maxRight, maxBottom;
    RECT expected;
  };
  const RECT start{10, 20, 110, 60};
  const std::vector<Case> cases = {
      {anchor::kRight, 30, 0, 0, 0, {40, 20, 140, 60}},
      {anchor::kRightHalf, 31, 0, 0, 0, {25, 20, 125, 60}},
      {anchor::kRightHalf, -31, 0, 0, 0, {-5, 20, 95, 60}},  // halves truncate toward zero
      {anchor::kDown, 0, 7, 0, 0, {10, 27, 110, 67}},
      {anchor::kDownHalf, 0, 7, 0, 0, {10, 23, 110, 63}},
      {anchor::kWiden, 50, 50, 0, 0, {10, 20, 160, 60}},
      {anchor::kWidenHalf, 50, 0, 0, 0, {10, 20, 135, 60}},
      {anchor::kHeighten, 50, 50, 0, 0, {10, 20, 110, 110}},
      {anchor::kHeightenHalf, 0, -11, 0, 0, {10, 20, 110, 55}},
      {anchor::kDown | anchor::kWiden, 5, 5, 0, 0, {10, 25, 115, 65}},
      // Clamped 4 pixels before the area's edge, and never narrower than 4.
      {anchor::kWiden, 100, 0, 150, 0, {10, 20, 146, 60}},
      {anchor::kWiden, -300, 0, 0, 0, {10, 20, 14, 60}},
      {anchor::kHeighten, 0, -300, 0, 0, {10, 20, 110, 24}},
      {anchor::kHeighten, 0, 10, 0, 50, {10, 20, 110, 46}},
      // Moves are not clamped.
      {anchor::kRight, 500, 0, 150, 0, {510, 20, 610, 60}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    CCtrlDescArray list = {Ctrl(7, start), Ctrl(8, start)};
    const LayoutTable table = {{7, c.flags}};
    ApplyLayoutItems(list, &table, c.dx, c.dy, c.maxRight, c.maxBottom);
    EXPECT_EQ(list[0].rect, c.expected);
    EXPECT_EQ(list[1].rect, start);  // not in the table
  }
}

TEST(ApplyLayoutItems, IdComparedIn16Bits) {
  CCtrlDescArray list = {Ctrl(int16_t(0xFFFF), {0, 0, 10, 10})};
  const LayoutTable table = {{0x1FFFF, anchor::kRight}};
  ApplyLayoutItems(list, &table, 5, 0, 0, 0);
  EXPECT_EQ(list[0].rect.left, 5);
}

// The default template's pages (from the page dialogs).
class Relayout : public ::testing::Test {
 protected:
  CWizTemplate t;
};

TEST_F(Relayout, WideningOnDirectoryPageWhileAnotherPageIsShown) {
  const CCtrlDescArray before = t.pages[3].controls;
  ASSERT_FALSE(before.empty());
  const int cx = t.width, cy = t.height - t.buttonBarHeight;
  for (int shown : {3, 0}) {
    SCOPED_TRACE(shown);
    CWizTemplate w = t;
    RelayoutMainAreas(w, shown, 100, 0, cx + 100, cy);
    for (int id : {IDC_WP_TEXT0, IDC_WP_DIR_EDIT, IDC_WP_SPACE_NEEDED_LBL, IDC_WP_SPACE_FREE_LBL, IDC_WP_TEXT1,
                   IDC_WP_TEXT2, IDC_WP_TEXT3}) {
      const RECT* a = Find(before, id);
      const RECT* b = Find(w.pages[3].controls, id);
      ASSERT_TRUE(a && b) << id;
      EXPECT_EQ(b->left, a->left) << id;
      EXPECT_EQ(b->right, a->right + 100) << id;
    }
    for (int id : {IDC_WP_DIR_BROWSE, IDC_WP_SPACE_NEEDED, IDC_WP_SPACE_FREE}) {
      const RECT* a = Find(before, id);
      const RECT* b = Find(w.pages[3].controls, id);
      EXPECT_EQ(b->left, a->left + 100) << id;
      EXPECT_EQ(b->Width(), a->Width()) << id;
    }
    // The installing page's percentage is not in its kind's table: unchanged.
    ASSERT_TRUE(Find(t.pages[5].controls, IDC_WP_PROGRESS_PERCENT));
    EXPECT_EQ(*Find(w.pages[5].controls, IDC_WP_PROGRESS_PERCENT), *Find(t.pages[5].controls, IDC_WP_PROGRESS_PERCENT));
  }
}

TEST_F(Relayout, ClampedToEachPagesOwnArea) {
  t.pages[0].leftWidth = 0;
  t.pages[3].leftWidth = 120;
  const int cx = t.width, cy = t.height - t.buttonBarHeight;
  RelayoutMainAreas(t, 0, 300, 0, cx + 300, cy);
  // Page 3's main area is 120 pixels narrower than the shown page's.
  auto widened = [](int kind, int id) {
    for (const LayoutEntry& e : *MainAreaTable(kind))
      if (e.id == id) return (e.flags & anchor::kWiden) != 0;
    return false;
  };
  for (const CCtrlDesc& c : t.pages[3].controls) {
    if (widened(3, c.id)) {
      EXPECT_LE(c.rect.right, cx + 300 - 120 - 4) << c.id;
    }
  }
  for (const CCtrlDesc& c : t.pages[0].controls) {
    if (widened(0, c.id)) {
      EXPECT_LE(c.rect.right, cx + 300 - 4) << c.id;
    }
  }
  // Shrinking until nothing is left keeps 4 pixels.
  RelayoutMainAreas(t, 0, -2000, -2000, cx - 1700, cy - 2000);
  for (const CCtrlDesc& c : t.pages[1].controls) {  // the information text widens and heightens
    EXPECT_EQ(c.rect.Width(), 4);
    EXPECT_EQ(c.rect.Height(), 4);
  }
}

TEST_F(Relayout, TopRowsUseEachPagesOwnWidth) {
  // The shown page 0 has a 100-pixel left column; page 3 none, so its top row is 100 wider and its
  // title reaches past the shown page's row. A size change to and fro leaves it where it was.
  t.pages[0].leftWidth = 100;
  t.pages[0].topHeight = 50;
  t.pages[3].leftWidth = 0;
  t.pages[3].topHeight = 50;
  CCtrlDesc* title = nullptr;
  for (CCtrlDesc& c : t.pages[3].topControls)
    if (c.id == IDC_WP_TITLE) title = &c;
  ASSERT_TRUE(title);
  title->rect.right = t.width - 10;
  const RECT before = title->rect;
  const int cx = t.width - 100;
  RelayoutTopRows(t, 0, 1, 0, cx + 1, 50);
  RelayoutTopRows(t, 0, -1, 0, cx, 50);
  EXPECT_EQ(*Find(t.pages[3].topControls, IDC_WP_TITLE), before);
  // Narrowing the window moves its right edge with its own row, not the shown page's.
  RelayoutTopRows(t, 0, -200, 0, cx - 200, 50);
  EXPECT_EQ(Find(t.pages[3].topControls, IDC_WP_TITLE)->right, t.width - 10 - 200);
}

TEST_F(Relayout, ButtonBarMovesRight) {
  const CCtrlDescArray before = t.buttonBar;
  RelayoutButtonBar(t, 40, 0, t.width + 40, t.buttonBarHeight);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(t.buttonBar[i].rect.left, before[i].rect.left + 40);
}

// The page-options dialog changes the top height; then (without Ctrl) the main pane re-lays by the
// current page's change, or (with Ctrl) the window grows so the main pane keeps its size.
struct Synthetic {
  CWizTemplate t{CWizTemplate::Uninitialised{}};
  Synthetic() {
    t.width = 600;
    t.height = 800;
    t.buttonBarHeight = 50;
    t.pages.resize(kPageKinds);
    for (int k = 0; k < kPageKinds; ++k) {
      t.pages[k].kind = k;
      t.pages[k].topHeight = 50;
      t.pages[k].controls = {Ctrl(IDC_WP_TEXT3, {10, 100, 300, 400}), Ctrl(IDC_WP_TEXT2, {10, 420, 300, 440}),
                             Ctrl(IDC_WP_TEXT1, {10, 100, 300, 400})};
      t.pages[k].topControls = {Ctrl(IDC_WP_TITLE, {5, 5, 200, 20})};
    }
  }
  // Drives the splitter as the dialog does; returns the main pane's size change.
  void DragTop(int current, const std::vector<int>& selected, int newTop, bool ctrl) {
    const int oldTop = t.pages[current].topHeight;
    SetTopHeight(t, current, ListedKinds(), selected, newTop);
    if (ctrl) t.height += newTop - oldTop;
    const int dy = (t.height - t.buttonBarHeight - newTop) - (800 - t.buttonBarHeight - oldTop);
    if (dy) RelayoutMainAreas(t, current, 0, dy, t.width, t.height - t.buttonBarHeight - newTop);
  }
};

TEST(PreShift, EachPageMovesByItsOwnChange) {
  struct Case {
    bool ctrl;
    int page;
    int bottomChange;  // of a control that heightens with its area
  };
  // Page 0 (shown, top 50) and page 3 (top 60) selected, raised to 80; page 4 not selected.
  const std::vector<Case> cases = {
      {false, 0, -30}, {false, 3, -20}, {false, 4, 0}, {false, 5, 0}, {false, 10, 0},
      {true, 0, 0},    {true, 3, 10},   {true, 4, 30}, {true, 5, 30}, {true, 10, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ctrl " << c.ctrl << " page " << c.page);
    Synthetic s;
    s.t.pages[3].topHeight = 60;
    s.DragTop(0, {0, 3}, 80, c.ctrl);
    const CPageLayout& p = s.t.pages[c.page];
    const int id = (c.page == 5 || c.page == 10) ? IDC_WP_TEXT1 : IDC_WP_TEXT3;
    EXPECT_EQ(Find(p.controls, id)->bottom, 400 + c.bottomChange);
    EXPECT_EQ(Find(p.controls, id)->top, 100);
  }
}

TEST(PreShift, OnlySelectedPagesGetTheNewHeight) {
  Synthetic s;
  s.DragTop(0, {0, 3}, 80, false);
  EXPECT_EQ(s.t.pages[0].topHeight, 80);
  EXPECT_EQ(s.t.pages[3].topHeight, 80);
  EXPECT_EQ(s.t.pages[4].topHeight, 50);
  // The licence page moves its bottom controls up with the area.
  Synthetic l;
  l.DragTop(2, {2}, 80, false);
  EXPECT_EQ(Find(l.t.pages[2].controls, IDC_WP_TEXT2)->top, 420 - 30);
  EXPECT_EQ(Find(l.t.pages[0].controls, IDC_WP_TEXT3)->bottom, 400);
}

TEST(PreShift, LeftWidthShiftsHorizontally) {
  Synthetic s;
  for (auto& p : s.t.pages) p.leftWidth = 100;
  SetLeftWidth(s.t, 0, ListedKinds(), {0}, 150);
  RelayoutMainAreas(s.t, 0, -50, 0, 600 - 150, 800 - 50 - 50);
  RelayoutTopRows(s.t, 0, -50, 0, 600 - 150, 50);
  EXPECT_EQ(Find(s.t.pages[0].controls, IDC_WP_TEXT3)->right, 250);
  EXPECT_EQ(Find(s.t.pages[3].controls, IDC_WP_TEXT3)->right, 300);
  EXPECT_EQ(Find(s.t.pages[3].topControls, IDC_WP_TITLE)->right, 200);
  EXPECT_EQ(Find(s.t.pages[0].topControls, IDC_WP_TITLE)->right, 150);
}

TEST(Panes, Geometry) {
  struct Case {
    int W, H, L, T, B;
    PaneRect left, top, main, buttons;
  };
  const std::vector<Case> cases = {
      {434, 378, 0, 0, 50, {0, 0, 0, 328}, {0, 0, 434, 0}, {0, 0, 434, 328}, {0, 328, 434, 50}},
      {500, 400, 120, 60, 44, {0, 0, 120, 356}, {120, 0, 380, 60}, {120, 60, 380, 296}, {0, 356, 500, 44}},
  };
  for (const Case& c : cases) {
    const PaneRects r = LayoutPanes(c.W, c.H, c.L, c.T, c.B);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.main, c.main);
    EXPECT_EQ(r.buttons, c.buttons);
  }
}

TEST(Panes, BandsAndClamp) {
  EXPECT_EQ(BandAt(2, 2), Band::Top);  // the corner is the top band's
  EXPECT_EQ(BandAt(4, 10), Band::Left);
  EXPECT_EQ(BandAt(10, 4), Band::Top);
  EXPECT_EQ(BandAt(5, 5), Band::None);
  EXPECT_EQ(ClampBandEdge(Band::Left, -40, 434, 378, 50), 0);
  EXPECT_EQ(ClampBandEdge(Band::Left, 600, 434, 378, 50), 429);
  // A top band dragged into the button bar stops above it.
  EXPECT_EQ(ClampBandEdge(Band::Top, 370, 434, 378, 50), 323);
  EXPECT_EQ(ClampBandEdge(Band::Top, 100, 434, 378, 50), 100);
}

}  // namespace
