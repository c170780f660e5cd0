/*
 * Parses binary DIALOG and DIALOGEX templates and converts their dialog units to pixels.
 * ParseDialogTemplate reads the header, the optional font block and then each item through a
 * ResBytesReader, which raises cCustomException on truncation. LoadDialogTemplate first takes the
 * bytes from the resource registry. The pixel functions use base units from BaseUnitsOf, which
 * gives the system font's 8 x 16, a table entry or a scaled value, and they round every coordinate
 * with MulDiv.
 */
#include "platform/dlgtemplate.h"

#include <algorithm>
#include <array>

#include "platform/exceptions.h"
#include "platform/text.h"

namespace kyp {

namespace {

// Entry i stands for ordinal dlgclass::Button + i, so this order must follow the dlgclass
// constants.
constexpr std::array<const char*, 6> kPredefinedClasses = {"Button",  "Edit",      "Static",
                                                           "ListBox", "ScrollBar", "ComboBox"};

}  // namespace

uint16_t DialogItem::ClassOrdinal() const {
  if (windowClass.isOrdinal)
    return windowClass.ordinal >= dlgclass::Button && windowClass.ordinal <= dlgclass::ComboBox ? windowClass.ordinal
                                                                                                : 0;
  for (size_t i = 0; i < kPredefinedClasses.size(); ++i)
    if (EqualsNoCase(windowClass.Text(), kPredefinedClasses[i])) return static_cast<uint16_t>(dlgclass::Button + i);
  return 0;
}

std::string DialogItem::ClassName() const {
  if (const uint16_t ord = ClassOrdinal()) return kPredefinedClasses[ord - dlgclass::Button];
  if (!windowClass.isOrdinal) return windowClass.Text();
  switch (windowClass.ordinal) {
    case dlgclass::Button: return "Button";
    case dlgclass::Edit: return "Edit";
    case dlgclass::Static: return "Static";
    case dlgclass::ListBox: return "ListBox";
    case dlgclass::ScrollBar: return "ScrollBar";
    case dlgclass::ComboBox: return "ComboBox";
    // Any other ordinal becomes "#" and its decimal value; 0x86 gives "#134".
    default: return "#" + std::to_string(windowClass.ordinal);
  }
}

const DialogItem* DialogTemplate::FindItem(uint32_t id) const {
  for (const auto& item : items)
    if (item.id == id) return &item;
  return nullptr;
}

DialogTemplate ParseDialogTemplate(const uint8_t* data, size_t size) {
  ResBytesReader r(data, size, "dialog template");
  DialogTemplate t;
  uint16_t count = 0;
  // DIALOGEX begins with version 1 and signature 0xFFFF, and anything else is read as DIALOG. The
  // two forms store style and exStyle in opposite orders.
  if (size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF) {
    t.extended = true;
    r.Skip(4);
    t.helpId = r.ReadU32();
    t.exStyle = r.ReadU32();
    t.style = r.ReadU32();
  } else {
    t.style = r.ReadU32();
    t.exStyle = r.ReadU32();
  }
  count = r.ReadU16();
  t.x = r.ReadS16();
  t.y = r.ReadS16();
  t.cx = r.ReadS16();
  t.cy = r.ReadS16();
  t.menu = r.ReadNameOrOrdinal();
  t.windowClass = r.ReadNameOrOrdinal();
  t.caption = r.ReadSz();
  if (t.style & ws::DS_SETFONT) {
    t.hasFont = true;
    t.pointSize = r.ReadU16();
    if (t.extended) {
      t.weight = r.ReadU16();
      t.italic = r.ReadU8() != 0;
      t.charset = r.ReadU8();
    } else {
      t.charset = 1;  // DEFAULT_CHARSET
    }
    t.faceName = r.ReadSz();
  }
  t.items.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    // Each item begins on a 4-byte boundary counted from the start of the template bytes.
    r.AlignTo(4);
    DialogItem item;
    if (t.extended) {
      item.helpId = r.ReadU32();
      item.exStyle = r.ReadU32();
      item.style = r.ReadU32();
    } else {
      item.style = r.ReadU32();
      item.exStyle = r.ReadU32();
    }
    item.x = r.ReadS16();
    item.y = r.ReadS16();
    item.cx = r.ReadS16();
    item.cy = r.ReadS16();
    item.id = t.extended ? r.ReadU32() : r.ReadU16();
    item.windowClass = r.ReadNameOrOrdinal();
    if (item.windowClass.empty()) r.Fail("item " + std::to_string(i) + " has no window class");
    item.title = r.ReadNameOrOrdinal();
    const uint16_t extra = r.ReadU16();
    item.creationData = r.ReadBytes(extra);
    t.items.push_back(std::move(item));
  }
  return t;
}

bool LoadDialogTemplate(Program program, uint32_t id, DialogTemplate& out) {
  const auto* bytes = ResourceRegistry::Instance().Find(program, rt::Dialog, id);
  // False only when the registry has no such resource; a damaged resource still raises from the
  // parser.
  if (!bytes) return false;
  out = ParseDialogTemplate(*bytes);
  return true;
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t num = static_cast<int64_t>(a) * b;
  int64_t den = c;
  // Moving the divisor's sign onto the numerator lets rounding depend only on num's sign: 30 / 4 =
  // 7.5 gives (30 + 2) / 4 = 8, and -30 / 4 gives (-30 - 2) / 4 = -8.
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const int64_t q = num >= 0 ? (num + den / 2) / den : (num - den / 2) / den;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int32_t>(q);
}

namespace {

struct KnownFont {
  const char* face;
  int points;
  DialogBaseUnits units;
};

// Dialog base units of common dialog fonts at 96 DPI.
constexpr std::array<KnownFont, 10> kKnownFonts = {{
    {"MS Shell Dlg", 8, {6, 13}},
    {"MS Shell Dlg 2", 8, {6, 13}},
    {"MS Sans Serif", 8, {6, 13}},
    {"Microsoft Sans Serif", 8, {6, 13}},
    {"Tahoma", 8, {6, 13}},
    {"\xE5\xAE\x8B\xE4\xBD\x93", 9, {6, 12}},  // 宋体
    {"SimSun", 9, {6, 12}},
    {"\xE6\x96\xB0\xE5\xAE\x8B\xE4\xBD\x93", 9, {6, 12}},  // 新宋体
    {"NSimSun", 9, {6, 12}},
    {"Segoe UI", 9, {7, 15}},
}};

}  // namespace

DialogBaseUnits BaseUnitsForFont(const std::string& faceName, int pointSize) {
  for (const auto& f : kKnownFonts)
    if (f.points == pointSize && EqualsNoCase(faceName, f.face)) return f.units;
  DialogBaseUnits u;
  // Unlisted faces or sizes scale the 8-point shell font: at 10 pt, cx = MulDiv(6, 10, 8) = 8 (7.5
  // rounded up) and cy = MulDiv(13, 10, 8) = 16 (16.25 rounded down). The max also turns a -1 from
  // MulDiv into 1.
  u.cx = std::max(1, MulDiv(6, pointSize, 8));
  u.cy = std::max(1, MulDiv(13, pointSize, 8));
  return u;
}

DialogBaseUnits BaseUnitsOf(const DialogTemplate& tmpl) {
  if (!tmpl.hasFont) return DialogBaseUnits{8, 16};
  return BaseUnitsForFont(tmpl.faceName, tmpl.pointSize);
}

PixelRect MapDialogRect(const DialogBaseUnits& u, int left, int top, int right, int bottom) {
  return PixelRect{MulDiv(left, u.cx, 4), MulDiv(top, u.cy, 8), MulDiv(right, u.cx, 4), MulDiv(bottom, u.cy, 8)};
}

PixelRect ItemRectPixels(const DialogBaseUnits& u, const DialogItem& item) {
  PixelRect r;
  r.left = MulDiv(item.x, u.cx, 4);
  r.top = MulDiv(item.y, u.cy, 8);
  // Position and size are rounded separately, so right can differ from converting x + cx at once:
  // with cx units 6, x 1 and width 1 give 2 + 2 = 4, while 2 dialog units give 3.
  r.right = r.left + MulDiv(item.cx, u.cx, 4);
  r.bottom = r.top + MulDiv(item.cy, u.cy, 8);
  return r;
}

PixelRect DialogClientRect(const DialogBaseUnits& u, const DialogTemplate& tmpl) {
  return PixelRect{0, 0, MulDiv(tmpl.cx, u.cx, 4), MulDiv(tmpl.cy, u.cy, 8)};
}

}  // namespace kyp
