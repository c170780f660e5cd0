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
enum : int {
  kInstallDir = 1019, kReadOnly = 1074, kMinimumCheck = 1099, kRoot = 1037, kKey = 1044, kValue = 1048,
  kUpdateKey = 1128, kIniFile = 1045, kIniSection = 1046, kIniEntry = 1047, kUpdateEntry = 1129,
  kSkipIfKey = 1184, kRequiredFile = 1185, kDownloadFolder = 1186, kDownloadUrl = 1187, kRunAsAdmin = 1100,
  kSilentOldUninstaller = 1101, kPreview = 1109, kInstallDirVar = 1147, kRequiredFileVar = 1148,
  kBrowseDownload = 1027,
};

// Which comparison decides that an edit changed the stored text: Windows paths and registry keys
// ignore case, the download folder is a path on this machine, everything else (registry names, INI
// names, the download address) is exact.
using SameText = bool (*)(std::string_view, std::string_view);
bool Exactly(std::string_view a, std::string_view b) { return a == b; }
}  // namespace

CInstDirPage::CInstDirPage(CKSBSheet* sheet) : CBasePage(sheet, IDD) {
  vars_.Add(kInstallDirVar, kInstallDir, kPopupFolders);
  vars_.Add(kRequiredFileVar, kRequiredFile, kPopupPaths);
}

bool CInstDirPage::OnInitPage() {
  if (auto* roots = Controls().ItemAs<QComboBox>(kRoot)) {
    roots->clear();
    for (const std::string& name : ui::RegistryRootChoices()) roots->addItem(ui::Q(name));
  }
  UpdateFromData();
  return true;
}

void CInstDirPage::UpdateFromData() {
  CData* v = owner_->GetCurrentData();
  CDataArray* p = owner_->GetDataArray();
  if (!v || !p) return;
  ui::ControlMap& c = Controls();
  c.SetText(kSkipIfKey, p->skipIfRegistryKey);
  c.SetText(kDownloadFolder, p->downloadFolder);
  c.SetText(kDownloadUrl, p->downloadUrl);
  c.SetText(kRequiredFile, p->requiredFile);
  c.SetCheck(kSilentOldUninstaller, (p->generalFlags & genflag::kSilentOldUninstaller) ? 1 : 0);
  c.SetText(kInstallDir, v->installDir);
  c.SetCheck(kReadOnly, (v->installOptions & installopt::kUserMayChangeDir) ? 0 : 1);
  c.SetCheck(kMinimumCheck, (v->installOptions & installopt::kMinimumCheck) ? 1 : 0);
  if (auto* roots = c.ItemAs<QComboBox>(kRoot))
    roots->setCurrentIndex(v->dirSourceRoot >= 0 && v->dirSourceRoot < roots->count() ? v->dirSourceRoot : -1);
  c.SetText(kKey, v->dirSourceKey);
  c.SetText(kValue, v->dirSourceValue);
  c.SetCheck(kUpdateKey, (v->installOptions & installopt::kWriteDirToRegistry) ? 1 : 0);
  c.SetText(kIniFile, v->dirSourceIniFile);
  c.SetText(kIniSection, v->dirSourceIniSection);
  c.SetText(kIniEntry, v->dirSourceIniEntry);
  c.SetCheck(kUpdateEntry, (v->installOptions & installopt::kWriteDirToIni) ? 1 : 0);
  c.SetCheck(kRunAsAdmin, (p->generalFlags & genflag::kAsInvoker) ? 0 : 1);
}

void CInstDirPage::OnCommand(int id, ui::Notify code) {
  if (!HasWindow()) return;
  switch (code) {
    case ui::Notify::Changed: OnEditChanged(id); break;
    case ui::Notify::SelChange:
      if (id == kRoot) {
        CData* v = owner_->GetCurrentData();
        auto* roots = Controls().ItemAs<QComboBox>(kRoot);
        if (!v || !roots || roots->currentIndex() < 0) return;
        v->dirSourceRoot = roots->currentIndex();
        MarkModified();
      }
      break;
    case ui::Notify::Clicked:
      if (id == kRunAsAdmin || id == kSilentOldUninstaller || id == kReadOnly || id == kMinimumCheck ||
          id == kUpdateKey || id == kUpdateEntry) {
        OnCheck(id);
      } else if (!owner_->GetCurrentData()) {
        return;
      } else if (id == kInstallDirVar || id == kRequiredFileVar) {
        vars_.OnButton(this, Controls(), id);  // the field's change handler stores the text
      } else if (id == kBrowseDownload) {
        OnDownloadFolder();
      } else if (id == kPreview) {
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
  struct Field {
    int id;
    std::string* value;
    SameText same;
  };
  const Field fields[] = {
      {kInstallDir, &v->installDir, EqualsNoCase},
      {kKey, &v->dirSourceKey, Exactly},
      {kValue, &v->dirSourceValue, Exactly},
      {kIniFile, &v->dirSourceIniFile, Exactly},
      {kIniSection, &v->dirSourceIniSection, Exactly},
      {kIniEntry, &v->dirSourceIniEntry, Exactly},
      {kSkipIfKey, &p->skipIfRegistryKey, EqualsNoCase},
      {kRequiredFile, &p->requiredFile, EqualsNoCase},
      {kDownloadFolder, &p->downloadFolder, hostpath::Same},
      {kDownloadUrl, &p->downloadUrl, Exactly},
  };
  for (const Field& f : fields) {
    if (f.id != id) continue;
    const std::string text = Controls().GetText(id);
    if (f.same(text, *f.value)) return;
    // The field keeps the typed text; the stored INI file name gets its extension.
    *f.value = id == kIniFile ? ui::WithIniExtension(text) : text;
    MarkModified();
    return;
  }
}

void CInstDirPage::OnCheck(int id) {
  CDataArray* p = owner_->GetDataArray();
  if (!p) return;
  const bool on = Controls().GetCheck(id) == 1;
  auto set = [on](uint32_t& flags, uint32_t bit, bool inverted) {
    if (on != inverted) flags |= bit;
    else flags &= ~bit;
  };
  if (id == kRunAsAdmin) {
    set(p->generalFlags, genflag::kAsInvoker, true);
  } else if (id == kSilentOldUninstaller) {
    set(p->generalFlags, genflag::kSilentOldUninstaller, false);
  } else {
    CData* v = owner_->GetCurrentData();
    if (!v) return;
    const uint32_t bit = id == kReadOnly       ? installopt::kUserMayChangeDir
                         : id == kMinimumCheck ? installopt::kMinimumCheck
                         : id == kUpdateKey    ? installopt::kWriteDirToRegistry
                                               : installopt::kWriteDirToIni;
    set(v->installOptions, bit, id == kReadOnly);
  }
  MarkModified();
}

void CInstDirPage::OnDownloadFolder() {
  CDataArray* p = owner_->GetDataArray();
  ui::CDirPicker picker(p->downloadFolder, this);
  if (picker.DoModal() != 1 || hostpath::Same(picker.Path(), p->downloadFolder)) return;
  p->downloadFolder = picker.Path();
  Controls().SetText(kDownloadFolder, p->downloadFolder);
  MarkModified();
}

void CInstDirPage::OnPreview() {
  if (CDataArray* p = owner_->GetDataArray()) RunTestWizard(*p, TheApp().testFile, pagekind::kDirectory);
}

}  // namespace kyp
