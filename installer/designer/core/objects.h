// The controls of a wizard page as editable objects: kinds, hit-testing, the eight resize
// handles, selection with the primary (reference) object, moves, resizes, alignment, keyboard
// nudges and the rubber band. No windows: the panes draw what this decides.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "installer/model/wiztemplate.h"
#include "resources/kyp/resource.h"

namespace kyp::designer {

// Object kinds (the descriptor types that get an object).
namespace objtype {
constexpr int kStatic = 1, kEdit = 2, kPushButton = 3, kCheckBox = 4, kRadio = 5, kGroupBox = 6, kProgress = 12,
              kRichEdit = 15;
}
bool IsObjectType(int type);

struct DlgObj {
  int type = 0;
  int id = -1;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  uint32_t flags = 0;
  RECT rect{0, 0, 64, 64};
  bool selected = false;
  bool primary = false;
  bool extra = false;  // shown only; never harvested (the further version buttons)

  // Whether the point hits the object (a group box only by its frame).
  bool HitTest(int x, int y) const;
  // Grows or shrinks; nothing unless the object keeps a positive width and height.
  bool ResizeBy(int dx, int dy);
  void MoveBy(int dx, int dy);
  // A rich-edit object with flags bit 0 behaves as an edit box; otherwise it is a read-only text.
  bool IsReadOnlyText() const { return type == objtype::kRichEdit && !(flags & 1); }
};

constexpr int kFrameWidth = 6;
// The frame rectangle of an object: its rect grown by 6 on every side.
RECT FrameRect(const RECT& r);
// The handle squares of a frame: 0 top-left, 1 top-middle, 2 top-right, 3 middle-left,
// 4 middle-right, 5 bottom-left, 6 bottom-middle, 7 bottom-right.
RECT HandleRect(const RECT& frame, int handle);
// The handle under a point, tested in the order 0, 2, 1, 3, 4, 5, 7, 6; -1 when none.
int HitTestSelHandle(const RECT& frame, int x, int y);
// The point of the object rect a resize by that handle starts from.
void HandlePoint(const RECT& r, int handle, int& x, int& y);
// Moves the edges belonging to a handle to the point, each at least 1 pixel from its opposite.
void DragHandle(RECT& r, int handle, int x, int y);
// The rectangle of two corners, normalised.
RECT NormalRect(int x1, int y1, int x2, int y2);

enum class Button { Left, Right };
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
};

// Alignment commands (index = command - 32834).
namespace align {
constexpr int kSameWidth = 0, kSameHeight = 1, kSameSize = 2, kLefts = 3, kCentres = 4, kRights = 5, kTops = 6,
              kMiddles = 7, kBottoms = 8, kCentreHorizontally = 9, kCentreVertically = 10;
constexpr int kFirstCommand = ID_DLGOBJ_SAMEWIDTH, kLastCommand = ID_DLGOBJ_CENTREVERT,
              kProperties = ID_DLGOBJ_PROPERTIES;
}  // namespace align

class DlgObjList {
 public:
  std::vector<DlgObj> objects;

  // Objects from descriptors (types without a kind get none).
  void Load(const CCtrlDescArray& list);
  // Copies geometry and styles of the objects into the descriptors with the same ids.
  void Harvest(CCtrlDescArray& list) const;

  int SelectedCount() const;
  void DeselectAll();
  void MakeAllSecondary();
  // Index of the reference object: the first selected primary one, else the first selected; -1.
  int Reference() const;
  // Makes `index` the primary selection, the others secondary.
  void MakePrimary(int index);

  struct Hit {
    int index = -1;
    int handle = -1;
  };
  // Selected objects' handles first (list order), then the first object hit.
  Hit FindAt(int x, int y) const;

  // A button press on an object with modifiers: the selection rules of the editor.
  void ClickObject(int index, Modifiers mods);
  // The rubber band: objects inside the rectangle (edges may touch) are added; the first of them
  // becomes primary when nothing was selected before.
  void BandSelect(const RECT& band);
  // Ctrl+A.
  void SelectAll();
  // Arrow keys: with Shift and one object selected it is resized; without Shift every selected
  // object moves. Returns whether something changed.
  bool Nudge(int dx, int dy, bool shift);
  // Moves every selected object.
  void MoveSelection(int dx, int dy);
  // An alignment command over the selection, in a client area of that size. Returns the indexes of
  // the objects whose rectangles changed.
  std::vector<int> Align(int k, int clientWidth, int clientHeight);
  // Whether an alignment command is available for the current selection.
  bool CanAlign(int k) const;
  // Index of the object that gets the keyboard focus: the last static text, else the clicked
  // object, else the first; -1 without objects.
  int FocusObject(int clicked) const;
};

// The version-choice page: the object of control 1021 repeated for versions 2..n, each 4 pixels
// below the previous one, with ids 1021 + j. These objects are never harvested.
void AddVersionButtons(DlgObjList& list, int versionCount);

}  // namespace kyp::designer
