// Anchoring of the wizard pages' controls when the wizard's size, a page's left-column width or
// its top-row height changes, and the geometry of the preview's panes and splitter bands.
#pragma once

#include <cstdint>
#include <vector>

#include "installer/model/wiztemplate.h"

namespace kyp::designer {

// Anchor flags of a table entry.
namespace anchor {
constexpr uint32_t kRight = 0x1, kDown = 0x2, kWiden = 0x10, kHeighten = 0x20, kRightHalf = 0x100, kDownHalf = 0x200,
                   kWidenHalf = 0x1000, kHeightenHalf = 0x2000;
}

struct LayoutEntry {
  int id;
  uint32_t flags;
};
using LayoutTable = std::vector<LayoutEntry>;

// The main-area table of a page kind (null for kinds without one), the top-row and button-bar tables.
const LayoutTable* MainAreaTable(int kind);
const LayoutTable& TopRowTable();
const LayoutTable& ButtonBarTable();

// Re-lays the controls for a size change; maxRight/maxBottom 0 mean no clamping. Controls whose
// id is not in the table keep their rectangles.
void ApplyLayoutItems(CCtrlDescArray& list, const LayoutTable* table, int dx, int dy, int maxRight, int maxBottom);

// The main pane of the page `current` changed to (cx, cy) from (cx - dx, cy - dy): every page's main
// controls follow, each clamped to its own main area at this window size.
void RelayoutMainAreas(CWizTemplate& t, int current, int dx, int dy, int cx, int cy);
// The top pane changed the same way: every page's top-row controls follow, each clamped to its own
// top row.
void RelayoutTopRows(CWizTemplate& t, int current, int dx, int dy, int cx, int cy);
void RelayoutButtonBar(CWizTemplate& t, int dx, int dy, int cx, int cy);

// New top-row height (left-column width) for the selected page kinds. The pages other than the
// current one are first re-laid so that, after the main pane of the current page has been re-laid
// by its own change (old - new), every selected page has moved by its own old value minus the new
// one and every other page is where it was.
void SetTopHeight(CWizTemplate& t, int current, const std::vector<int>& listedKinds,
                  const std::vector<int>& selectedKinds, int height);
void SetLeftWidth(CWizTemplate& t, int current, const std::vector<int>& listedKinds,
                  const std::vector<int>& selectedKinds, int width);

struct PaneRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PaneRect&) const = default;
};
struct PaneRects {
  PaneRect left, top, main, buttons;
};
// The four panes for a client size W x H, left width L, top height T and button-bar height B.
PaneRects LayoutPanes(int W, int H, int L, int T, int B);

// Splitter bands of the main pane.
enum class Band { None, Top, Left };
constexpr int kBandSize = 5;
// The band under a point of the main pane (the top band wins in the corner).
Band BandAt(int x, int y);
// The leading edge of the drag bar for a pointer position (pointer minus grab offset) in the
// preview's client area: the bar stays inside it, and a top bar never reaches into the button bar,
// so the main area keeps at least the band's height.
int ClampBandEdge(Band band, int edge, int clientWidth, int clientHeight, int buttonBarHeight);

}  // namespace kyp::designer
