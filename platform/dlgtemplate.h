// Binary dialog templates (DIALOG and DIALOGEX, as the resource compiler writes them) and the
// conversion of dialog units to pixels as the Windows dialog manager does it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/resbytes.h"
#include "platform/resources.h"

namespace kyp {

// Window and dialog style bits used when reading templates.
namespace ws {
constexpr uint32_t POPUP = 0x80000000, CHILD = 0x40000000, VISIBLE = 0x10000000, DISABLED = 0x08000000,
                   CAPTION = 0x00C00000, BORDER = 0x00800000, DLGFRAME = 0x00400000, VSCROLL = 0x00200000,
                   HSCROLL = 0x00100000, SYSMENU = 0x00080000, THICKFRAME = 0x00040000, GROUP = 0x00020000,
                   TABSTOP = 0x00010000;
constexpr uint32_t DS_SETFONT = 0x40, DS_FIXEDSYS = 0x08, DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;
}  // namespace ws

// Predefined control classes of dialog items, by ordinal.
namespace dlgclass {
constexpr uint16_t Button = 0x80, Edit = 0x81, Static = 0x82, ListBox = 0x83, ScrollBar = 0x84, ComboBox = 0x85;
}  // namespace dlgclass

struct DialogItem {
  uint32_t helpId = 0;  // DIALOGEX only
  uint32_t exStyle = 0;
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  uint32_t id = 0;                       // 16 bits in DIALOG, 32 bits in DIALOGEX
  NameOrOrdinal windowClass;
  NameOrOrdinal title;
  std::vector<uint8_t> creationData;

  // The predefined class (dlgclass::Button...) of the item, given as an ordinal or by name (any
  // case; windres writes class names in capitals); 0 for other classes.
  uint16_t ClassOrdinal() const;
  // The class name: "Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox" for the
  // predefined classes, "#<n>" for other ordinals, else the name as written (compare other
  // names without regard to case).
  std::string ClassName() const;
  // The title as text (empty for an ordinal title, e.g. an icon of a static).
  std::string Text() const { return title.Text(); }
};

struct DialogTemplate {
  bool extended = false;  // DIALOGEX
  uint32_t helpId = 0;    // DIALOGEX only
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  NameOrOrdinal menu;
  NameOrOrdinal windowClass;
  std::string caption;
  // Font: present when the style has DS_SETFONT.
  bool hasFont = false;
  uint16_t pointSize = 0;
  uint16_t weight = 0;   // DIALOGEX only (0 otherwise)
  bool italic = false;   // DIALOGEX only
  uint8_t charset = 0;   // DIALOGEX only (DEFAULT_CHARSET 1 when not given)
  std::string faceName;  // UTF-8
  std::vector<DialogItem> items;

  // The first item with that id, or null.
  const DialogItem* FindItem(uint32_t id) const;
};

// Parses a binary template. A damaged or truncated template raises cCustomException.
DialogTemplate ParseDialogTemplate(const uint8_t* data, size_t size);
inline DialogTemplate ParseDialogTemplate(const std::vector<uint8_t>& bytes) {
  return ParseDialogTemplate(bytes.data(), bytes.size());
}
// The dialog resource of a program from the registry; false when it is not registered.
bool LoadDialogTemplate(Program program, uint32_t id, DialogTemplate& out);

// MulDiv as Windows computes it: a * b / c in 64 bits, rounded half away from zero;
// -1 when c is 0 or the result does not fit 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// Dialog base units in pixels: average character width and character height of the dialog font.
struct DialogBaseUnits {
  int cx = 8;
  int cy = 16;
  bool operator==(const DialogBaseUnits&) const = default;
};

// Base units of a dialog font at 96 DPI. Known dialog fonts come from a table:
//   "MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif", "Microsoft Sans Serif", "Tahoma" at 8 pt: 6 x 13
//   "宋体"/"SimSun", "新宋体"/"NSimSun" at 9 pt: 6 x 12
//   "Segoe UI" at 9 pt: 7 x 15
// Other sizes of these faces and unknown faces are scaled from the 8-point shell font:
// cx = MulDiv(6, points, 8), cy = MulDiv(13, points, 8) (never below 1).
DialogBaseUnits BaseUnitsForFont(const std::string& faceName, int pointSize);
// Base units of a template: its font when it has DS_SETFONT, else the system font (8 x 16).
DialogBaseUnits BaseUnitsOf(const DialogTemplate& tmpl);

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const PixelRect&) const = default;
};

// MapDialogRect: every coordinate converted (x * cx / 4, y * cy / 8, MulDiv rounding).
PixelRect MapDialogRect(const DialogBaseUnits& units, int left, int top, int right, int bottom);
// The rectangle the dialog manager gives an item in the dialog's client area: position and size
// converted apart (x, cx with cx/4; y, cy with cy/8), right = left + width.
PixelRect ItemRectPixels(const DialogBaseUnits& units, const DialogItem& item);
// The client size of the dialog in pixels (cx, cy converted), as a rectangle at 0,0.
PixelRect DialogClientRect(const DialogBaseUnits& units, const DialogTemplate& tmpl);

}  // namespace kyp
