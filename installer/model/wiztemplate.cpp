/*
 * Builds wizard layout templates from the program's page dialog resources, reads and writes them
 * as archive records, and writes their setup records. LoadControlsFromDialog turns each dialog
 * item into a control descriptor in pixels and gives it a type. CPageLayout and CWizTemplate build
 * their defaults from those lists and mark the scrolling text as a load does, so a new template
 * writes the same setup data as a saved one. Reading a template always ends with 13 page layouts
 * whose kinds are valid indices. Setup writing puts the page record, then main controls, then top
 * controls, and numbers bitmap paths through one shared CSetupBitmapList.
 */
#include "installer/model/wiztemplate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/fileutil.h"
#include "installer/model/setupbytes.h"
#include "platform/dlgtemplate.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/staged.h"
#include "platform/text.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

// The window size in pixels of a page dialog; false when there is no such dialog. The page
// dialogs are frameless child windows, so the window is the client area.
bool DialogWindowSize(uint32_t dialogId, int32_t* width, int32_t* height) {
  // On both failure paths *width and *height stay untouched. InitDefault relies on this to keep
  // its built-in sizes.
  DialogTemplate tmpl;
  try {
    if (!LoadDialogTemplate(Program::Kyp, dialogId, tmpl)) return false;
  } catch (const CException&) {
    return false;
  }
  const PixelRect r = DialogClientRect(BaseUnitsOf(tmpl), tmpl);
  *width = r.width();
  *height = r.height();
  return true;
}

// Type and style of a control from its window class, as the template keeps them.
void ClassifyControl(CCtrlDesc& c, const std::string& windowClass, uint32_t dialogId) {
  if (EqualsNoCase(windowClass, "Static")) {
    // The static styles 0, 1 and 2 are left, centred and right-aligned text.
    const uint32_t kind = c.style & 0x1F;
    if (kind < 3) {
      // Left, centred or right-aligned text: read-only multi-line formatted text.
      c.type = CCtrlDesc::kFormattedText;
      // Keeps only the child and visible bits, then adds the read-only and multi-line edit styles.
      // The alignment value 0–2 means the same as an edit style.
      c.style = (c.style & 0x50000000) | 0x800 | 0x4 | kind;
    } else {
      c.type = CCtrlDesc::kStatic;
    }
  } else if (EqualsNoCase(windowClass, "Button")) {
    // The low four bits give the button type: 2 and 3 are check boxes, 4 and 9 are radio buttons,
    // and 7 is a group box.
    switch (c.style & 0xF) {
      case 2:
      case 3: c.type = CCtrlDesc::kCheckBox; break;
      case 4:
      case 9: c.type = CCtrlDesc::kRadio; break;
      case 7: c.type = CCtrlDesc::kGroupBox; break;
      default: c.type = CCtrlDesc::kButton; break;
    }
  } else if (EqualsNoCase(windowClass, "Edit")) {
    // The edit box of the information and licence dialogs shows the page's scrolling text.
    const bool scrolling = dialogId == IDD_WIZPAGE_INFORMATION || dialogId == IDD_WIZPAGE_LICENCE;
    c.type = scrolling ? CCtrlDesc::kFormattedText : CCtrlDesc::kEdit;
  } else if (EqualsNoCase(windowClass, "msctls_progress32")) {
    c.type = CCtrlDesc::kProgress;
  } else {
    c.type = CCtrlDesc::kOther;
  }
}

void ReportAndSwallow(const CException& e) {
  std::string message;
  // An exception that gives no message shows nothing.
  if (e.GetErrorMessage(message)) Host().MessageBox(message, mb::OK);
}

}  // namespace

// Kinds 7–9, 11, 12 and any other value give 0, which LoadControlsFromDialog treats as no dialog.
// The confirm page (4) takes its controls from the welcome dialog.
uint32_t wizdlg::ForPageKind(int kind) {
  switch (kind) {
    case 0: return IDD_WIZPAGE_WELCOME;
    case 1: return IDD_WIZPAGE_INFORMATION;
    case 2: return IDD_WIZPAGE_LICENCE;
    case 3: return IDD_WIZPAGE_DIRECTORY;
    case 4: return IDD_WIZPAGE_WELCOME;
    case 5: return IDD_WIZPAGE_INSTALLING;
    case 6: return IDD_WIZPAGE_FINISH;
    case 10: return IDD_WIZPAGE_VERSIONS;
    default: return 0;
  }
}

bool LoadControlsFromDialog(CCtrlDescArray& list, uint32_t dialogId) {
  // Cleared first, so every false return leaves the list empty.
  list.clear();
  if (dialogId == 0) return false;
  DialogTemplate tmpl;
  try {
    if (!LoadDialogTemplate(Program::Kyp, dialogId, tmpl)) return false;
  } catch (const CException&) {
    return false;  // a damaged template counts as a missing one
  }
  const DialogBaseUnits units = BaseUnitsOf(tmpl);
  for (const DialogItem& item : tmpl.items) {
    CCtrlDesc c;
    c.id = static_cast<int16_t>(item.id);
    c.style = item.style;
    c.exStyle = item.exStyle;
    const PixelRect r = ItemRectPixels(units, item);
    c.rect = RECT{r.left, r.top, r.right, r.bottom};
    // Runs after the style is copied because it may rewrite it.
    ClassifyControl(c, item.ClassName(), dialogId);
    list.push_back(c);
  }
  return true;
}

// ---- CCtrlDesc ----

void CCtrlDesc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteU32(kSchema);
    ar.WriteU16(static_cast<uint16_t>(type));
    ar.WriteU16(static_cast<uint16_t>(id));
    ar.WriteU32(style);
    ar.WriteU32(exStyle);
    ar.WriteU32(extra);
    ar.WriteRect(rect);
  } else {
    // The schema is read only to keep the stream in step.
    ar.ReadU32();  // every layout of the record is the same
    type = static_cast<int16_t>(ar.ReadU16());
    id = static_cast<int16_t>(ar.ReadU16());
    style = ar.ReadU32();
    exStyle = ar.ReadU32();
    extra = ar.ReadU32();
    rect = ar.ReadRect();
    for (const int32_t v : {rect.left, rect.top, rect.right, rect.bottom}) {
      // A right edge of 2,000,000 exceeds 1,048,576 and refuses the whole file.
      if (v < -kMaxCoordinate || v > kMaxCoordinate) {
        const CFile* file = ar.GetFile();
        // Names the archive's file when it has one.
        throw cCustomException(ReplaceFirstPercentS(ResString(IDS_TEMPLATE_DAMAGED), file ? file->GetFilePath() : ""));
      }
    }
  }
}

void CCtrlDesc::WriteToSetup(SetupBytes& r) const {
  // 2 + 2 + 4 + 4 + 4 + 4 × 4 = 32 bytes, matching kSetupSize.
  r.WriteU16(static_cast<uint16_t>(type));
  r.WriteU16(static_cast<uint16_t>(id));
  r.WriteU32(style);
  r.WriteU32(exStyle);
  r.WriteU32(extra);
  r.WriteS32(rect.left);
  r.WriteS32(rect.top);
  r.WriteS32(rect.right);
  r.WriteS32(rect.bottom);
}

void CCtrlDescArray::WriteToSetup(SetupBytes& out) const {
  for (const CCtrlDesc& c : *this) c.WriteToSetup(out);
}

// ---- CSetupBitmapList ----

uint32_t CSetupBitmapList::Number(const std::string& path) {
  if (path.empty()) return 0;
  // A linear search with exact comparison. For "a", "b", "a" the numbers are 1, 2, 1.
  for (size_t i = 0; i < paths_.size(); ++i) {
    if (paths_[i] == path) return static_cast<uint32_t>(i + 1);
  }
  paths_.push_back(path);
  return static_cast<uint32_t>(paths_.size());
}

// ---- CPageLayout ----

void CPageLayout::Init(int pageKind) {
  kind = pageKind;
  flags = kDefaultFlags;
  bkColor = textColor = editColor = 0xFFFFFFFF;
  leftWidth = 0;
  leftColor = 0xFFFFFFFF;
  topHeight = 0;
  topBkColor = topTextColor = 0xFFFFFFFF;
  // Everything except the two bitmaps is reset before the controls are reloaded.
  LoadDefaultControls();
}

CCtrlDesc* CPageLayout::ScrollingText() {
  // Kind 1 uses index 0 and kind 2 uses index 1. Other kinds, or a list too short, give nullptr.
  const size_t index = kind == 1 ? 0 : 1;
  if ((kind == 1 || kind == 2) && index < controls.size()) return &controls[index];
  return nullptr;
}

void CPageLayout::LoadDefaultControls() {
  LoadControlsFromDialog(controls, wizdlg::ForPageKind(kind));
  // A missing dialog leaves that list empty.
  LoadControlsFromDialog(topControls, IDD_WIZ_TOPROW);
  // Marked as a load marks it, so a new template writes the same setup data as a saved one.
  if (CCtrlDesc* c = ScrollingText()) c->extra |= CCtrlDesc::kScrollingText;
}

void CPageLayout::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteU32(kSchema);
    ar.WriteS32(kind);
    ar.WriteU32(flags);
    ar.WriteU32(bkColor);
    ar.WriteU32(textColor);
    ar.WriteU32(editColor);
    controls.Serialize(ar);
    ar.WriteS32(leftWidth);
    ar.WriteU32(leftColor);
    ar.SerializeRelativePath(leftBitmap);
    ar.WriteS32(topHeight);
    ar.WriteU32(topBkColor);
    ar.WriteU32(topTextColor);
    ar.SerializeRelativePath(topBitmap);
    topControls.Serialize(ar);
    return;
  }
  const uint32_t schema = ar.ReadU32();
  kind = ar.ReadS32();
  flags = ar.ReadU32();
  bkColor = ar.ReadU32();
  textColor = ar.ReadU32();
  // Layouts before 0x3503 have no edit colour and get the system colour.
  editColor = schema >= 0x3503 ? ar.ReadU32() : 0xFFFFFFFF;
  controls.Serialize(ar);
  // The information and licence pages' scrolling text; older layouts kept it as an edit box.
  if (CCtrlDesc* c = ScrollingText()) {
    c->extra |= CCtrlDesc::kScrollingText;
    if (schema < 0x3502 && c->type == CCtrlDesc::kEdit) c->type = CCtrlDesc::kFormattedText;
  }
  leftWidth = ar.ReadS32();
  leftColor = ar.ReadU32();
  ar.SerializeRelativePath(leftBitmap);
  topHeight = ar.ReadS32();
  topBkColor = ar.ReadU32();
  topTextColor = ar.ReadU32();
  ar.SerializeRelativePath(topBitmap);
  topControls.Serialize(ar);
}

CCtrlDescArray CPageLayout::SetupControls(int versionCount) const {
  CCtrlDescArray list = controls;
  // Only the version-choice page changes.
  if (kind != 10) return list;
  for (size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].id != IDC_WP_VERSION) continue;
    const CCtrlDesc first = controls[i];
    // Worked out wide: a template made in memory is not bounded as a loaded one is.
    const int64_t step = int64_t{first.rect.bottom} - first.rect.top + 6;
    auto moved = [](int32_t v, int64_t by) {
      return static_cast<int32_t>(std::clamp<int64_t>(v + by, INT32_MIN, INT32_MAX));
    };
    for (int j = 1; j < versionCount; ++j) {
      CCtrlDesc copy = first;
      // Copies get the ids IDC_WP_VERSION+1, +2, and so on.
      copy.id = static_cast<int16_t>(IDC_WP_VERSION + j);
      copy.rect.top = moved(first.rect.top, j * step);
      copy.rect.bottom = moved(first.rect.bottom, j * step);
      list.push_back(copy);
    }
    // Only the first version button is repeated.
    break;
  }
  return list;
}

void CPageLayout::WriteToSetup(SetupBytes& r, CSetupBitmapList& bitmaps, int versionCount) const {
  const CCtrlDescArray main = SetupControls(versionCount);
  // Both counts are written as 16-bit values.
  if (main.size() > 0xFFFF || topControls.size() > 0xFFFF)
    throw cCustomException(ResString(IDS_TOO_MANY_PAGE_CONTROLS));
  // A bitmap is numbered only when its column or row exists, left before top, so the numbers
  // follow the writing order.
  const uint32_t leftNumber = leftWidth != 0 ? bitmaps.Number(leftBitmap) : 0;
  const uint32_t topNumber = topHeight != 0 ? bitmaps.Number(topBitmap) : 0;
  r.WriteU32(flags);
  r.WriteU32(bkColor);
  r.WriteU32(textColor);
  r.WriteU32(editColor);
  r.WriteS32(leftWidth);
  r.WriteU32(leftColor);
  r.WriteU32(leftNumber);
  r.WriteS32(topHeight);
  r.WriteU32(topBkColor);
  r.WriteU32(topTextColor);
  r.WriteU32(topNumber);
  r.WriteU16(static_cast<uint16_t>(main.size()));
  // A page without a top row reports no top controls and, below, a top offset of 0.
  r.WriteU16(topHeight != 0 ? static_cast<uint16_t>(topControls.size()) : 0);
  // Main records start right after the 56-byte page record. With 3 main controls, the top records
  // start at 56 + 96 = 152.
  r.WriteU32(static_cast<uint32_t>(kSetupSize));
  r.WriteU32(topHeight != 0 ? static_cast<uint32_t>(kSetupSize + CCtrlDesc::kSetupSize * main.size()) : 0);
  main.WriteToSetup(r);
  topControls.WriteToSetup(r);
}

// ---- CPageLayoutArray ----

void CPageLayoutArray::SetDefaults() {
  resize(kPageKinds);
  // Each entry is built by Init for its kind.
  for (int i = 0; i < kPageKinds; ++i) (*this)[i].Init(i);
}

void CPageLayoutArray::AddLeftColumn(int32_t width, const std::string& bitmap) {
  for (CPageLayout& p : *this) {
    // Pages without main controls get no column.
    if (p.controls.empty()) continue;
    p.leftWidth = width;
    p.leftBitmap = bitmap;
    p.flags &= ~CPageLayout::kLeftSeparator;
  }
}

void CPageLayoutArray::SetLeftBitmap(const std::string& bitmap) {
  for (CPageLayout& p : *this) {
    // Pages without a left bitmap keep none.
    if (!p.leftBitmap.empty()) p.leftBitmap = bitmap;
  }
}

void CPageLayoutArray::Complete() {
  if (size() > static_cast<size_t>(kPageKinds)) resize(kPageKinds);
  // With 10 entries, kinds 10, 11 and 12 are appended, each built by CPageLayout(int).
  for (int i = static_cast<int>(size()); i < kPageKinds; ++i) emplace_back(i);
  // Later code takes the kind as an index; a kind out of range gets its position.
  for (int i = 0; i < kPageKinds; ++i) {
    if ((*this)[i].kind < 0 || (*this)[i].kind >= kPageKinds) (*this)[i].kind = i;
  }
}

// ---- CWizTemplate ----

LOGFONT DefaultWizardFont() {
  LOGFONT lf;
  lf.lfHeight = -11;
  lf.lfWeight = 400;
  lf.lfCharSet = 1;
  lf.lfPitchAndFamily = 34;
  std::memcpy(lf.lfFaceName.data(), "Arial", 5);
  return lf;
}

CWizTemplate::CWizTemplate() { InitDefault(IDS_TEMPLATE_DEFAULT); }

void CWizTemplate::InitDefault(uint32_t nameId) { InitDefault(nameId, GetTemplatesDir()); }

void CWizTemplate::InitDefault(uint32_t nameId, const std::string& templatesDir) {
  // These built-in sizes are kept when the empty page dialog is not found.
  width = 434;
  height = 378;
  buttonBarHeight = 50;
  flags = kSeparatorAboveButtons;
  int32_t w = 0, h = 0;
  if (DialogWindowSize(IDD_WIZ_EMPTYPAGE, &w, &h)) {
    width = w;
    height = h;
    // The bar is measured only when the page was found. A 328-pixel page and a 50-pixel bar give a
    // height of 378.
    if (DialogWindowSize(IDD_WIZ_EMPTYBUTTONBAR, &w, &h)) {
      buttonBarHeight = h;
      height += h;
    }
  }
  font = DefaultWizardFont();
  buttonBarColor = 0xFFFFFFFF;
  LoadControlsFromDialog(buttonBar, IDD_WIZ_BUTTONBAR);
  pages.SetDefaults();
  if (nameId != 0 && !templatesDir.empty()) {
    const std::string path = hostpath::Join(templatesDir, ResString(nameId) + ".ktm");
    CFile probe;
    // Only a file that can be opened is loaded. A failed load shows its message and keeps the
    // defaults.
    if (probe.Open(path, CFile::modeRead)) {
      probe.Close();
      LoadFile(path);
    }
  }
}

void CWizTemplate::AddLeftColumn(int32_t w, const std::string& bitmap) {
  width += w;
  // The button bar moves right by the column's width.
  for (CCtrlDesc& c : buttonBar) {
    c.rect.left += w;
    c.rect.right += w;
  }
  pages.AddLeftColumn(w, bitmap);
}

void CWizTemplate::SetLeftBitmap(const std::string& bitmap) { pages.SetLeftBitmap(bitmap); }

void CWizTemplate::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteU32(kSchema);
    ar.WriteS32(width);
    ar.WriteS32(height);
    ar.WriteS32(buttonBarHeight);
    ar.WriteU32(flags);
    ar.WriteLogFont(font);
    ar.WriteU32(buttonBarColor);
    buttonBar.Serialize(ar);
    SerializeArray(ar, pages);
    return;
  }
  // Whatever happens, the pages end up as 13 usable layouts.
  struct PagesGuard {
    CPageLayoutArray& pages;
    ~PagesGuard() { pages.Complete(); }
  } guard{pages};
  // Previous pages are dropped, so on failure the guard rebuilds the missing kinds with defaults.
  pages.clear();
  const uint32_t schema = ar.ReadU32();
  width = ar.ReadS32();
  height = ar.ReadS32();
  buttonBarHeight = ar.ReadS32();
  flags = ar.ReadU32();
  font = ar.ReadLogFont();
  // Old templates stored the stock Arial with the ANSI character set.
  if (schema < kSchema && font.lfHeight == -11 && font.lfWeight == 400 && font.lfCharSet == 0 &&
      font.lfPitchAndFamily == 0x22 && font.FaceName() == "Arial") {
    font.lfCharSet = 1;
  }
  buttonBarColor = ar.ReadU32();
  buttonBar.Serialize(ar);
  SerializeArray(ar, pages);
}

bool CWizTemplate::LoadFile(const std::string& path) {
  // Read into a separate object so that a failure leaves *this unchanged.
  CWizTemplate loaded{Uninitialised{}};
  try {
    CFile file(path, CFile::modeRead | CFile::shareDenyNone);
    CArchive ar(&file, CArchive::load, 4096);
    loaded.Serialize(ar);
  } catch (const CException& e) {
    ReportAndSwallow(e);
    return false;
  }
  *this = std::move(loaded);
  return true;
}

void CWizTemplate::SaveFile(const std::string& path) const {
  // A copy, because Serialize is not const.
  CWizTemplate copy = *this;
  CStagedFile file;
  file.Create(path);
  CArchive ar(&file.file(), CArchive::store, 4096);
  copy.Serialize(ar);
  // The archive is closed before Commit so that its buffered bytes are in the file.
  ar.Close();
  file.Commit();
}

void CWizTemplate::WritePagesToSetup(SetupBytes& out, const std::array<bool, kPageKinds>& inUse, int forcedPage,
                                     int versionCount, CSetupBitmapList& bitmaps,
                                     std::array<uint32_t, kPageKinds>& offsets) const {
  // Kinds that are not written keep offset 0.
  offsets.fill(0);
  // Also bounded by the number of pages.
  for (int k = 0; k < kPageKinds && k < static_cast<int>(pages.size()); ++k) {
    const CPageLayout& page = pages[k];
    // The forced page is written even when it is not in use or has no main controls.
    if (k != forcedPage && !(inUse[k] && !page.controls.empty())) continue;
    // Points at the page record, taken before anything of the page is written.
    offsets[k] = out.Offset();
    page.WriteToSetup(out, bitmaps, versionCount);
  }
}

}  // namespace kyp
