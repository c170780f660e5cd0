/*
 * Keeps the Window page's controls and the project's data in step. UpdateFromData writes the
 * window kind, window flags, icon and shared wizard bitmaps into the controls while filling_ is
 * set. OnCommand writes a user's change back and calls MarkModified. The free functions treat the
 * left-column or top-row bitmap of all page layouts as one value: GetCommonBitmap reads it,
 * SetCommonBitmap renames every matching copy, and EditCommonBitmap joins the two for typed text.
 * The full-screen option sheet is created in OnInitPage over the IDC_WINDOW_OPTIONS placeholder,
 * refreshed after each UpdateFromData and placed again on every resize.
 */
#include "installer/app/windowpage.h"

#include <QLabel>
#include <QResizeEvent>

#include "installer/app/buildengine.h"
#include "installer/app/childsheet.h"
#include "installer/app/document.h"
#include "installer/app/windowopts.h"
#include "installer/designer/pageoptdlg.h"
#include "installer/model/project.h"
#include "platform/hostpath.h"
#include "platform/text.h"
#include "platform/ui/prompts.h"

namespace kyp {

namespace {
// The left column counts by its width and the top row by its height; 0 means the layout lacks that
// area.
int32_t AreaSize(const CPageLayout& page, bool top) { return top ? page.topHeight : page.leftWidth; }
std::string& BitmapOf(CPageLayout& page, bool top) { return top ? page.topBitmap : page.leftBitmap; }
const std::string& BitmapOf(const CPageLayout& page, bool top) { return top ? page.topBitmap : page.leftBitmap; }
}  // namespace

// Example for the left column: widths 100, 0 and 120 with bitmaps a.bmp, b.bmp and empty give
// bitmap a.bmp, anyArea true and disagree false, since the second layout has no column and the
// third no bitmap; a fourth with width 80 and c.bmp would set disagree.
CommonBitmap GetCommonBitmap(const CPageLayoutArray& pages, bool top) {
  CommonBitmap common;
  for (const CPageLayout& page : pages) {
    if (AreaSize(page, top) == 0) continue;
    common.anyArea = true;
    const std::string& bitmap = BitmapOf(page, top);
    if (bitmap.empty()) continue;
    if (common.bitmap.empty()) common.bitmap = bitmap;
    else if (!hostpath::Same(bitmap, common.bitmap)) common.disagree = true;
  }
  // Cleared only after the loop, so every later bitmap is compared against the first one found.
  if (common.disagree) common.bitmap.clear();
  return common;
}

void SetCommonBitmap(CPageLayoutArray& pages, bool top, const std::string& oldBitmap, const std::string& newBitmap) {
  for (CPageLayout& page : pages) {
    std::string& bitmap = BitmapOf(page, top);
    // A layout is skipped when it has neither the area nor a bitmap, or when its bitmap does not
    // match oldBitmap; a layout without the area whose leftover bitmap matches is therefore
    // renamed too.
    if ((bitmap.empty() && AreaSize(page, top) == 0) || !hostpath::Same(bitmap, oldBitmap)) continue;
    bitmap = newBitmap;
  }
}

bool EditCommonBitmap(CPageLayoutArray& pages, bool top, const std::string& text) {
  // Empty when the layouts disagree; UpdateEnables keeps the edit disabled then, since Editable is
  // false.
  const std::string common = GetCommonBitmap(pages, top).bitmap;
  if (hostpath::Same(text, common)) return false;
  SetCommonBitmap(pages, top, common, text);
  return true;
}

CWinPage::CWinPage(CKSBSheet* sheet) : CBasePage(sheet, IDD) {}

bool CWinPage::OnInitPage() {
  // The sheet's pages are added with the main sheet owner_, then placed over the placeholder
  // control that the layout table stretches in both directions.
  options_ = new CWinOptSheet(this);
  options_->AddPages(owner_);
  options_->PlaceOver(IDC_WINDOW_OPTIONS);
  options_->show();
  UpdateFromData();
  return true;
}

void CWinPage::resizeEvent(QResizeEvent* e) {
  CBasePage::resizeEvent(e);
  // Placed again after the base class handles the resize, so the sheet follows the placeholder's
  // new geometry.
  if (options_) options_->PlaceOver(IDC_WINDOW_OPTIONS);
}

void CWinPage::UpdateFromData() {
  CDataArray* p = owner_->GetDataArray();
  // Without a current version nothing is filled, and the controls keep whatever they showed.
  if (!p || !owner_->GetCurrentData()) return;
  ui::ControlMap& c = Controls();
  // filling_ makes OnCommand ignore the notifications that SetCheck and SetText raise here.
  filling_ = true;
  // The three radio ids are used as consecutive numbers from IDC_WINDOW_SMALL: windowKind 1 checks
  // IDC_WINDOW_FULL_SCREEN.
  for (int id : {IDC_WINDOW_SMALL, IDC_WINDOW_FULL_SCREEN, IDC_WINDOW_NONE})
    c.SetCheck(id, p->windowKind == id - IDC_WINDOW_SMALL ? 1 : 0);
  c.SetCheck(IDC_WINDOW_MAXIMISED, (p->windowFlags & winflag::kMaximised) ? 1 : 0);
  c.SetCheck(IDC_WINDOW_CAPTION, (p->windowFlags & winflag::kCaption) ? 1 : 0);
  c.SetCheck(IDC_WINDOW_RESTART, (p->windowFlags & winflag::kRestartDialog) ? 1 : 0);
  UpdateIcon(true);
  c.SetText(IDC_WINDOW_LEFT_BMP, GetCommonBitmap(p->wizTemplate.pages, false).bitmap);
  c.SetText(IDC_WINDOW_TOP_BMP, GetCommonBitmap(p->wizTemplate.pages, true).bitmap);
  filling_ = false;
  UpdateEnables();
  if (options_) options_->UpdateActivePage();
}

void CWinPage::UpdateEnables() {
  const CDataArray* p = owner_->GetDataArray();
  if (!p) return;
  ui::ControlMap& c = Controls();
  // Maximised and caption apply only to the full-screen kind, the restart dialog only to the kind
  // without a window.
  c.Enable(IDC_WINDOW_MAXIMISED, p->windowKind == windowkind::kFullScreen);
  c.Enable(IDC_WINDOW_CAPTION, p->windowKind == windowkind::kFullScreen);
  c.Enable(IDC_WINDOW_RESTART, p->windowKind == windowkind::kNone);
  // Each bitmap edit and its Browse button are usable only when some layout has the area and the
  // layouts agree.
  const bool left = GetCommonBitmap(p->wizTemplate.pages, false).Editable();
  const bool top = GetCommonBitmap(p->wizTemplate.pages, true).Editable();
  c.Enable(IDC_WINDOW_LEFT_BMP, left);
  c.Enable(IDC_WINDOW_LEFT_BROWSE, left);
  c.Enable(IDC_WINDOW_TOP_BMP, top);
  c.Enable(IDC_WINDOW_TOP_BROWSE, top);
}

void CWinPage::UpdateIcon(bool showPath) {
  CDataArray* p = owner_->GetDataArray();
  if (!p) return;
  hasIcon_ = ShowIconPreview(Controls().ItemAs<QLabel>(IDC_WINDOW_ICON_PREVIEW), p->installerIcon, IDI_SETUP);
  if (!showPath) return;
  // The previous filling_ is restored rather than cleared, because UpdateFromData calls this while
  // already filling.
  const bool filling = filling_;
  filling_ = true;
  Controls().SetText(IDC_WINDOW_ICON, p->installerIcon);
  filling_ = filling;
}

void CWinPage::OnCommand(int id, ui::Notify code) {
  CDataArray* p = owner_->GetDataArray();
  if (!p || !HasWindow() || filling_) return;
  // The icon belongs to the project alone and is edited without a current version too.
  if (id == IDC_WINDOW_ICON && code == ui::Notify::Changed) {
    // A host path: compared exactly, so a change of letter case is kept.
    const std::string text = Controls().GetText(IDC_WINDOW_ICON);
    if (hostpath::Same(text, p->installerIcon)) return;
    p->installerIcon = text;
    // The path edit is not rewritten here, since it already holds what the user is typing.
    UpdateIcon(false);
    MarkModified();
    return;
  }
  if (id == IDC_WINDOW_ICON_BROWSE && code == ui::Notify::Clicked) {
    OnBrowseIcon();
    return;
  }
  // Everything below edits the current version's data, so it needs one.
  CData* v = owner_->GetCurrentData();
  if (!v) return;
  if ((id == IDC_WINDOW_LEFT_BMP || id == IDC_WINDOW_TOP_BMP) && code == ui::Notify::Changed) {
    OnBitmapEdited(id == IDC_WINDOW_TOP_BMP);
    return;
  }
  if (code != ui::Notify::Clicked) return;
  // Read for every click but used only by the three flag check boxes.
  const bool on = Controls().GetCheck(id) == 1;
  switch (id) {
    case IDC_WINDOW_SMALL:
    case IDC_WINDOW_FULL_SCREEN:
    case IDC_WINDOW_NONE:
      // A click on the kind already selected changes nothing and does not mark the project
      // modified.
      if (p->windowKind == id - IDC_WINDOW_SMALL) return;
      p->windowKind = id - IDC_WINDOW_SMALL;
      // Refilled because the kind decides which options are enabled.
      UpdateFromData();
      MarkModified();
      break;
    case IDC_WINDOW_MAXIMISED:
    case IDC_WINDOW_CAPTION:
    case IDC_WINDOW_RESTART: {
      const uint32_t bit = id == IDC_WINDOW_MAXIMISED ? winflag::kMaximised
                           : id == IDC_WINDOW_CAPTION ? winflag::kCaption
                                                      : winflag::kRestartDialog;
      p->windowFlags = on ? p->windowFlags | bit : p->windowFlags & ~bit;
      MarkModified();
      break;
    }
    case IDC_WINDOW_LEFT_BROWSE: OnBrowseBitmap(false); break;
    case IDC_WINDOW_TOP_BROWSE: OnBrowseBitmap(true); break;
    case IDC_WINDOW_DESIGNER:
      // A cancelled designer leaves the project unmarked.
      if (!designer::RunPageOptions(*p, v, 0, this)) return;
      MarkModified();
      UpdateFromData();
      break;
    // A test run from the welcome page changes no data, so nothing is marked modified.
    case IDC_WINDOW_PREVIEW: RunTestWizard(*p, TheApp().testFile, pagekind::kWelcome); break;
    default: break;
  }
}

void CWinPage::OnBrowseIcon() {
  CDataArray* p = owner_->GetDataArray();
  std::string path = p->installerIcon;
  // The dialog starts at the current icon path; on cancel the icon stays.
  if (!ChooseFile(this, IDS_FOPT_ICON_FILTER, "ico", true, path)) return;
  p->installerIcon = path;
  UpdateIcon(true);
  MarkModified();
}

void CWinPage::OnBrowseBitmap(bool top) {
  CDataArray* p = owner_->GetDataArray();
  const std::string common = GetCommonBitmap(p->wizTemplate.pages, top).bitmap;
  std::string path = common;
  if (!ChooseFile(this, IDS_BITMAP_FILTER, "bmp", false, path)) return;
  // The edit is written under filling_ so its change notification does not reach OnBitmapEdited;
  // the layouts are renamed directly from the old shared bitmap instead.
  filling_ = true;
  Controls().SetText(top ? IDC_WINDOW_TOP_BMP : IDC_WINDOW_LEFT_BMP, path);
  filling_ = false;
  SetCommonBitmap(p->wizTemplate.pages, top, common, path);
  // The rename can change whether the shared bitmap is editable, so the enables are recomputed.
  UpdateEnables();
  MarkModified();
}

void CWinPage::OnBitmapEdited(bool top) {
  CDataArray* p = owner_->GetDataArray();
  // Called on each change of the edit, so every keystroke renames the shared bitmap, and the
  // project is marked modified only when the text differs.
  if (EditCommonBitmap(p->wizTemplate.pages, top, Controls().GetText(top ? IDC_WINDOW_TOP_BMP : IDC_WINDOW_LEFT_BMP)))
    MarkModified();
}

}  // namespace kyp
