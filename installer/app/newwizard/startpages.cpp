/*
 * The pages read the wizard's current version whenever they become active and write each answer
 * back to it at once: the folder and name on every change, the title when the edit loses focus or
 * the page is left. The Welcome page's stop box sets the sheet's applyAnswers flag. The source
 * folder page replaces the version's folders and file groups and posts the frame buttons only when
 * their state changes. The title page hands the previous title to the sheet, which brings the
 * background text and install directory into step with it.
 */
#include "installer/app/newwizard/startpages.h"

#include <dirent.h>

#include <QComboBox>
#include <QLineEdit>
#include <filesystem>
#include <system_error>

#include "common/fileutil.h"
#include "common/ui/dlglayout.h"
#include "installer/model/project.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/docview.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {

// ---- Welcome -------------------------------------------------------------------------------------

CWizWelcomePage::CWizWelcomePage(CWizSheet* owner) : CWizPage(owner, IDD_NEWWIZ_WELCOME) {}

bool CWizWelcomePage::OnSetActive() {
  SetWizardButtons(wizbtn::kNext);
  return CWizPage::OnSetActive();
}

void CWizWelcomePage::OnCommand(int id, ui::Notify code) {
  // Only clicks on the stop box matter here.
  if (id != IDC_NEWWIZ_STOP || code != ui::Notify::Clicked) return;
  const bool stop = Controls().GetCheck(IDC_NEWWIZ_STOP) != 0;
  // A checked box offers Finish alone, and finishing then applies nothing; RunNewProjectWizard
  // stores 0 for the wizard preference instead.
  Owner()->applyAnswers = !stop;
  SetWizardButtons(stop ? wizbtn::kFinish : wizbtn::kNext);
}

// ---- Source folder -------------------------------------------------------------------------------

namespace {

// A folder that exists and can be listed; the current directory stays as it is.
bool IsListableFolder(const std::string& path) {
  std::error_code ec;
  // The error_code overload turns a missing or unreachable path into false rather than an
  // exception.
  if (!std::filesystem::is_directory(path, ec)) return false;
  // is_directory says nothing about permission; opening a directory stream fails for a folder that
  // cannot be read, so such a folder gets no Next.
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  ::closedir(dir);
  return true;
}

}  // namespace

CWizSourceDirPage::CWizSourceDirPage(CWizSheet* owner) : CWizPage(owner, IDD_NEWWIZ_SOURCE) {}

void CWizSourceDirPage::OnInitDialog() {
  CWizPage::OnInitDialog();
  if (QWidget* edit = Controls().Item(IDC_NEWWIZ_SOURCE)) edit->setFocus();
}

void CWizSourceDirPage::UpdateFromData() {
  const CData* d = CurrentVersion();
  if (!d) return;
  Controls().SetText(IDC_NEWWIZ_SOURCE, d->GetSourceDir(0));
  Controls().SetCheck(IDC_NEWWIZ_SUBFOLDERS, d->includeSubfolders ? 1 : 0);
}

bool CWizSourceDirPage::OnSetActive() {
  // When the base class refuses activation, the controls and buttons are left alone.
  if (!CWizPage::OnSetActive()) return false;
  UpdateFromData();
  // The frame's buttons may have been set by another page since the last post, so the remembered
  // state is dropped and the next call posts again.
  posted_ = -1;
  const CData* d = CurrentVersion();
  // The stored folder is checked again so Next matches it; with no current version the empty path
  // offers Back only.
  SetSourceDirectory(d ? d->GetSourceDir(0) : std::string());
  if (QWidget* edit = Controls().Item(IDC_NEWWIZ_SOURCE)) edit->setFocus();
  return true;
}

void CWizSourceDirPage::SetSourceDirectory(const std::string& path) {
  int state = wizbtn::kBack;
  CData* d = CurrentVersion();
  if (!path.empty() && d) {
    // Any non-empty text rewrites the version, even a half-typed or missing folder: its folders
    // become this one alone and its file groups a single fresh group.
    const std::string folder = hostpath::WithSlash(hostpath::Absolute(path));
    d->sourceFolders = {folder};
    d->fileGroups = CFileGroupArray(1);
    if (IsListableFolder(folder)) state |= wizbtn::kNext;
  }
  // Change and focus-loss notices call this again and again; the frame is only told when Back/Next
  // actually differ.
  if (state != posted_) {
    posted_ = state;
    SetWizardButtons(state);
  }
}

int CWizSourceDirPage::OnWizardBack() {
  // From the second version onward, Back discards the version being defined and returns to the
  // page that offered it, which undoes the version loop; the first version goes back normally.
  if (Project()->currentVersion >= 1) {
    Owner()->RemoveCurrentVersion();
    return IDD_NEWWIZ_NEXT_VERSION;
  }
  return CWizPage::OnWizardBack();
}

void CWizSourceDirPage::OnCommand(int id, ui::Notify code) {
  switch (id) {
    case IDC_NEWWIZ_SOURCE:
      // Storing on each change keeps Next in step while typing; storing on focus loss covers text
      // set without a change notice.
      if (code == ui::Notify::Changed || code == ui::Notify::KillFocus)
        SetSourceDirectory(Controls().GetText(IDC_NEWWIZ_SOURCE));
      break;
    case IDC_NEWWIZ_SOURCE_BROWSE: {
      if (code != ui::Notify::Clicked) break;
      const CData* d = CurrentVersion();
      ui::CDirPicker picker(d ? d->GetSourceDir(0) : std::string(), this);
      // Only a result of 1 takes the chosen folder; any other result leaves the text and the
      // version as they are.
      if (picker.DoModal() != 1) break;
      // The edit's change stores the folder.
      Controls().SetText(IDC_NEWWIZ_SOURCE, picker.Path());
      SetSourceDirectory(picker.Path());
      break;
    }
    case IDC_NEWWIZ_SUBFOLDERS:
      if (code != ui::Notify::Clicked) break;
      // The checkbox state is stored as 1 or 0.
      if (CData* d = CurrentVersion()) d->includeSubfolders = Controls().GetCheck(IDC_NEWWIZ_SUBFOLDERS) ? 1 : 0;
      break;
    default: break;
  }
}

// ---- Title and language --------------------------------------------------------------------------

CWizTitlePage::CWizTitlePage(CWizSheet* owner) : CWizPage(owner, IDD_NEWWIZ_TITLE) {}

void CWizTitlePage::OnInitDialog() {
  CWizPage::OnInitDialog();
  auto* list = Controls().ItemAs<QComboBox>(IDC_NEWWIZ_LANGUAGE);
  if (!list) return;
  // The resource's default language is both passed to LanguageChoices and selected; if findText
  // finds no entry, the index is -1 and no entry is selected.
  const std::string defaultLanguage = ResString(IDS_DEFAULT_LANGUAGE);
  list->clear();
  for (const std::string& title : LanguageChoices(defaultLanguage)) list->addItem(ui::Q(title));
  list->setCurrentIndex(list->findText(ui::Q(defaultLanguage)));
}

void CWizTitlePage::UpdateFromData() {
  const CData* d = CurrentVersion();
  if (!d) return;
  Controls().SetText(IDC_NEWWIZ_TITLE, d->productTitle);
  // Preview is enabled only when the installer has a window; the silent kind shows nothing.
  Controls().Enable(IDC_NEWWIZ_PREVIEW, Project()->windowKind != windowkind::kNone);
}

bool CWizTitlePage::OnSetActive() {
  UpdateFromData();
  SetWizardButtons(wizbtn::kBack | wizbtn::kNext);
  return CWizPage::OnSetActive();
}

bool CWizTitlePage::OnKillActive() {
  // Leaving the page stores a title whose edit never lost focus.
  StoreTitle();
  return CWizPage::OnKillActive();
}

void CWizTitlePage::StoreTitle() {
  CData* d = CurrentVersion();
  if (!d) return;
  const std::string title = Controls().GetText(IDC_NEWWIZ_TITLE);
  // An unchanged title stops here, so the sheet does not touch the background text or the install
  // directory.
  if (title == d->productTitle) return;
  // The old title is kept because the sheet looks for it at the end of the install directory:
  // "Foo" with "C:\Apps\Foo" becoming "Bar" gives "C:\Apps\Bar".
  const std::string oldTitle = d->productTitle;
  d->productTitle = title;
  Owner()->OnTitleChanged(oldTitle);
}

void CWizTitlePage::OnLanguageChosen() {
  CData* d = CurrentVersion();
  auto* list = Controls().ItemAs<QComboBox>(IDC_NEWWIZ_LANGUAGE);
  if (!d || !list) return;
  // Defaults are reloaded and the answer emptied first, so each early return below leaves plain
  // defaults with no language file recorded.
  d->LoadDefaultTexts();
  d->answers.languageFile.clear();
  if (list->currentIndex() < 0) return;
  // The language file is the templates-folder file titled like the chosen entry, with a ".txt"
  // extension.
  const std::string path = TitledFilePath(GetTemplatesDir(), ui::S(list->currentText()), ".txt");
  try {
    if (!ImportTexts(d->texts, path)) return;
  } catch (const std::exception& e) {
    // A damaged language file changes nothing: the texts stay at their defaults.
    ui::CDocument::ReportException(e, ResString(IDS_CANNOT_READ_FILE));
    return;
  }
  // The file is recorded only after it was imported without error.
  d->answers.languageFile = path;
}

void CWizTitlePage::OnCommand(int id, ui::Notify code) {
  switch (id) {
    case IDC_NEWWIZ_TITLE:
      // The title is stored whole on focus loss, not per keystroke, so the sheet compares complete
      // old and new titles.
      if (code == ui::Notify::KillFocus) StoreTitle();
      break;
    case IDC_NEWWIZ_LANGUAGE:
      if (code == ui::Notify::SelChange) OnLanguageChosen();
      break;
    case IDC_NEWWIZ_PREVIEW:
      if (code == ui::Notify::Clicked && CurrentVersion()) {
        // The title is stored first so the preview shows what was typed.
        StoreTitle();
        Owner()->Preview(pagekind::kWelcome);
      }
      break;
    default: break;
  }
}

// ---- Version name --------------------------------------------------------------------------------

CWizVersionNamePage::CWizVersionNamePage(CWizSheet* owner) : CWizPage(owner, IDD_NEWWIZ_VERSION_NAME) {}

void CWizVersionNamePage::UpdateFromData() {
  if (const CData* d = CurrentVersion()) Controls().SetText(IDC_NEWWIZ_VERSION_NAME, d->name);
}

bool CWizVersionNamePage::OnSetActive() {
  if (!CWizPage::OnSetActive()) return false;
  UpdateFromData();
  SetWizardButtons(wizbtn::kBack | wizbtn::kNext);
  if (QWidget* edit = Controls().Item(IDC_NEWWIZ_VERSION_NAME)) edit->setFocus();
  return true;
}

void CWizVersionNamePage::OnCommand(int id, ui::Notify code) {
  if (id == IDC_NEWWIZ_VERSION_NAME && code == ui::Notify::Changed) {
    CData* d = CurrentVersion();
    const std::string name = Controls().GetText(IDC_NEWWIZ_VERSION_NAME);
    // The name is written on each change, and only when it differs.
    if (d && name != d->name) d->name = name;
  } else if (id == IDC_NEWWIZ_PREVIEW && code == ui::Notify::Clicked && CurrentVersion()) {
    // This preview opens the test wizard at its version-choice page.
    Owner()->Preview(pagekind::kVersionChoice);
  }
}

}  // namespace kyp
