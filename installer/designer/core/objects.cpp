/*
 * Holds the dialog designer's editable controls and their selection logic. DlgObjList loads
 * controls of the supported types from a control description array and writes rectangles and
 * styles back by id. It tracks which objects are selected and which one is primary, and moves,
 * resizes and aligns the selection around a reference object. The free functions compute the
 * selection frame, its eight 6-by-6 grab handles and what dragging a handle does to a rectangle.
 */
#include "installer/designer/core/objects.h"

#include <algorithm>

#include "resources/kyp/resource.h"

namespace kyp::designer {

bool IsObjectType(int type) {
  using namespace objtype;
  switch (type) {
    case kStatic:
    case kEdit:
    case kPushButton:
    case kCheckBox:
    case kRadio:
    case kGroupBox:
    case kProgress:
    case kRichEdit: return true;
    default: return false;
  }
}

namespace {
// Right and bottom edges are exclusive.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
}  // namespace

bool DlgObj::HitTest(int x, int y) const {
  if (!Inside(rect, x, y)) return false;
  if (type != objtype::kGroupBox) return true;
  // A group box is hit only on its border band: 10 units at the sides and bottom and 16 at the
  // top, so clicks inside it reach the objects it contains.
  const RECT inner{rect.left + 10, rect.top + 16, rect.right - 10, rect.bottom - 10};
  return !Inside(inner, x, y);
}

bool DlgObj::ResizeBy(int dx, int dy) {
  const int right = rect.right + dx, bottom = rect.bottom + dy;
  // Refuses a resize that would make the width or height zero or negative, and leaves the
  // rectangle unchanged.
  if (right <= rect.left || bottom <= rect.top) return false;
  rect.right = right;
  rect.bottom = bottom;
  return true;
}

void DlgObj::MoveBy(int dx, int dy) {
  rect.left += dx;
  rect.right += dx;
  rect.top += dy;
  rect.bottom += dy;
}

RECT FrameRect(const RECT& r) {
  return {r.left - kFrameWidth, r.top - kFrameWidth, r.right + kFrameWidth, r.bottom + kFrameWidth};
}

// Handles are numbered row by row: 0 to 2 along the top, 3 and 4 at the middle, 5 to 7 along the
// bottom. For a 100 by 40 frame, handle 4 starts at x 94, y 17. Any other number gives an empty
// rectangle.
RECT HandleRect(const RECT& f, int handle) {
  const int w = f.right - f.left, h = f.bottom - f.top;
  int x = 0, y = 0;
  switch (handle) {
    case 0:
      x = 0;
      y = 0;
      break;
    case 1:
      x = w / 2 - 3;
      y = 0;
      break;
    case 2:
      x = w - 6;
      y = 0;
      break;
    case 3:
      x = 0;
      y = h / 2 - 3;
      break;
    case 4:
      x = w - 6;
      y = h / 2 - 3;
      break;
    case 5:
      x = 0;
      y = h - 6;
      break;
    case 6:
      x = w / 2 - 3;
      y = h - 6;
      break;
    case 7:
      x = w - 6;
      y = h - 6;
      break;
    default: return {};
  }
  return {f.left + x, f.top + y, f.left + x + 6, f.top + y + 6};
}

int HitTestSelHandle(const RECT& frame, int x, int y) {
  // Corner handles are tried before middle ones in their row, so on a small frame where handles
  // overlap, the corner wins.
  static constexpr int order[8] = {0, 2, 1, 3, 4, 5, 7, 6};
  for (int h : order)
    if (Inside(HandleRect(frame, h), x, y)) return h;
  return -1;
}

// An invalid handle gives the centre of the rectangle.
void HandlePoint(const RECT& r, int handle, int& x, int& y) {
  const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
  static constexpr int xs[8] = {0, 1, 2, 0, 2, 0, 1, 2};  // 0 left, 1 middle, 2 right
  static constexpr int ys[8] = {0, 0, 0, 1, 1, 2, 2, 2};
  if (handle < 0 || handle > 7) {
    x = mx;
    y = my;
    return;
  }
  x = xs[handle] == 0 ? r.left : xs[handle] == 1 ? mx : r.right;
  y = ys[handle] == 0 ? r.top : ys[handle] == 1 ? my : r.bottom;
}

void DragHandle(RECT& r, int handle, int x, int y) {
  const bool left = handle == 0 || handle == 3 || handle == 5;
  const bool right = handle == 2 || handle == 4 || handle == 7;
  const bool top = handle == 0 || handle == 1 || handle == 2;
  const bool bottom = handle == 5 || handle == 6 || handle == 7;
  // Each dragged edge stops one unit short of the opposite edge, so the rectangle never shrinks
  // below 1 by 1.
  if (left) r.left = std::min(x, r.right - 1);
  if (top) r.top = std::min(y, r.bottom - 1);
  if (right) r.right = std::max(x, r.left + 1);
  if (bottom) r.bottom = std::max(y, r.top + 1);
}

RECT NormalRect(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

void DlgObjList::Load(const CCtrlDescArray& list) {
  objects.clear();
  for (const CCtrlDesc& d : list) {
    if (!IsObjectType(d.type)) continue;
    DlgObj o;
    o.type = d.type;
    o.id = d.id;
    o.style = d.style;
    o.exStyle = d.exStyle;
    o.flags = d.extra;
    o.rect = d.rect;
    objects.push_back(o);
  }
}

// Objects marked extra, such as the copies added by AddVersionButtons, are never written back; ids
// are compared as 16-bit values.
void DlgObjList::Harvest(CCtrlDescArray& list) const {
  for (CCtrlDesc& d : list) {
    auto o = std::find_if(objects.begin(), objects.end(),
                          [&](const DlgObj& x) { return !x.extra && int16_t(x.id) == d.id; });
    if (o == objects.end()) continue;
    d.rect = o->rect;
    d.style = o->style;
    d.exStyle = o->exStyle;
  }
}

int DlgObjList::SelectedCount() const {
  return static_cast<int>(std::count_if(objects.begin(), objects.end(), [](const DlgObj& o) { return o.selected; }));
}

void DlgObjList::DeselectAll() {
  for (DlgObj& o : objects) o.selected = o.primary = false;
}

void DlgObjList::MakeAllSecondary() {
  for (DlgObj& o : objects) o.primary = false;
}

// Returns the first selected object marked primary, else the first selected object, else -1.
int DlgObjList::Reference() const {
  int first = -1;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i].selected) continue;
    if (objects[i].primary) return static_cast<int>(i);
    if (first < 0) first = static_cast<int>(i);
  }
  return first;
}

void DlgObjList::MakePrimary(int index) {
  MakeAllSecondary();
  objects[index].selected = true;
  objects[index].primary = true;
}

DlgObjList::Hit DlgObjList::FindAt(int x, int y) const {
  for (size_t i = 0; i < objects.size(); ++i) {
    const DlgObj& o = objects[i];
    if (!o.selected) continue;
    const RECT f = FrameRect(o.rect);
    if (!Inside(f, x, y)) continue;
    const int h = HitTestSelHandle(f, x, y);
    if (h >= 0) return {static_cast<int>(i), h};
  }
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i].HitTest(x, y)) return {static_cast<int>(i), -1};
  return {};
}

// Shift toggles the clicked object, and Ctrl makes it primary. A plain click on an unselected
// object replaces the selection, while a plain click on a selected one changes nothing, so the
// whole selection can then be dragged.
void DlgObjList::ClickObject(int index, Modifiers mods) {
  DlgObj& o = objects[index];
  if (mods.shift) {
    if (o.selected) o.selected = o.primary = false;
    else MakePrimary(index);
  } else if (mods.ctrl) {
    if (!o.selected || !o.primary) MakePrimary(index);
  } else if (!o.selected) {
    DeselectAll();
    MakePrimary(index);
  }
}

void DlgObjList::BandSelect(const RECT& band) {
  // Only objects wholly inside the band are taken. The first of them becomes primary only if
  // nothing was selected before the band.
  bool primary = SelectedCount() == 0;
  for (DlgObj& o : objects) {
    if (o.rect.left < band.left || o.rect.top < band.top || o.rect.right > band.right || o.rect.bottom > band.bottom)
      continue;
    if (!o.selected) {
      o.selected = true;
      o.primary = primary;
    }
    primary = false;
  }
}

void DlgObjList::SelectAll() {
  bool primary = true;
  for (DlgObj& o : objects) {
    if (o.selected) continue;
    o.selected = true;
    o.primary = primary;
    primary = false;
  }
}

bool DlgObjList::Nudge(int dx, int dy, bool shift) {
  if (shift) {
    // With Shift, only a single selected object is resized; a refused resize returns false.
    if (SelectedCount() != 1) return false;
    return objects[Reference()].ResizeBy(dx, dy);
  }
  if (SelectedCount() == 0) return false;
  MoveSelection(dx, dy);
  return true;
}

void DlgObjList::MoveSelection(int dx, int dy) {
  for (DlgObj& o : objects)
    if (o.selected) o.MoveBy(dx, dy);
}

bool DlgObjList::CanAlign(int k) const {
  const int n = SelectedCount();
  // Centring needs exactly one selected object; the other alignments need at least two.
  if (k == align::kCentreHorizontally || k == align::kCentreVertically) return n == 1;
  return k >= 0 && k <= align::kBottoms && n >= 2;
}

std::vector<int> DlgObjList::Align(int k, int clientWidth, int clientHeight) {
  std::vector<int> changed;
  const int n = SelectedCount();
  const int ref = Reference();
  if (ref < 0) return changed;
  if (n == 1) {
    DlgObj& o = objects[ref];
    int dx = 0, dy = 0;
    // Centres in the client area: a 100-wide object at left 20 in a 300-wide client moves by 100 -
    // 20 = 80.
    if (k == align::kCentreHorizontally) dx = (clientWidth - o.rect.Width()) / 2 - o.rect.left;
    else if (k == align::kCentreVertically) dy = (clientHeight - o.rect.Height()) / 2 - o.rect.top;
    if (dx || dy) {
      o.MoveBy(dx, dy);
      changed.push_back(ref);
    }
    return changed;
  }
  if (k < 0 || k > align::kBottoms) return changed;
  // Every selected object, the reference included, is aligned to a copy of the reference rectangle
  // taken before any change.
  const RECT R = objects[ref].rect;
  for (size_t i = 0; i < objects.size(); ++i) {
    DlgObj& o = objects[i];
    if (!o.selected) continue;
    RECT r = o.rect;
    const int w = r.Width(), h = r.Height();
    switch (k) {
      case align::kSameWidth: r.right = r.left + R.Width(); break;
      case align::kSameHeight: r.bottom = r.top + R.Height(); break;
      case align::kSameSize:
        r.right = r.left + R.Width();
        r.bottom = r.top + R.Height();
        break;
      case align::kLefts:
        r.left = R.left;
        r.right = r.left + w;
        break;
      case align::kCentres:
        // Centres line up by half widths: a 40-wide object against a reference at left 10, width
        // 100, gets left 10 + 50 - 20 = 40.
        r.left = R.left + R.Width() / 2 - w / 2;
        r.right = r.left + w;
        break;
      case align::kRights:
        r.right = R.right;
        r.left = r.right - w;
        break;
      case align::kTops:
        r.top = R.top;
        r.bottom = r.top + h;
        break;
      case align::kMiddles:
        r.top = R.top + R.Height() / 2 - h / 2;
        r.bottom = r.top + h;
        break;
      case align::kBottoms:
        r.bottom = R.bottom;
        r.top = r.bottom - h;
        break;
    }
    o.rect = r;
    changed.push_back(static_cast<int>(i));
  }
  return changed;
}

// Prefers the last static object, then the clicked one, then the first object; -1 only when the
// list is empty.
int DlgObjList::FocusObject(int clicked) const {
  int last = -1;
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i].type == objtype::kStatic) last = static_cast<int>(i);
  if (last >= 0) return last;
  if (clicked >= 0) return clicked;
  return objects.empty() ? -1 : 0;
}

void AddVersionButtons(DlgObjList& list, int versionCount) {
  auto model =
      std::find_if(list.objects.begin(), list.objects.end(), [](const DlgObj& o) { return o.id == IDC_WP_VERSION; });
  if (model == list.objects.end()) return;
  DlgObj prev = *model;
  std::vector<DlgObj> added;
  // Adds versionCount - 1 copies of the version button, each 4 units below the one before and the
  // same height. A model at top 10, bottom 30 with three versions gains copies at 34-54 and 58-78,
  // with ids IDC_WP_VERSION + 1 and + 2.
  for (int j = 1; j < versionCount; ++j) {
    DlgObj o = prev;
    o.id = IDC_WP_VERSION + j;
    o.selected = o.primary = false;
    o.extra = true;
    const int h = prev.rect.Height();
    o.rect.top = prev.rect.bottom + 4;
    o.rect.bottom = o.rect.top + h;
    added.push_back(o);
    prev = o;
  }
  list.objects.insert(list.objects.end(), added.begin(), added.end());
}

}  // namespace kyp::designer
