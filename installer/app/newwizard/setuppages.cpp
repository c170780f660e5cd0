/*
 * Implements the later pages of the new-project wizard, which store answers in the current version
 * (CurrentVersion()). These cover the information and licence texts, the install directory and its
 * registry or INI source, the icons, the end-of-install actions, the uninstaller, the next version
 * and the end page. The wizfiles functions derive the button state and a refusal reason from a
 * version alone, by checking file answers against the version's source-folder scan and against
 * readability on disk. The file-answer pages call Validate after every change; Validate posts the
 * buttons only when they differ and shows the first non-zero reason as a note naming the field.
 * After every file or source dialog the pages fetch the current version again, and filling_ keeps
 * their own SetText calls from being stored back.
 */
#include "installer/app/newwizard/setuppages.h"

#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/ui/instdirsrc.h"
#include "installer/model/project.h"
#include "installer/model/wizanswers.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

bool IsBlank(const std::string& s) {
  // Only space and \t through \r count as blank. An empty string is blank too, so empty text
  // disables the preview.
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// A regular file that can be opened for reading while others use it.
bool IsReadableFile(const std::string& path) {
  // The error_code overload makes a missing or inaccessible path return false instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  CFile f;
  // The result is whether Open succeeds with other readers allowed.
  return f.Open(path, CFile::modeRead | CFile::shareDenyNone);
}

// The desktop icon answer as a host path in the first source folder: the name relative to it that
// the browse button stores, or an absolute path inside it as typed; empty for any other.
std::string DesktopIconPath(const CData& version) {
  const std::string& answer = version.answers.desktopIconFile;
  const std::string folder = version.GetSourceDir(0);
  // With no answer, or no first source folder, the result is empty, which callers treat as not
  // scanned.
  if (answer.empty() || folder.empty()) return {};
  // A path starting with '/' is accepted only when RelativeInside places it inside the folder.
  if (answer.front() == '/') {
    const std::string full = hostpath::Absolute(answer);
    return hostpath::RelativeInside(full, folder) ? full : std::string();
  }
  std::string rel = answer;
  // Backslashes become slashes before the name is joined under the folder. For example, folder
  // "/src" and answer "icons\app.ico" give "/src/icons/app.ico".
  std::replace(rel.begin(), rel.end(), '\\', '/');
  return hostpath::WithSlash(folder) + rel;
}

// Why the scan of `folders` does not take the file at `path`: it lies outside them, or in a
// subfolder the scan leaves out; 0 when the scan takes it.
uint32_t NotScannedReason(const std::vector<std::string>& folders, bool subfolders, const std::string& path) {
  const std::string full = hostpath::Absolute(path);
  bool inSubfolder = false;
  // The first folder that scans the file at the requested depth returns 0. Otherwise the loop
  // notes whether any folder would take it with subfolders included.
  for (const std::string& folder : folders) {
    if (ScannedItemName(full, folder, subfolders)) return 0;
    if (ScannedItemName(full, folder, true)) inSubfolder = true;
  }
  // A file that only a subfolder scan would reach gets the "not scanned" reason; any other gets
  // "not in sources".
  return inSubfolder ? IDS_WIZ_NOT_SCANNED : IDS_FOPT_NOT_IN_SOURCES;
}

// Tells the user why a chosen file cannot be taken.
void RefuseFile(QWidget* parent, const std::vector<std::string>& folders, bool subfolders, const std::string& path) {
  // A reason of 0 shows no message.
  if (const uint32_t reason = NotScannedReason(folders, subfolders, path))
    ui::Prompts().MessageBox(parent, ResString(reason), mb::OK | mb::ICONWARNING);
}

void MakeAbsolute(std::string& path) {
  // An empty answer stays empty rather than becoming a folder path.
  if (!path.empty()) path = hostpath::Absolute(path);
}

}  // namespace

// ---- File answers ------------------------------------------------------------------------------

namespace wizfiles {

// A file counts only when it is non-empty, taken by the version's scan and readable on disk.
bool IsScannedFile(const CData& version, const std::string& path) {
  if (path.empty()) return false;
  const std::string full = hostpath::Absolute(path);
  return ScannedItemName(version, full).has_value() && IsReadableFile(full);
}

int IconsButtons(const CData& version) {
  const CWizAnswers& a = version.answers;
  // Without a start-menu file both buttons are allowed, and the desktop answers are not checked.
  if (a.startMenuIconFile.empty()) return wizbtn::kBack | wizbtn::kNext;
  // Once the file is set, it needs a name and must be a scanned, readable file; otherwise only
  // Back is allowed.
  if (a.startMenuIconName.empty() || !IsScannedFile(version, a.startMenuIconFile)) return wizbtn::kBack;
  // The desktop icon is checked only when the shortcut is on and an icon is given.
  if (a.desktopShortcut && !a.desktopIconFile.empty() && !IsScannedFile(version, DesktopIconPath(version)))
    return wizbtn::kBack;
  return wizbtn::kBack | wizbtn::kNext;
}

int EndOptionsButtons(const CData& version) {
  const CWizAnswers& a = version.answers;
  // A bad document sets the state to Back only, and a bad program removes Next. Either failure, or
  // both, leaves Back.
  int state = wizbtn::kBack | wizbtn::kNext;
  if (!a.documentToView.empty() && !IsScannedFile(version, a.documentToView)) state = wizbtn::kBack;
  if (!a.programToRun.empty() && !IsScannedFile(version, a.programToRun)) state &= ~wizbtn::kNext;
  return state;
}

uint32_t NotInSourcesReason(const CData& version, const std::string& path) {
  return path.empty() ? 0 : NotScannedReason(version.sourceFolders, version.includeSubfolders != 0, path);
}

uint32_t DesktopIconReason(const CData& version) {
  const CWizAnswers& a = version.answers;
  // The same conditions as IconsButtons: without a start-menu file, a shortcut or an icon, there
  // is no reason.
  if (a.startMenuIconFile.empty() || !a.desktopShortcut || a.desktopIconFile.empty()) return 0;
  const std::string folder = version.GetSourceDir(0);
  if (folder.empty()) return IDS_FOPT_NOT_IN_SOURCES;
  std::string path = DesktopIconPath(version);
  // DesktopIconPath is empty only for an absolute path outside the folder. The raw answer is then
  // classified instead.
  if (path.empty()) path = a.desktopIconFile;  // absolute, outside the folder
  // The desktop icon is checked against the first source folder only.
  return NotScannedReason({folder}, version.includeSubfolders != 0, path);
}

}  // namespace wizfiles

// ---- Information and licence -------------------------------------------------------------------

CWizTextPage::CWizTextPage(CWizSheet* owner, int index, uint32_t idd, int group, int entry, int previewKind)
    : CWizPage(owner, idd), index_(index), group_(group), entry_(entry), previewKind_(previewKind) {}

bool CWizTextPage::IsPageShown() const { return WizPageShownFor(index_, *Project()); }

bool CWizTextPage::OnSetActive() {
  if (const CData* d = CurrentVersion()) {
    filling_ = true;
    // The page's text is entry entry_ of group group_ in the current version.
    Controls().SetText(IDC_NEWWIZ_TEXT, d->texts.Text(group_, entry_));
    filling_ = false;
  }
  UpdatePreview();
  SetWizardButtons(wizbtn::kBack | wizbtn::kNext);
  return CWizPage::OnSetActive();
}

void CWizTextPage::UpdatePreview() {
  Controls().Enable(IDC_NEWWIZ_PREVIEW, !IsBlank(Controls().GetText(IDC_NEWWIZ_TEXT)));
}

void CWizTextPage::OnCommand(int id, ui::Notify code) {
  if (id == IDC_NEWWIZ_TEXT && code == ui::Notify::Changed) {
    if (filling_) return;
    if (CData* d = CurrentVersion()) {
      // The group grows so that entry_ exists. For example, entry 3 in a group of 2 makes it 4
      // long, with an empty entry 2.
      auto& group = d->texts[group_];
      if (group.size() <= static_cast<size_t>(entry_)) group.resize(entry_ + 1);
      group[entry_] = Controls().GetText(IDC_NEWWIZ_TEXT);
    }
    UpdatePreview();
  } else if (id == IDC_NEWWIZ_PREVIEW && code == ui::Notify::Clicked) {
    // Preview also rechecks the text, so a click on blank text does nothing.
    if (CurrentVersion() && !IsBlank(Controls().GetText(IDC_NEWWIZ_TEXT))) Owner()->Preview(previewKind_);
  }
}

CWizInfoPage::CWizInfoPage(CWizSheet* owner)
    : CWizTextPage(owner, wizpage::kInfo, IDD_NEWWIZ_INFO, wiztext::kInformation, 2, pagekind::kInformation) {}

CWizLicensePage::CWizLicensePage(CWizSheet* owner)
    : CWizTextPage(owner, wizpage::kLicence, IDD_NEWWIZ_LICENCE, wiztext::kLicence, 3, pagekind::kLicence) {}

// ---- Install directory -------------------------------------------------------------------------

CWizInstallDirPage::CWizInstallDirPage(CWizSheet* owner) : CWizPage(owner, IDD_NEWWIZ_INSTALL_DIR) {
  // Binds the variables button to the install-directory edit with the folder popup.
  vars_.Add(IDC_NEWWIZ_DIR_VARS, IDC_NEWWIZ_INSTALL_DIR, kPopupFolders);
}

void CWizInstallDirPage::RefreshInstallDir() {
  const CData* d = CurrentVersion();
  // Skipped until the page has a window, since there are no controls to fill yet.
  if (!d || !HasWindow()) return;
  filling_ = true;
  Controls().SetText(IDC_NEWWIZ_INSTALL_DIR, d->installDir);
  filling_ = false;
}

bool CWizInstallDirPage::OnSetActive() {
  RefreshInstallDir();
  SetWizardButtons(wizbtn::kBack | wizbtn::kNext);
  return CWizPage::OnSetActive();
}

void CWizInstallDirPage::OnCommand(int id, ui::Notify code) {
  CData* d = CurrentVersion();
  if (id == IDC_NEWWIZ_INSTALL_DIR) {
    // Every notification from the edit stops here. Only an unguarded Changed with a current
    // version stores the text.
    if (code == ui::Notify::Changed && !filling_ && d) d->installDir = Controls().GetText(IDC_NEWWIZ_INSTALL_DIR);
    return;
  }
  if (code != ui::Notify::Clicked) return;
  switch (id) {
    case IDC_NEWWIZ_DIR_VARS: {
      // The popup's variable is appended; the edit shows it, and so stores it, only when the
      // directory changes beyond case.
      if (!d) break;
      const std::string before = Controls().GetText(IDC_NEWWIZ_INSTALL_DIR);
      filling_ = true;
      // Guarded so the edit's Changed notifications during the popup do not store intermediate
      // text.
      vars_.OnButton(this, Controls(), id);
      filling_ = false;
      const std::string after = Controls().GetText(IDC_NEWWIZ_INSTALL_DIR);
      // For example, with "/opt/App" stored and the edit now reading "/opt/app", the case-only
      // change is not stored and the edit shows its earlier text again.
      if (!EqualsNoCase(after, d->installDir)) {
        d->installDir = after;
      } else if (after != before) {
        filling_ = true;
        Controls().SetText(IDC_NEWWIZ_INSTALL_DIR, before);
        filling_ = false;
      }
      break;
    }
    case IDC_NEWWIZ_DIR_REGISTRY: {
      if (!d) break;
      // The dialog starts from the current version's registry source.
      ui::CRegSourceDlg dlg(Program::Kyp, IDD_REG_SOURCE, ui::RegistryRootChoices(), d->dirSourceRoot, d->dirSourceKey,
                            d->dirSourceValue, this);
      // Cancelling keeps the earlier values.
      if (RunModal(dlg) != QDialog::Accepted) break;
      // The dialog may have run while versions changed: store into the version current now.
      if (CData* now = CurrentVersion()) {
        now->dirSourceRoot = dlg.root;
        now->dirSourceKey = dlg.key;
        now->dirSourceValue = dlg.value;
      }
      break;
    }
    case IDC_NEWWIZ_DIR_INI: {
      if (!d) break;
      // The dialog starts from the current version's INI source; the same cancel and store-after
      // rules apply.
      ui::CIniSourceDlg dlg(Program::Kyp, IDD_INI_SOURCE, d->dirSourceIniFile, d->dirSourceIniSection,
                            d->dirSourceIniEntry, this);
      if (RunModal(dlg) != QDialog::Accepted) break;
      if (CData* now = CurrentVersion()) {
        now->dirSourceIniFile = dlg.file;
        now->dirSourceIniSection = dlg.section;
        now->dirSourceIniEntry = dlg.entry;
      }
      break;
    }
    case IDC_NEWWIZ_PREVIEW:
      if (d) Owner()->Preview(pagekind::kDirectory);
      break;
    default: break;
  }
}

// ---- Pages of file answers ----------------------------------------------------------------------

CWizFileAnswersPage::CWizFileAnswersPage(CWizSheet* owner, uint32_t idd, int focusId)
    : CWizPage(owner, idd), focusId_(focusId) {}

void CWizFileAnswersPage::OnInitDialog() {
  CWizPage::OnInitDialog();
  // Focus goes to the page's first file field.
  if (QWidget* edit = Controls().Item(focusId_)) edit->setFocus();
}

void CWizFileAnswersPage::PostButtons(int state) {
  // posted_ avoids reposting the same state. OnSetActive sets it to -1, so the first Validate
  // always posts.
  if (state == posted_) return;
  posted_ = state;
  SetWizardButtons(state);
}

std::optional<std::string> CWizFileAnswersPage::OpenSourceFile(uint32_t filterId, const std::string& pattern) {
  const CData* d = CurrentVersion();
  if (!d) return std::nullopt;
  ui::FileDialogOptions o;
  o.filter = ResString(filterId);
  o.mustExist = true;
  // The dialog starts in the first source folder, shows the pattern as the initial name and
  // accepts only existing files.
  o.initialFolder = d->GetSourceDir(0);
  o.initialName = pattern;
  std::string chosen;
  // Versions may have changed while the dialog was open.
  if (!ui::Prompts().OpenFile(this, o, chosen) || !CurrentVersion()) return std::nullopt;
  return chosen;
}

std::optional<std::string> CWizFileAnswersPage::ChooseScannedFile(uint32_t filterId, const std::string& pattern) {
  std::optional<std::string> chosen = OpenSourceFile(filterId, pattern);
  if (!chosen) return std::nullopt;
  // OpenSourceFile returns a value only when a current version exists after the dialog.
  const CData& d = *CurrentVersion();
  // A file outside the scan is refused with a message, and no value is returned.
  if (ScannedItemName(d, *chosen)) return chosen;
  RefuseFile(this, d.sourceFolders, d.includeSubfolders != 0, *chosen);
  return std::nullopt;
}

std::string CWizFileAnswersPage::FieldLabel(int id) const {
  // The static text written before the field in the template, without its mnemonic.
  const std::vector<DialogItem>& items = Template().items;
  std::string label;
  // The label is the last static text before the field's item. When the field is not found, it is
  // the last static text in the template.
  for (const DialogItem& item : items) {
    if (static_cast<int>(item.id) == id) break;
    if (item.ClassOrdinal() == dlgclass::Static) label = item.Text();
  }
  const size_t mnemonic = label.find("(&");
  // A "(&X)" mnemonic is removed whole; e.g. "File(&F)" becomes "File".
  if (mnemonic != std::string::npos && mnemonic + 3 < label.size() && label[mnemonic + 3] == ')')
    label.erase(mnemonic, 4);
  // Remaining ampersands go too; e.g. "&Document" becomes "Document".
  std::erase(label, '&');
  return label;
}

void CWizFileAnswersPage::ShowNote(std::initializer_list<std::pair<int, uint32_t>> reasons) {
  std::string note;
  // Only the first field with a non-zero reason is reported. When all are 0 the note becomes
  // empty, which clears it.
  for (const auto& [field, reason] : reasons)
    if (reason) {
      note = FieldLabel(field) + " " + ResString(reason);
      break;
    }
  // The note is written only when it changes, so the same text is not set again.
  if (Controls().GetText(IDC_NEWWIZ_FILE_NOTE) != note) Controls().SetText(IDC_NEWWIZ_FILE_NOTE, note);
}

void CWizFileAnswersPage::ShowText(int id, const std::string& text) {
  filling_ = true;
  Controls().SetText(id, text);
  filling_ = false;
}

// ---- Icons ---------------------------------------------------------------------------------------

CWizIconsPage::CWizIconsPage(CWizSheet* owner) : CWizFileAnswersPage(owner, IDD_NEWWIZ_ICONS, IDC_NEWWIZ_ICON_FILE) {}

bool CWizIconsPage::OnSetActive() {
  // Reset so that Validate posts the buttons even when the state equals the one from the last
  // visit.
  posted_ = -1;
  if (const CData* d = CurrentVersion()) {
    ShowText(IDC_NEWWIZ_ICON_FILE, d->answers.startMenuIconFile);
    ShowText(IDC_NEWWIZ_ICON_NAME, d->answers.startMenuIconName);
    ShowText(IDC_NEWWIZ_DESKTOP_ICON, d->answers.desktopIconFile);
    Controls().SetCheck(IDC_NEWWIZ_DESKTOP, d->answers.desktopShortcut ? 1 : 0);
  }
  Validate();
  return CWizPage::OnSetActive();
}

bool CWizIconsPage::OnKillActive() {
  if (CData* d = CurrentVersion()) {
    // The start-menu file is stored absolute when the page is left.
    MakeAbsolute(d->answers.startMenuIconFile);
    // A typed full path becomes the name in the source folder the browse button stores.
    std::string& icon = d->answers.desktopIconFile;
    // A typed path the scan does not take stays absolute.
    if (!icon.empty() && icon.front() == '/')
      if (auto name = ScannedItemName(hostpath::Absolute(icon), d->GetSourceDir(0), d->includeSubfolders != 0))
        icon = *name;
  }
  return CWizPage::OnKillActive();
}

void CWizIconsPage::Validate() {
  const CData* d = CurrentVersion();
  if (!d) return;
  PostButtons(wizfiles::IconsButtons(*d));
  // The start-menu reason comes first, so it is shown when both fields are refused.
  ShowNote({{IDC_NEWWIZ_ICON_FILE, wizfiles::NotInSourcesReason(*d, d->answers.startMenuIconFile)},
            {IDC_NEWWIZ_DESKTOP_ICON, wizfiles::DesktopIconReason(*d)}});
  const bool hasFile = !d->answers.startMenuIconFile.empty();
  // The shortcut box needs a start-menu file. The desktop icon edit and browse also need the box
  // checked.
  Controls().Enable(IDC_NEWWIZ_DESKTOP, hasFile);
  Controls().Enable(IDC_NEWWIZ_DESKTOP_ICON, hasFile && d->answers.desktopShortcut);
  Controls().Enable(IDC_NEWWIZ_DESKTOP_BROWSE, hasFile && d->answers.desktopShortcut);
}

void CWizIconsPage::BrowseDesktopIcon() {
  // Plain OpenSourceFile is used here because the icon is checked against the first folder only,
  // below.
  std::optional<std::string> chosen = OpenSourceFile(IDS_FOPT_ICON_FILTER, "*.ico");
  CData* d = CurrentVersion();
  if (!chosen || !d) return;
  // Relative to the first source folder, as the shortcut's icon names it.
  d->answers.desktopIconFile.clear();
  if (auto name = ScannedItemName(*chosen, d->GetSourceDir(0), d->includeSubfolders != 0))
    d->answers.desktopIconFile = *name;
  else RefuseFile(this, {d->GetSourceDir(0)}, d->includeSubfolders != 0, *chosen);
  ShowText(IDC_NEWWIZ_DESKTOP_ICON, d->answers.desktopIconFile);
  Validate();
}

void CWizIconsPage::OnCommand(int id, ui::Notify code) {
  CData* d = CurrentVersion();
  if (!d) return;
  if (code == ui::Notify::Changed) {
    if (filling_) return;
    // Only the three edits map to answers; other Changed notifications are ignored.
    std::string* field = id == IDC_NEWWIZ_ICON_FILE      ? &d->answers.startMenuIconFile
                         : id == IDC_NEWWIZ_ICON_NAME    ? &d->answers.startMenuIconName
                         : id == IDC_NEWWIZ_DESKTOP_ICON ? &d->answers.desktopIconFile
                                                         : nullptr;
    if (!field) return;
    *field = Controls().GetText(id);
    Validate();
    return;
  }
  if (code != ui::Notify::Clicked) return;
  switch (id) {
    case IDC_NEWWIZ_DESKTOP:
      d->answers.desktopShortcut = Controls().GetCheck(IDC_NEWWIZ_DESKTOP) ? 1 : 0;
      Validate();
      break;
    case IDC_NEWWIZ_ICON_BROWSE:
      if (auto chosen = ChooseScannedFile(IDS_EXE_FILTER, "*.exe")) {
        // The path goes into the version that is current after the dialog, and the edit shows it
        // in any case.
        if (CData* now = CurrentVersion()) now->answers.startMenuIconFile = *chosen;
        ShowText(IDC_NEWWIZ_ICON_FILE, *chosen);
        Validate();
      }
      break;
    case IDC_NEWWIZ_DESKTOP_BROWSE: BrowseDesktopIcon(); break;
    default: break;
  }
}

// ---- End-page actions ----------------------------------------------------------------------------

CWizEndOptionsPage::CWizEndOptionsPage(CWizSheet* owner)
    : CWizFileAnswersPage(owner, IDD_NEWWIZ_END_OPTIONS, IDC_NEWWIZ_VIEW_DOC) {}

bool CWizEndOptionsPage::OnSetActive() {
  if (const CData* d = CurrentVersion()) {
    ShowText(IDC_NEWWIZ_VIEW_DOC, d->answers.documentToView);
    ShowText(IDC_NEWWIZ_RUN_PROGRAM, d->answers.programToRun);
  }
  posted_ = -1;
  Validate();
  return CWizPage::OnSetActive();
}

bool CWizEndOptionsPage::OnKillActive() {
  if (CData* d = CurrentVersion()) {
    MakeAbsolute(d->answers.documentToView);
    MakeAbsolute(d->answers.programToRun);
  }
  return CWizPage::OnKillActive();
}

void CWizEndOptionsPage::Validate() {
  const CData* d = CurrentVersion();
  if (!d) return;
  PostButtons(wizfiles::EndOptionsButtons(*d));
  ShowNote({{IDC_NEWWIZ_VIEW_DOC, wizfiles::NotInSourcesReason(*d, d->answers.documentToView)},
            {IDC_NEWWIZ_RUN_PROGRAM, wizfiles::NotInSourcesReason(*d, d->answers.programToRun)}});
}

void CWizEndOptionsPage::OnCommand(int id, ui::Notify code) {
  CData* d = CurrentVersion();
  if (!d) return;
  // "document" covers both the document edit and its browse button, so one flag picks the answer
  // for both kinds of event.
  const bool document = id == IDC_NEWWIZ_VIEW_DOC || id == IDC_NEWWIZ_VIEW_BROWSE;
  if (code == ui::Notify::Changed) {
    // Only the two edits store typed text.
    if (filling_ || (id != IDC_NEWWIZ_VIEW_DOC && id != IDC_NEWWIZ_RUN_PROGRAM)) return;
    (document ? d->answers.documentToView : d->answers.programToRun) = Controls().GetText(id);
    Validate();
    return;
  }
  // Only the two browse buttons open a dialog.
  if (code != ui::Notify::Clicked || (id != IDC_NEWWIZ_VIEW_BROWSE && id != IDC_NEWWIZ_RUN_BROWSE)) return;
  auto chosen =
      document ? ChooseScannedFile(IDS_WIZ_ALL_FILES_FILTER, "*.*") : ChooseScannedFile(IDS_EXE_FILTER, "*.exe");
  if (!chosen) return;
  if (CData* now = CurrentVersion()) (document ? now->answers.documentToView : now->answers.programToRun) = *chosen;
  ShowText(document ? IDC_NEWWIZ_VIEW_DOC : IDC_NEWWIZ_RUN_PROGRAM, *chosen);
  Validate();
}

// ---- Uninstaller ---------------------------------------------------------------------------------

CWizUninstallPage::CWizUninstallPage(CWizSheet* owner) : CWizPage(owner, IDD_NEWWIZ_UNINSTALL) {}

bool CWizUninstallPage::OnSetActive() {
  if (const CData* d = CurrentVersion())
    Controls().SetCheck(IDC_NEWWIZ_UNINSTALLER, d->answers.createUninstaller ? 1 : 0);
  SetWizardButtons(wizbtn::kBack | wizbtn::kNext);
  return CWizPage::OnSetActive();
}

void CWizUninstallPage::OnCommand(int id, ui::Notify code) {
  if (id != IDC_NEWWIZ_UNINSTALLER || code != ui::Notify::Clicked) return;
  // The check state becomes 1 or 0 in the current version.
  if (CData* d = CurrentVersion()) d->answers.createUninstaller = Controls().GetCheck(IDC_NEWWIZ_UNINSTALLER) ? 1 : 0;
}

// ---- Next version --------------------------------------------------------------------------------

CWizNextVersionPage::CWizNextVersionPage(CWizSheet* owner) : CWizPage(owner, IDD_NEWWIZ_NEXT_VERSION) {}

bool CWizNextVersionPage::IsPageShown() const { return WizPageShownFor(wizpage::kNextVersion, *Project()); }

bool CWizNextVersionPage::OnSetActive() {
  SetWizardButtons(wizbtn::kBack | wizbtn::kNext);
  return CWizPage::OnSetActive();
}

void CWizNextVersionPage::OnCommand(int id, ui::Notify code) {
  // Any other command on this page is ignored.
  if (id == IDC_NEWWIZ_OTHER_VERSION && code == ui::Notify::Clicked) Owner()->DefineAnotherVersion();
}

// ---- End -----------------------------------------------------------------------------------------

CWizEndPage::CWizEndPage(CWizSheet* owner) : CWizPage(owner, IDD_NEWWIZ_END) {}

bool CWizEndPage::OnSetActive() {
  SetWizardButtons(wizbtn::kBack | wizbtn::kFinish);
  return CWizPage::OnSetActive();
}

bool CWizEndPage::OnWizardFinish() {
  CDataArray* p = Project();
  // Without a project the finish is refused.
  if (!p) return false;
  // Finishing makes the first version current. Its build flag is the inverse of the check box:
  // checked gives 0.
  p->currentVersion = 0;
  if (!p->versions.empty()) p->versions[0].answers.buildAfterWizard = Controls().GetCheck(IDC_NEWWIZ_NO_BUILD) ? 0 : 1;
  return CWizPage::OnWizardFinish();
}

}  // namespace kyp
