/*
 * Moves and resizes page controls by per-kind anchor tables when a preview pane changes size, and
 * computes the preview's pane and splitter geometry. ApplyLayoutItems alone applies the flags; the
 * Relayout functions fan one pane change out to every page, and the size setters pre-shift pages
 * before that.
 */
#include "installer/designer/core/relayout.h"

#include <algorithm>

#include "resources/kyp/resource.h"

namespace kyp::designer {

namespace {

// W widens, WH widens and heightens to take the growth, R moves right at a fixed size, DW moves
// down and widens.
constexpr uint32_t W = anchor::kWiden, WH = anchor::kWiden | anchor::kHeighten, R = anchor::kRight,
                   DW = anchor::kDown | anchor::kWiden;

}  // namespace

const LayoutTable* MainAreaTable(int kind) {
  static const LayoutTable welcome = {{IDC_WP_TEXT0, W}, {IDC_WP_TEXT1, W}, {IDC_WP_TEXT2, W}, {IDC_WP_TEXT3, WH}};
  static const LayoutTable information = {{IDC_WP_TEXT0, WH}};
  static const LayoutTable licence = {{IDC_WP_TEXT0, W}, {IDC_WP_TEXT1, WH}, {IDC_WP_TEXT2, DW}, {IDC_WP_TEXT3, DW}};
  static const LayoutTable directory = {
      {IDC_WP_TEXT0, W},        {IDC_WP_DIR_EDIT, W},       {IDC_WP_DIR_BROWSE, R}, {IDC_WP_SPACE_NEEDED_LBL, W},
      {IDC_WP_SPACE_NEEDED, R}, {IDC_WP_SPACE_FREE_LBL, W}, {IDC_WP_SPACE_FREE, R}, {IDC_WP_TEXT1, W},
      {IDC_WP_TEXT2, W},        {IDC_WP_TEXT3, WH}};
  static const LayoutTable installing = {
      {IDC_WP_PROGRESS_FRAME, W}, {IDC_WP_PROGRESS_FILE, W}, {IDC_WP_PROGRESS, W}, {IDC_WP_TEXT1, WH}};
  static const LayoutTable finish = {
      {IDC_WP_TEXT0, W}, {IDC_WP_TEXT1, W}, {IDC_WP_TEXT2, W}, {IDC_WP_FINISH_RUN, W}, {IDC_WP_TEXT3, WH}};
  static const LayoutTable versions = [] {
    LayoutTable t = {{IDC_WP_TEXT0, W}};
    for (int id = IDC_WP_VERSION; id <= IDC_WP_VERSION_LAST; ++id) t.push_back({id, W});
    t.push_back({IDC_WP_TEXT1, WH});
    return t;
  }();
  // Kinds 0 and 4 share one table; any other kind gets null, so its controls stay put.
  switch (kind) {
    case 0:
    case 4: return &welcome;
    case 1: return &information;
    case 2: return &licence;
    case 3: return &directory;
    case 5: return &installing;
    case 6: return &finish;
    case 10: return &versions;
    default: return nullptr;
  }
}

const LayoutTable& TopRowTable() {
  static const LayoutTable t = {{IDC_WP_TITLE, W}, {IDC_WP_SUBTITLE, W}};
  return t;
}

const LayoutTable& ButtonBarTable() {
  static const LayoutTable t = {{IDC_WP_BACK, R}, {1, R}, {2, R}};
  return t;
}

void ApplyLayoutItems(CCtrlDescArray& list, const LayoutTable* table, int dx, int dy, int maxRight, int maxBottom) {
  if (!table) return;
  using namespace anchor;
  for (CCtrlDesc& c : list) {
    // Table ids are compared as int16_t values with the descriptor id.
    auto entry =
        std::find_if(table->begin(), table->end(), [&](const LayoutEntry& e) { return int16_t(e.id) == c.id; });
    if (entry == table->end()) continue;
    const uint32_t f = entry->flags;
    RECT& r = c.rect;
    if (dx) {
      // A full flag wins over its half flag; halves truncate toward zero, so dx = -5 moves by -2.
      const int move = (f & kRight) ? dx : (f & kRightHalf) ? dx / 2 : 0;
      r.left += move;
      r.right += move;
    }
    if (dy) {
      const int move = (f & kDown) ? dy : (f & kDownHalf) ? dy / 2 : 0;
      r.top += move;
      r.bottom += move;
    }
    // Growth is added after the move, so kRight with kWiden both shifts and grows by dx.
    if (dx) r.right += (f & kWiden) ? dx : (f & kWidenHalf) ? dx / 2 : 0;
    if (dy) r.bottom += (f & kHeighten) ? dy : (f & kHeightenHalf) ? dy / 2 : 0;
    // The minimum is applied last and wins: with maxRight 400 and left 398 the right edge is cut
    // to 396, then raised to 402.
    if (f & (kWiden | kWidenHalf)) {
      if (maxRight && r.right > maxRight - 4) r.right = maxRight - 4;
      if (r.right < r.left + 4) r.right = r.left + 4;
    }
    if (f & (kHeighten | kHeightenHalf)) {
      if (maxBottom && r.bottom > maxBottom - 4) r.bottom = maxBottom - 4;
      if (r.bottom < r.top + 4) r.bottom = r.top + 4;
    }
  }
}

void RelayoutMainAreas(CWizTemplate& t, int current, int dx, int dy, int cx, int cy) {
  if (current < 0 || current >= static_cast<int>(t.pages.size())) return;
  const CPageLayout& cur = t.pages[current];
  // The window is curLeft + cx by curTop + cy plus the bar, so each page's main area is that minus
  // its own left width and top height; e.g. current left 164 and cx 336 clamp a page without a
  // left column at 500.
  const int curLeft = cur.leftWidth, curTop = cur.topHeight;
  for (CPageLayout& page : t.pages)
    ApplyLayoutItems(page.controls, MainAreaTable(page.kind), dx, dy, curLeft + cx - page.leftWidth,
                     curTop + cy - page.topHeight);
}

void RelayoutTopRows(CWizTemplate& t, int current, int dx, int dy, int cx, int cy) {
  if (current < 0 || current >= static_cast<int>(t.pages.size())) return;
  // When cy equals the current top height, each page is clamped to its own top height.
  const int curLeft = t.pages[current].leftWidth, curTop = t.pages[current].topHeight;
  // Each page's own top row: its width follows its own left column.
  for (CPageLayout& page : t.pages)
    ApplyLayoutItems(page.topControls, &TopRowTable(), dx, dy, curLeft + cx - page.leftWidth,
                     cy - curTop + page.topHeight);
}

void RelayoutButtonBar(CWizTemplate& t, int dx, int dy, int cx, int cy) {
  // One bar serves all pages, so it is relaid once.
  ApplyLayoutItems(t.buttonBar, &ButtonBarTable(), dx, dy, cx, cy);
}

namespace {

bool Contains(const std::vector<int>& v, int k) { return std::find(v.begin(), v.end(), k) != v.end(); }

template <typename Field>
void SetPageSize(CWizTemplate& t, int current, const std::vector<int>& listedKinds,
                 const std::vector<int>& selectedKinds, int value, Field field, bool vertical) {
  const int count = static_cast<int>(t.pages.size());
  if (current < 0 || current >= count) return;
  // The later relayout of the current pane shifts every page by old - value, so a selected page is
  // pre-shifted by its own value - old and the rest by value - old; e.g. old 58, value 70, a
  // selected page at 40 moves -18 now and -12 later.
  const int old = t.pages[current].*field;
  for (int kind : listedKinds) {
    // Listed kinds serve directly as page indexes.
    if (kind == current || kind < 0 || kind >= count) continue;
    CPageLayout& page = t.pages[kind];
    const int d = Contains(selectedKinds, kind) ? page.*field : value;
    if (d == old) continue;
    const int dx = vertical ? 0 : d - old, dy = vertical ? d - old : 0;
    ApplyLayoutItems(page.controls, MainAreaTable(page.kind), dx, dy, 0, 0);
    ApplyLayoutItems(page.topControls, &TopRowTable(), dx, dy, 0, 0);
  }
  // Stored only after the loop, which reads each page's old value.
  for (int kind : selectedKinds)
    if (kind >= 0 && kind < count) t.pages[kind].*field = value;
}

}  // namespace

void SetTopHeight(CWizTemplate& t, int current, const std::vector<int>& listedKinds,
                  const std::vector<int>& selectedKinds, int height) {
  SetPageSize(t, current, listedKinds, selectedKinds, height, &CPageLayout::topHeight, true);
}

void SetLeftWidth(CWizTemplate& t, int current, const std::vector<int>& listedKinds,
                  const std::vector<int>& selectedKinds, int width) {
  SetPageSize(t, current, listedKinds, selectedKinds, width, &CPageLayout::leftWidth, false);
}

PaneRects LayoutPanes(int W, int H, int L, int T, int B) {
  PaneRects r;
  r.left = {0, 0, L, H - B};
  r.top = {L, 0, W - L, T};
  r.main = {L, T, W - L, H - B - T};
  r.buttons = {0, H - B, W, B};
  return r;
}

Band BandAt(int x, int y) {
  if (x < 0 || y < 0) return Band::None;
  if (y < kBandSize) return Band::Top;
  if (x < kBandSize) return Band::Left;
  return Band::None;
}

int ClampBandEdge(Band band, int edge, int clientWidth, int clientHeight, int buttonBarHeight) {
  // E.g. a 360-high client with a 46-high bar limits a top edge to 309; a negative limit gives 0.
  const int limit = band == Band::Left ? clientWidth - kBandSize : clientHeight - buttonBarHeight - kBandSize;
  return std::max(0, std::min(edge, limit));
}

}  // namespace kyp::designer
