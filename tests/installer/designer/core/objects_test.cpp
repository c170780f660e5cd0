/*
 * Exercises the dialog object model: DlgObj geometry, the eight resize handles around a frame, and
 * DlgObjList's selection, alignment and round trip to control descriptions. The Selection fixture
 * builds three static objects and reads back exactly which are selected, so each click, band or
 * align step can be checked. Rects are half-open: the right and bottom coordinates lie outside.
 */
#include "installer/designer/core/objects.h"

#include <gtest/gtest.h>

#include "resources/kyp/resource.h"

using namespace kyp;
using namespace kyp::designer;

namespace {

DlgObj Obj(int id, RECT r, int type = objtype::kStatic) {
  DlgObj o;
  o.id = id;
  o.type = type;
  o.rect = r;
  return o;
}

// Shrinking the 64-wide default by 64 would leave zero width, so ResizeBy refuses and returns
// false; 63 leaves exactly 1.
TEST(DlgObj, ResizeKeepsAPositiveSize) {
  DlgObj o;  // 64 x 64
  EXPECT_FALSE(o.ResizeBy(-64, 0));
  EXPECT_EQ(o.rect.Width(), 64);
  EXPECT_TRUE(o.ResizeBy(-63, 0));
  EXPECT_EQ(o.rect.Width(), 1);
}

// A group box takes clicks only in a band along its frame and in its top caption band, while a
// plain static is hit anywhere inside.
TEST(DlgObj, GroupBoxIsHitOnlyByItsFrame) {
  const DlgObj g = Obj(1, {100, 100, 300, 200}, objtype::kGroupBox);
  EXPECT_TRUE(g.HitTest(105, 150));   // 5 inside the left edge
  EXPECT_FALSE(g.HitTest(112, 150));  // 12 inside
  EXPECT_TRUE(g.HitTest(150, 110));   // the caption band
  EXPECT_FALSE(g.HitTest(300, 150));  // right edge excluded
  EXPECT_TRUE(Obj(1, {100, 100, 300, 200}).HitTest(150, 150));
}

// Handles are numbered row by row: 0, 1, 2 along the top, 3 and 4 at the left and right middles,
// and 5, 6, 7 along the bottom, as the 100 by 50 cases show. The centre and the excluded right
// edge give -1.
TEST(Handles, HitOrderOfOverlappingHandles) {
  // In small frames the handle squares overlap; the test order decides.
  struct Case {
    RECT frame;
    int x, y, handle;
  };
  const std::vector<Case> cases = {
      {{0, 0, 12, 12}, 3, 3, 0},     {{0, 0, 12, 12}, 4, 8, 3},  // 3, 5 and 6 overlap: 3 is tested first
      {{0, 0, 14, 14}, 5, 1, 0},                                 // 0 and 1 overlap at x 4..5: 0
      {{0, 0, 14, 14}, 9, 1, 2},                                 // 1 and 2 overlap at x 8..9: 2 before 1
      {{0, 0, 14, 14}, 9, 12, 7},                                // 6 and 7: 7 before 6
      {{0, 0, 100, 50}, 50, 2, 1},   {{0, 0, 100, 50}, 1, 25, 3},    {{0, 0, 100, 50}, 97, 25, 4},
      {{0, 0, 100, 50}, 2, 47, 5},   {{0, 0, 100, 50}, 50, 47, 6},   {{0, 0, 100, 50}, 99, 49, 7},
      {{0, 0, 100, 50}, 50, 25, -1}, {{0, 0, 100, 50}, 100, 49, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(HitTestSelHandle(c.frame, c.x, c.y), c.handle) << c.x << "," << c.y;
}

TEST(Handles, DragEdgesKeepOnePixel) {
  RECT r{10, 10, 50, 50};
  DragHandle(r, 7, 0, 0);  // bottom-right dragged above and left of the top-left corner
  EXPECT_EQ(r, (RECT{10, 10, 11, 11}));
  RECT l{10, 10, 50, 50};
  // Handle 0 moved past the right edge stops at right minus 1, which is 49, while the top follows
  // freely to 5.
  DragHandle(l, 0, 60, 5);
  EXPECT_EQ(l, (RECT{49, 5, 50, 50}));
  RECT m{10, 10, 50, 50};
  DragHandle(m, 4, 80, 99);  // right edge only
  EXPECT_EQ(m, (RECT{10, 10, 80, 50}));
  int x, y;
  // Handle 6 is the bottom middle: x is (10 + 51) / 2 = 30 with the half dropped, and y is the
  // bottom, 31.
  HandlePoint({10, 10, 51, 31}, 6, x, y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 31);
}

class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    list.objects = {Obj(1, {10, 10, 60, 30}), Obj(2, {10, 40, 100, 60}), Obj(3, {200, 40, 230, 100})};
  }
  // Writes the primary as id times 10, so one vector shows both the selection and the primary.
  std::vector<int> Selected() const {
    std::vector<int> s;
    for (const DlgObj& o : list.objects)
      if (o.selected) s.push_back(o.primary ? o.id * 10 : o.id);  // primary as id x 10
    return s;
  }
  DlgObjList list;
};

// A plain click on an unselected object selects only that object, as primary. Ctrl adds the
// clicked object and moves primary to it. Shift toggles the clicked object, and removing one
// promotes no new primary, so 2 stays 2.
TEST_F(Selection, ClicksWithModifiers) {
  list.ClickObject(0, {});
  EXPECT_EQ(Selected(), (std::vector<int>{10}));
  list.ClickObject(1, {.shift = false, .ctrl = true});
  EXPECT_EQ(Selected(), (std::vector<int>{1, 20}));
  list.ClickObject(0, {.shift = false, .ctrl = true});  // a selected secondary becomes primary
  EXPECT_EQ(Selected(), (std::vector<int>{10, 2}));
  list.ClickObject(1, {});  // a plain click on a selected object keeps the selection
  EXPECT_EQ(Selected(), (std::vector<int>{10, 2}));
  list.ClickObject(0, {.shift = true, .ctrl = false});
  EXPECT_EQ(Selected(), (std::vector<int>{2}));
  list.ClickObject(1, {.shift = true, .ctrl = false});  // shift-click on the only selected one
  EXPECT_EQ(Selected(), (std::vector<int>{}));
  list.ClickObject(2, {.shift = true, .ctrl = false});
  EXPECT_EQ(Selected(), (std::vector<int>{30}));
  list.ClickObject(0, {});
  EXPECT_EQ(Selected(), (std::vector<int>{10}));
}

TEST_F(Selection, FindPrefersHandlesOfSelectedObjects) {
  // Object 2's top-left handle lies over object 1.
  list.objects[1].selected = true;
  // (6, 36) lies outside object 2's rect but within its top-left handle, reported as index 1 with
  // handle 0.
  const auto hit = list.FindAt(6, 36);
  EXPECT_EQ(hit.index, 1);
  EXPECT_EQ(hit.handle, 0);
  const auto plain = list.FindAt(20, 20);
  EXPECT_EQ(plain.index, 0);
  EXPECT_EQ(plain.handle, -1);
  EXPECT_EQ(list.FindAt(150, 150).index, -1);
}

TEST_F(Selection, RubberBandNeedsWholeObjects) {
  // Only objects wholly inside the band are selected, and the first of them becomes primary.
  list.BandSelect(NormalRect(99, 99, 5, 5));  // covers 1, all of 2 but its right column
  EXPECT_EQ(Selected(), (std::vector<int>{10}));
  list.BandSelect({0, 0, 230, 100});  // edges may touch
  EXPECT_EQ(Selected(), (std::vector<int>{10, 2, 3}));
}

TEST_F(Selection, SelectAllMakesTheFirstNewOnePrimary) {
  list.objects[1].selected = true;
  list.SelectAll();
  EXPECT_EQ(Selected(), (std::vector<int>{10, 2, 3}));
}

// Shift turns a nudge into a resize of a single selected object. With two selected it returns
// false and moves nothing; with one it grows the bottom by 1.
TEST_F(Selection, Nudge) {
  list.objects[0].selected = list.objects[1].selected = true;
  EXPECT_FALSE(list.Nudge(1, 0, true));  // Shift with two selected
  EXPECT_EQ(list.objects[0].rect, (RECT{10, 10, 60, 30}));
  EXPECT_TRUE(list.Nudge(1, 0, false));
  EXPECT_EQ(list.objects[0].rect, (RECT{11, 10, 61, 30}));
  EXPECT_EQ(list.objects[1].rect, (RECT{11, 40, 101, 60}));
  list.objects[1].selected = false;
  EXPECT_TRUE(list.Nudge(0, 1, true));
  EXPECT_EQ(list.objects[0].rect, (RECT{11, 10, 61, 31}));
}

// The primary, object 2, is the reference. Its centre x is 55, so the 50-wide object 1 starts at
// 30 and the 30-wide object 3 at 40; its middle y is 50, giving tops 40 and 20.
TEST_F(Selection, AlignTable) {
  struct Case {
    int k;
    RECT o1, o2, o3;
  };
  // Reference: object 2 (primary) at {10, 40, 100, 60}.
  const std::vector<Case> cases = {
      {align::kLefts, {10, 10, 60, 30}, {10, 40, 100, 60}, {10, 40, 40, 100}},
      {align::kCentres, {30, 10, 80, 30}, {10, 40, 100, 60}, {40, 40, 70, 100}},
      {align::kRights, {50, 10, 100, 30}, {10, 40, 100, 60}, {70, 40, 100, 100}},
      {align::kTops, {10, 40, 60, 60}, {10, 40, 100, 60}, {200, 40, 230, 100}},
      {align::kMiddles, {10, 40, 60, 60}, {10, 40, 100, 60}, {200, 20, 230, 80}},
      {align::kBottoms, {10, 40, 60, 60}, {10, 40, 100, 60}, {200, 0, 230, 60}},
      {align::kSameWidth, {10, 10, 100, 30}, {10, 40, 100, 60}, {200, 40, 290, 100}},
      {align::kSameHeight, {10, 10, 60, 30}, {10, 40, 100, 60}, {200, 40, 230, 60}},
      {align::kSameSize, {10, 10, 100, 30}, {10, 40, 100, 60}, {200, 40, 290, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    // SetUp runs only once per test, so it is called again to restore the rects before each case.
    SetUp();
    for (auto& o : list.objects) o.selected = true;
    list.objects[1].primary = true;
    EXPECT_TRUE(list.CanAlign(c.k));
    list.Align(c.k, 301, 200);
    EXPECT_EQ(list.objects[0].rect, c.o1);
    EXPECT_EQ(list.objects[1].rect, c.o2);
    EXPECT_EQ(list.objects[2].rect, c.o3);
  }
}

TEST_F(Selection, AlignWithoutPrimaryUsesFirstSelected) {
  list.objects[1].selected = list.objects[2].selected = true;
  list.Align(align::kLefts, 301, 200);
  EXPECT_EQ(list.objects[2].rect.left, 10);
  EXPECT_EQ(list.objects[0].rect.left, 10);  // not selected: unchanged
  EXPECT_EQ(list.objects[0].rect.right, 60);
}

TEST_F(Selection, CentreInDialog) {
  list.objects[1].selected = true;  // 90 wide
  list.objects[1].rect = {0, 0, 100, 20};
  EXPECT_FALSE(list.CanAlign(align::kLefts));
  EXPECT_TRUE(list.CanAlign(align::kCentreHorizontally));
  // (301 - 100) / 2 = 100 with the half dropped; vertically (200 - 20) / 2 = 90.
  list.Align(align::kCentreHorizontally, 301, 200);
  EXPECT_EQ(list.objects[1].rect.left, 100);
  list.Align(align::kCentreVertically, 301, 200);
  EXPECT_EQ(list.objects[1].rect.top, 90);
  EXPECT_TRUE(list.Align(align::kCentreVertically, 301, 200).empty());  // already there
  EXPECT_TRUE(list.Align(align::kLefts, 301, 200).empty());             // needs two
}

// Load makes objects only for types it handles, skipping type 7. AddVersionButtons(list, 3) adds
// two copies of the version button, each 16 lower, with the same size and the next id. Harvest
// writes rect and style back to the matching descriptions and leaves the array's size and
// unmatched entries alone.
TEST(DlgObjList, LoadHarvestAndVersionButtons) {
  CCtrlDescArray descs(3);
  descs[0].type = 1;
  descs[0].id = IDC_WP_TEXT0;
  descs[0].rect = {1, 2, 3, 4};
  descs[1].type = 7;  // no object for this type
  descs[1].id = IDC_WP_TEXT1;
  descs[2].type = 5;
  descs[2].id = IDC_WP_VERSION;
  descs[2].rect = {20, 40, 200, 52};
  DlgObjList list;
  list.Load(descs);
  ASSERT_EQ(list.objects.size(), 2u);
  AddVersionButtons(list, 3);
  ASSERT_EQ(list.objects.size(), 4u);
  EXPECT_EQ(list.objects[2].id, IDC_WP_VERSION + 1);
  EXPECT_EQ(list.objects[2].rect, (RECT{20, 56, 200, 68}));
  EXPECT_EQ(list.objects[3].rect, (RECT{20, 72, 200, 84}));
  list.objects[0].rect = {5, 6, 7, 8};
  list.objects[0].style = 0x1234;
  for (auto& o : list.objects) o.MoveBy(0, 1);
  CCtrlDescArray out = descs;
  list.Harvest(out);
  EXPECT_EQ(out[0].rect, (RECT{5, 7, 7, 9}));
  EXPECT_EQ(out[0].style, 0x1234u);
  EXPECT_EQ(out[1], descs[1]);
  EXPECT_EQ(out[2].rect, (RECT{20, 41, 200, 53}));
  EXPECT_EQ(out.size(), 3u);  // the extra buttons are never harvested
}

// With no static text the given index comes back, or 0 for -1 when objects exist. Once statics
// exist, the last one, index 3, wins.
TEST(DlgObjList, FocusGoesToTheLastStaticText) {
  DlgObjList list;
  EXPECT_EQ(list.FocusObject(-1), -1);
  list.objects = {Obj(1, {}, objtype::kEdit), Obj(2, {}, objtype::kPushButton)};
  EXPECT_EQ(list.FocusObject(1), 1);
  EXPECT_EQ(list.FocusObject(-1), 0);
  list.objects.push_back(Obj(3, {}));
  list.objects.push_back(Obj(4, {}));
  EXPECT_EQ(list.FocusObject(0), 3);
}

}  // namespace
