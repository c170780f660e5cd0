/*
 * The Options page of the project sheet shows project-wide settings (the skip-if registry key,
 * download folder and address, required file and two general flags) together with the current
 * version's install-directory settings, and writes each edit back as soon as it happens.
 * UpdateFromData fills the controls from the sheet's project and current version. OnCommand sends
 * text changes to OnEditChanged, root-combo selections straight into dirSourceRoot, and clicks to
 * OnCheck, the variable buttons, the folder picker or the preview. Every stored change calls
 * MarkModified, while an edit that compares equal to the stored value stores nothing.
 */
#include "installer/app/optionspage.h"

#include <QComboBox>

#include "common/ui/dlglayout.h"
#include "common/ui/instdirsrc.h"
#include "installer/app/buildengine.h"
#include "installer/app/document.h"
#include "installer/model/project.h"
#include "platform/hostpath.h"
#include "platform/text.h"
#include "platform/ui/prompts.h"

namespace kyp {

namespace {
// Which comparison decides that an edit changed the stored text: Windows paths and registry keys
// ignore case, the download folder is a path on this machine, everything else (registry names, INI
// names, the download address) is exact.
using SameText = bool (*)(std::string_view, std::string_view);
// The comparison for the registry value name, the three INI names and the download address, where
// a change of case counts as a change.
bool Exactly(std::string_view a, std::string_view b) { return a == b; }
}  // namespace

// The ">" buttons: the install-directory field is offered the folder variables and the
// required-file field the path variables. A chosen variable is appended to the field, and the
// field's change notification then stores it through OnEditChanged.
CInstDirPage::CInstDirPage(CKSBSheet* sheet) : CBasePage(sheet, IDD) {
  vars_.Add(IDC_OPTIONS_DIR_VARS, IDC_OPTIONS_INSTALL_DIR, kPopupFolders);
  vars_.Add(IDC_OPTIONS_REQUIRED_VARS, IDC_OPTIONS_REQUIRED_FILE, kPopupPaths);
}

bool CInstDirPage::OnInitPage() {
  // The combo is refilled on every initialisation, so its item indexes follow the order of
  // ui::RegistryRootChoices, and dirSourceRoot stores such an index.
  if (auto* roots = Controls().ItemAs<QComboBox>(IDC_OPTIONS_ROOT)) {
    roots->clear();
    for (const std::string& name : ui::RegistryRootChoices()) roots->addItem(ui::Q(name));
  }
  UpdateFromData();
  return true;
}

void CInstDirPage::UpdateFromData() {
  CData* v = owner_->GetCurrentData();
  CDataArray* p = owner_->GetDataArray();
  // Without a document, or when the current version index falls outside the versions, the controls
  // keep whatever they showed before.
  if (!v || !p) return;
  ui::ControlMap& c = Controls();
  c.SetText(IDC_OPTIONS_SKIP_IF_KEY, p->skipIfRegistryKey);
  c.SetText(IDC_OPTIONS_DOWNLOAD_FOLDER, p->downloadFolder);
  c.SetText(IDC_OPTIONS_DOWNLOAD_URL, p->downloadUrl);
  c.SetText(IDC_OPTIONS_REQUIRED_FILE, p->requiredFile);
  c.SetCheck(IDC_OPTIONS_SILENT_UNINSTALL, (p->generalFlags & genflag::kSilentOldUninstaller) ? 1 : 0);
  c.SetText(IDC_OPTIONS_INSTALL_DIR, v->installDir);
  // Inverted: the read-only box is ticked when kUserMayChangeDir is clear.
  c.SetCheck(IDC_OPTIONS_READ_ONLY, (v->installOptions & installopt::kUserMayChangeDir) ? 0 : 1);
  c.SetCheck(IDC_OPTIONS_MINIMUM_CHECK, (v->installOptions & installopt::kMinimumCheck) ? 1 : 0);
  if (auto* roots = c.ItemAs<QComboBox>(IDC_OPTIONS_ROOT))
    roots->setCurrentIndex(v->dirSourceRoot >= 0 && v->dirSourceRoot < roots->count() ? v->dirSourceRoot : -1);
  c.SetText(IDC_OPTIONS_KEY, v->dirSourceKey);
  c.SetText(IDC_OPTIONS_VALUE, v->dirSourceValue);
  c.SetCheck(IDC_OPTIONS_UPDATE_KEY, (v->installOptions & installopt::kWriteDirToRegistry) ? 1 : 0);
  c.SetText(IDC_OPTIONS_INI_FILE, v->dirSourceIniFile);
  c.SetText(IDC_OPTIONS_INI_SECTION, v->dirSourceIniSection);
  c.SetText(IDC_OPTIONS_INI_ENTRY, v->dirSourceIniEntry);
  c.SetCheck(IDC_OPTIONS_UPDATE_ENTRY, (v->installOptions & installopt::kWriteDirToIni) ? 1 : 0);
  // Inverted like the read-only box: run as administrator is ticked when kAsInvoker is clear.
  c.SetCheck(IDC_OPTIONS_RUN_AS_ADMIN, (p->generalFlags & genflag::kAsInvoker) ? 0 : 1);
}

void CInstDirPage::OnCommand(int id, ui::Notify code) {
  // Notifications that arrive while the page has no window are ignored.
  if (!HasWindow()) return;
  switch (code) {
    case ui::Notify::Changed: OnEditChanged(id); break;
    case ui::Notify::SelChange:
      if (id == IDC_OPTIONS_ROOT) {
        CData* v = owner_->GetCurrentData();
        auto* roots = Controls().ItemAs<QComboBox>(IDC_OPTIONS_ROOT);
        // A cleared selection (index -1) is not stored, so dirSourceRoot keeps its last valid
        // index.
        if (!v || !roots || roots->currentIndex() < 0) return;
        v->dirSourceRoot = roots->currentIndex();
        MarkModified();
      }
      break;
    case ui::Notify::Clicked:
      if (id == IDC_OPTIONS_RUN_AS_ADMIN || id == IDC_OPTIONS_SILENT_UNINSTALL || id == IDC_OPTIONS_READ_ONLY ||
          id == IDC_OPTIONS_MINIMUM_CHECK || id == IDC_OPTIONS_UPDATE_KEY || id == IDC_OPTIONS_UPDATE_ENTRY) {
        // These check boxes need no current version here; OnCheck looks one up itself, and only
        // for the install-option boxes.
        OnCheck(id);
      } else if (!owner_->GetCurrentData()) {
        // All the remaining buttons act on the current version, so without one they do nothing.
        return;
      } else if (id == IDC_OPTIONS_DIR_VARS || id == IDC_OPTIONS_REQUIRED_VARS) {
        vars_.OnButton(this, Controls(), id);  // the field's change handler stores the text
      } else if (id == IDC_OPTIONS_DOWNLOAD_BROWSE) {
        OnDownloadFolder();
      } else if (id == IDC_OPTIONS_PREVIEW) {
        OnPreview();
      }
      break;
    default: break;
  }
}

void CInstDirPage::OnEditChanged(int id) {
  CData* v = owner_->GetCurrentData();
  CDataArray* p = owner_->GetDataArray();
  if (!v || !p) return;
  // Each edit is paired with the string it stores into and the comparison that decides whether the
  // text really changed: case-insensitive for the install directory, the skip-if key and the
  // required file, hostpath::Same for the download folder, and exact for the rest.
  struct Field {
    int id;
    std::string* value;
    SameText same;
  };
  const Field fields[] = {
      {IDC_OPTIONS_INSTALL_DIR, &v->installDir, EqualsNoCase},
      {IDC_OPTIONS_KEY, &v->dirSourceKey, Exactly},
      {IDC_OPTIONS_VALUE, &v->dirSourceValue, Exactly},
      {IDC_OPTIONS_INI_FILE, &v->dirSourceIniFile, Exactly},
      {IDC_OPTIONS_INI_SECTION, &v->dirSourceIniSection, Exactly},
      {IDC_OPTIONS_INI_ENTRY, &v->dirSourceIniEntry, Exactly},
      {IDC_OPTIONS_SKIP_IF_KEY, &p->skipIfRegistryKey, EqualsNoCase},
      {IDC_OPTIONS_REQUIRED_FILE, &p->requiredFile, EqualsNoCase},
      {IDC_OPTIONS_DOWNLOAD_FOLDER, &p->downloadFolder, hostpath::Same},
      {IDC_OPTIONS_DOWNLOAD_URL, &p->downloadUrl, Exactly},
  };
  for (const Field& f : fields) {
    if (f.id != id) continue;
    const std::string text = Controls().GetText(id);
    // For example, typing "C:\Apps\Tool" over a stored "c:\apps\tool" stores nothing and leaves
    // the project unmodified, because the install directory is compared without case.
    if (f.same(text, *f.value)) return;
    // The field keeps the typed text; the stored INI file name gets its extension.
    *f.value = id == IDC_OPTIONS_INI_FILE ? ui::WithIniExtension(text) : text;
    MarkModified();
    return;
  }
}

void CInstDirPage::OnCheck(int id) {
  CDataArray* p = owner_->GetDataArray();
  if (!p) return;
  const bool on = Controls().GetCheck(id) == 1;
  // The bit is set when the tick state differs from `inverted`. With inverted true, a ticked box
  // clears the bit and an unticked box sets it; with inverted false the tick maps straight onto
  // the bit.
  auto set = [on](uint32_t& flags, uint32_t bit, bool inverted) {
    if (on != inverted) flags |= bit;
    else flags &= ~bit;
  };
  // These two boxes store into the project's general flags and the rest into the current version's
  // install options.
  if (id == IDC_OPTIONS_RUN_AS_ADMIN) {
    set(p->generalFlags, genflag::kAsInvoker, true);
  } else if (id == IDC_OPTIONS_SILENT_UNINSTALL) {
    set(p->generalFlags, genflag::kSilentOldUninstaller, false);
  } else {
    CData* v = owner_->GetCurrentData();
    if (!v) return;
    // Only the read-only box is inverted. An id that matches none of the first three choices is
    // taken as the update-entry box, and OnCommand sends only the four listed version boxes here.
    const uint32_t bit = id == IDC_OPTIONS_READ_ONLY       ? installopt::kUserMayChangeDir
                         : id == IDC_OPTIONS_MINIMUM_CHECK ? installopt::kMinimumCheck
                         : id == IDC_OPTIONS_UPDATE_KEY    ? installopt::kWriteDirToRegistry
                                                           : installopt::kWriteDirToIni;
    set(v->installOptions, bit, id == IDC_OPTIONS_READ_ONLY);
  }
  MarkModified();
}

void CInstDirPage::OnDownloadFolder() {
  CDataArray* p = owner_->GetDataArray();
  ui::CDirPicker picker(p->downloadFolder, this);
  // The folder is stored only when the picker returns 1 and the chosen path differs from the
  // stored one under hostpath::Same. The field is then updated to match.
  if (picker.DoModal() != 1 || hostpath::Same(picker.Path(), p->downloadFolder)) return;
  p->downloadFolder = picker.Path();
  Controls().SetText(IDC_OPTIONS_DOWNLOAD_FOLDER, p->downloadFolder);
  MarkModified();
}

void CInstDirPage::OnPreview() {
  // The preview builds a test installer from the whole document project into TheApp().testFile and
  // opens it at the directory page.
  if (CDataArray* p = owner_->GetDataArray()) RunTestWizard(*p, TheApp().testFile, pagekind::kDirectory);
}

}  // namespace kyp
