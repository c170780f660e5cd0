/*
 * Binds the options page's controls to the document's patch settings in both directions.
 * UpdateFromData copies the settings into the controls with filling_ set, so OnCommand ignores the
 * Changed notifications that the copy raises. OnCommand sends edits, combo selections and clicks
 * to small handlers, and each handler writes one setting and calls MarkModified. The kEdits table
 * drives both directions for the ten plain edits, and each edit has its own comparison, so a field
 * counts as changed only when that comparison says the text differs. Preview builds a test wizard
 * into the first view's test file.
 */
#include "patch/app/optionspage.h"

#include <QComboBox>
#include <QCursor>
#include <QLabel>

#include "common/ui/iconpreview.h"
#include "common/ui/instdirsrc.h"
#include "patch/app/document.h"
#include "patch/app/view.h"
#include "patch/engine/patchbuilder.h"
#include "patch/engine/patchdata.h"
#include "platform/hostpath.h"
#include "platform/text.h"
#include "platform/ui/menus.h"
#include "platform/ui/prompts.h"

namespace kyp::fennick {

namespace {
constexpr size_t kDirMacroMenu = 5;  // "目录宏" of menu 140
constexpr int kPreviewPage = 2;      // the wizard's install-directory page
constexpr int kRegistryRoots = 4;    // HKEY_CLASSES_ROOT to HKEY_USERS

using SameText = bool (*)(std::string_view, std::string_view);
// Case-sensitive comparison for the kEdits rows whose names must match byte for byte.
bool Exactly(std::string_view a, std::string_view b) { return a == b; }

// One row of kEdits: the control id, a pointer to the CPatchData string member that the control
// edits, and the comparison that decides whether a typed value differs from the stored one.
struct EditField {
  int id;
  std::string CPatchData::*field;
  SameText same;
};
// The ten edits that store on focus loss: the files are paths on this machine, the title and the
// install directory ignore case, registry and INI names do not.
constexpr EditField kEdits[] = {
    {IDC_OPT_WIZARD_BITMAP, &CPatchData::wizardBitmap, hostpath::Same},
    {IDC_OPT_PATTERN, &CPatchData::backgroundPattern, hostpath::Same},
    {IDC_OPT_BACKGROUND_TITLE, &CPatchData::backgroundTitle, EqualsNoCase},
    {IDC_OPT_ICON, &CPatchData::icon, hostpath::Same},
    {IDC_OPT_INSTALL_DIR, &CPatchData::installDir, EqualsNoCase},
    {IDC_OPT_REG_KEY, &CPatchData::regKey, Exactly},
    {IDC_OPT_REG_VALUE, &CPatchData::regValue, Exactly},
    {IDC_OPT_INI_FILE, &CPatchData::iniFile, Exactly},
    {IDC_OPT_INI_SECTION, &CPatchData::iniSection, Exactly},
    {IDC_OPT_INI_ENTRY, &CPatchData::iniEntry, Exactly},
};

// Maps the three install-directory menu commands to the macro text that is appended to the install
// directory. Any other command gives null, which OnDirMacro treats as nothing to do.
const char* MacroOf(int command) {
  switch (command) {
    case ID_INSTALLDIR_WINDOWS: return "#Windows#";
    case ID_INSTALLDIR_SYSTEM: return "#System#";
    case ID_INSTALLDIR_PROGRAMS: return "#Program Files#";
    default: return nullptr;
  }
}
}  // namespace

COptionsPage::COptionsPage(CPatchSheet* sheet) : CPatchPage(sheet, IDD) {}

bool COptionsPage::OnInitPage() {
  // The combo is filled with the first kRegistryRoots choices, and its index is stored directly as
  // regRoot, so the order of the choices is the order of the stored values.
  if (auto* roots = Controls().ItemAs<QComboBox>(IDC_OPT_REG_ROOT)) {
    roots->clear();
    for (int i = 0; i < kRegistryRoots; ++i) roots->addItem(ui::Q(ui::RegistryRootChoices()[i]));
  }
  // This runs after the combo is filled, so regRoot has items to select.
  UpdateFromData();
  return true;
}

void COptionsPage::UpdateFromData() {
  CPatchData* d = owner_->GetData();
  if (!d || !HasWindow()) return;
  // While this is set, OnCommand drops the Changed and KillFocus notifications raised by the
  // SetText calls below, so the same values are not written back and the document is not marked.
  filling_ = true;
  ui::ControlMap& c = Controls();
  // A style of 0 or 1 checks exactly one radio; any other value leaves both unchecked.
  c.SetCheck(IDC_OPT_STYLE_SMALL, d->windowStyle == 0 ? 1 : 0);
  c.SetCheck(IDC_OPT_STYLE_FULL, d->windowStyle == 1 ? 1 : 0);
  for (const EditField& e : kEdits) c.SetText(e.id, d->*e.field);
  c.SetText(IDC_OPT_FONT_NAME, d->titleFont.FaceName());
  // A regRoot outside the combo's items selects index -1, so the combo shows no root. For example,
  // 7 with four items gives -1.
  if (auto* roots = c.ItemAs<QComboBox>(IDC_OPT_REG_ROOT))
    roots->setCurrentIndex(d->regRoot < uint32_t(roots->count()) ? int(d->regRoot) : -1);
  // The font button keeps its state here; only the style radios set it.
  const bool full = d->windowStyle == 1;
  for (int id : {IDC_OPT_PATTERN, IDC_OPT_BACKGROUND_TITLE, IDC_OPT_FONT_NAME}) c.Enable(id, full);
  // False because the icon edit was just set from kEdits, so only the picture needs refreshing.
  UpdateIconPreview(false);
  // The box shows the inverse of kFlagAsInvoker: checked means the flag is clear.
  c.SetCheck(IDC_OPT_AS_ADMIN, (d->flags & CPatchData::kFlagAsInvoker) ? 0 : 1);
  c.SetCheck(IDC_OPT_DIR_READONLY, (d->flags & CPatchData::kFlagInstallDirReadOnly) ? 1 : 0);
  filling_ = false;
}

// Redraws the preview from the stored icon path. With setText true it also rewrites the edit;
// OnBrowseIcon wraps that call in filling_ so the write is not stored back.
void COptionsPage::UpdateIconPreview(bool setText) {
  CPatchData* d = owner_->GetData();
  if (!d) return;
  ui::ShowIconPreview(Controls().ItemAs<QLabel>(IDC_OPT_ICON_PREVIEW), Program::Fennick, d->icon, IDI_OPTIONS_PREVIEW);
  if (setText) Controls().SetText(IDC_OPT_ICON, d->icon);
}

// Gives an empty pixmap when the label is not found.
QPixmap COptionsPage::ShownIcon() const {
  auto* preview = Controls().ItemAs<QLabel>(IDC_OPT_ICON_PREVIEW);
  return preview ? preview->pixmap() : QPixmap();
}

void COptionsPage::OnCommand(int id, ui::Notify code) {
  // Nothing is handled before the page has its window or while the sheet has no data, so the
  // handlers below use GetData() without their own check.
  if (!HasWindow() || !owner_->GetData()) return;
  switch (code) {
    // Each edit is stored as it is typed too, so a save or build straight after typing keeps it.
    case ui::Notify::Changed:
    case ui::Notify::KillFocus:
      // Changed stores silently. KillFocus also rewrites the edit when the stored form differs
      // from the typed text, as with the INI file name.
      if (!filling_) StoreEdit(id, code == ui::Notify::KillFocus);
      break;
    case ui::Notify::SelChange:
      if (id == IDC_OPT_REG_ROOT) {
        auto* roots = Controls().ItemAs<QComboBox>(IDC_OPT_REG_ROOT);
        // A cleared combo reports -1, and that index is never stored.
        if (!roots || roots->currentIndex() < 0) return;
        owner_->GetData()->regRoot = uint32_t(roots->currentIndex());
        MarkModified();
      }
      break;
    case ui::Notify::Clicked:
      switch (id) {
        case IDC_OPT_STYLE_SMALL: OnStyle(0); break;
        case IDC_OPT_STYLE_FULL: OnStyle(1); break;
        case IDC_OPT_AS_ADMIN:
        case IDC_OPT_DIR_READONLY: OnFlag(id); break;
        case IDC_OPT_WIZARD_BITMAP_BROWSE: OnBrowseBitmap(IDC_OPT_WIZARD_BITMAP); break;
        case IDC_OPT_PATTERN_BROWSE: OnBrowseBitmap(IDC_OPT_PATTERN); break;
        case IDC_OPT_ICON_BROWSE: OnBrowseIcon(); break;
        case IDC_OPT_FONT_BROWSE: OnFont(); break;
        case IDC_OPT_DIR_MACROS: OnMacroButton(); break;
        case IDC_OPT_PREVIEW: OnPreview(); break;
        case ID_INSTALLDIR_WINDOWS:
        case ID_INSTALLDIR_SYSTEM:
        case ID_INSTALLDIR_PROGRAMS: OnDirMacro(id); break;
        default: break;
      }
      break;
    default: break;
  }
}

// Finds id in kEdits and returns after the first match; ids not in the table are ignored.
void COptionsPage::StoreEdit(int id, bool leaving) {
  CPatchData* d = owner_->GetData();
  for (const EditField& e : kEdits) {
    if (e.id != id) continue;
    const std::string text = Controls().GetText(id);
    // An INI file named without any '.' is stored with ".ini", which the edit shows once it is left.
    const std::string value = id == IDC_OPT_INI_FILE ? ui::WithIniExtension(text) : text;
    std::string& field = d->*e.field;
    // The row's own comparison decides the change. A case-only edit of the install directory, for
    // example C:\App to c:\app, keeps the stored value and does not mark the document.
    if (!e.same(value, field)) {
      field = value;
      MarkModified();
      // The icon picture follows the stored path as it is typed.
      if (id == IDC_OPT_ICON) UpdateIconPreview(false);
    }
    // The edit is rewritten only on focus loss, so the text stays as typed while the edit has
    // focus. filling_ stops the rewrite's own notification from storing again.
    if (leaving && value != text) {
      filling_ = true;
      Controls().SetText(id, value);
      filling_ = false;
    }
    return;
  }
}

// Unlike UpdateFromData, this also enables or disables the font browse button together with the
// other three controls.
void COptionsPage::OnStyle(int style) {
  owner_->GetData()->windowStyle = uint32_t(style);
  for (int id : {IDC_OPT_PATTERN, IDC_OPT_BACKGROUND_TITLE, IDC_OPT_FONT_NAME, IDC_OPT_FONT_BROWSE})
    Controls().Enable(id, style == 1);
  MarkModified();
}

void COptionsPage::OnFlag(int id) {
  uint32_t& flags = owner_->GetData()->flags;
  const bool on = Controls().GetCheck(id) == 1;
  // Each flag is cleared and then set from the box. The administrator box is inverted, so checked
  // clears kFlagAsInvoker; the read-only box is direct.
  if (id == IDC_OPT_AS_ADMIN) {
    flags &= ~CPatchData::kFlagAsInvoker;
    if (!on) flags |= CPatchData::kFlagAsInvoker;
  } else {
    flags &= ~CPatchData::kFlagInstallDirReadOnly;
    if (on) flags |= CPatchData::kFlagInstallDirReadOnly;
  }
  MarkModified();
}

// The dialog opens at the current field value. On success the field is written before the edit is
// set, so a Changed store of the same path finds nothing different.
bool BrowseBitmapInto(ui::TemplatePage& page, int edit, std::string& field) {
  ui::FileDialogOptions o;
  o.filter = ResString(IDS_BITMAP_FILTER);
  o.defaultExtension = "bmp";
  o.initialName = field;
  o.mustExist = true;
  std::string path;
  if (!ui::Prompts().OpenFile(&page, o, path)) return false;
  field = path;
  page.Controls().SetText(edit, path);
  return true;
}

void COptionsPage::OnBrowseBitmap(int edit) {
  CPatchData* d = owner_->GetData();
  // filling_ covers the SetText inside BrowseBitmapInto. The field is already updated there, and
  // MarkModified follows only when a file was chosen.
  filling_ = true;
  const bool chosen =
      BrowseBitmapInto(*this, edit, edit == IDC_OPT_WIZARD_BITMAP ? d->wizardBitmap : d->backgroundPattern);
  filling_ = false;
  if (chosen) MarkModified();
}

void COptionsPage::OnBrowseIcon() {
  CPatchData* d = owner_->GetData();
  ui::FileDialogOptions o;
  o.filter = "DLL Files(*.ico)|*.ico||";
  o.defaultExtension = "ico";
  o.initialName = d->icon;
  o.mustExist = true;
  std::string path;
  // Cancelling leaves the icon and the document unchanged.
  if (!ui::Prompts().OpenFile(this, o, path)) return;
  d->icon = path;
  filling_ = true;
  // True so the edit shows the new path as well as the picture.
  UpdateIconPreview(true);
  filling_ = false;
  MarkModified();
}

void COptionsPage::OnFont() {
  CPatchData* d = owner_->GetData();
  // Works on a copy, so a cancelled font dialog leaves titleFont as it was.
  LOGFONT font = d->titleFont;
  if (!ui::Prompts().ChooseFont(this, font)) return;
  d->titleFont = font;
  Controls().SetText(IDC_OPT_FONT_NAME, font.FaceName());
  MarkModified();
}

void COptionsPage::OnMacroButton() {
  const int command = ui::Prompts().PopupMenu(
      this, ui::LoadPopupItems(Program::Fennick, IDR_CONTEXT_MENUS, kDirMacroMenu), QCursor::pos());
  // 0 means the menu was dismissed without a choice.
  if (command) OnDirMacro(command);
}

void COptionsPage::OnDirMacro(int command) {
  CPatchData* d = owner_->GetData();
  const char* macro = MacroOf(command);
  // A command with no macro changes nothing.
  if (!d || !macro) return;
  const std::string text = Controls().GetText(IDC_OPT_INSTALL_DIR) + macro;
  // Uses the same case-insensitive rule as the install directory's kEdits row, so an unchanged
  // result is not marked.
  if (EqualsNoCase(text, d->installDir)) return;
  d->installDir = text;
  filling_ = true;
  Controls().SetText(IDC_OPT_INSTALL_DIR, text);
  filling_ = false;
  MarkModified();
}

void COptionsPage::OnPreview() {
  CFennickDoc* doc = owner_->GetDoc();
  CFennickView* view = doc ? doc->FirstView() : nullptr;
  // The test file belongs to the document's first view; without a document or a view, no preview
  // runs.
  if (!view) return;
  CPatchBuilder builder;
  // OnCommand only reaches this call when the sheet has data.
  builder.TestWizard(*owner_->GetData(), view->testFile, kPreviewPage);
}

}  // namespace kyp::fennick
