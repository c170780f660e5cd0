/*
 * Holds the wizard's project, which CreatePages makes once with one default version, builds every
 * page from CreateWizPage, and keeps until the pages are deleted. The pages reach the project and
 * its current version through this sheet. DefineAnotherVersion and RemoveCurrentVersion grow and
 * shrink the version loop. OnTitleChanged passes title edits through SyncTitle and refreshes the
 * pages showing the affected fields. RunNewProjectWizard runs the sheet modally and gives the
 * document the finished project, unless the Welcome page's stop box was checked.
 */
#include "installer/app/newwizard/wizsheet.h"

#include "installer/app/buildengine.h"
#include "installer/app/document.h"
#include "installer/app/newwizard/wizpage.h"
#include "installer/app/prefsdlg.h"
#include "installer/model/project.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace wizpage {
// The order follows the wizpage indices; pages are built and plain pages find their dialog by that
// index.
const uint32_t kDialogs[kCount] = {
    IDD_NEWWIZ_WELCOME, IDD_NEWWIZ_SOURCE,      IDD_NEWWIZ_TITLE,     IDD_NEWWIZ_VERSION_NAME, IDD_NEWWIZ_WINDOW,
    IDD_NEWWIZ_BITMAP,  IDD_NEWWIZ_TEMPLATE,    IDD_NEWWIZ_INFO,      IDD_NEWWIZ_LICENCE,      IDD_NEWWIZ_INSTALL_DIR,
    IDD_NEWWIZ_ICONS,   IDD_NEWWIZ_END_OPTIONS, IDD_NEWWIZ_UNINSTALL, IDD_NEWWIZ_NEXT_VERSION, IDD_NEWWIZ_END};
}  // namespace wizpage

bool WizPageShownFor(int index, const CDataArray& project) {
  const bool firstVersion = project.currentVersion <= 0;
  const bool silent = project.windowKind == windowkind::kNone;
  // Window, bitmap and template belong to the first version alone; info, licence and next-version
  // are skipped for a silent installer. For example, a second version of a full-screen installer
  // skips window, bitmap and template but shows info.
  switch (index) {
    case wizpage::kWindow: return firstVersion;
    case wizpage::kBitmap: return firstVersion && project.windowKind == windowkind::kFullScreen;
    case wizpage::kTemplate: return firstVersion && !silent;
    case wizpage::kInfo:
    case wizpage::kLicence:
    case wizpage::kNextVersion: return !silent;
    default: return true;
  }
}

namespace {

// The number of characters (code points) of UTF-8 text.
size_t CharCount(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The byte offset where the last `chars` characters of the UTF-8 text begin.
size_t OffsetOfLastChars(std::string_view text, size_t chars) {
  size_t i = text.size();
  // Stepping back, each lead byte counts one character; if the text has fewer characters than
  // asked, the result is 0.
  while (chars > 0 && i > 0) {
    --i;
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) --chars;
  }
  return i;
}

}  // namespace

TitleSync SyncTitle(CDataArray& project, CData& version, const std::string& oldTitle, bool firstVersion) {
  TitleSync changed;
  const std::string& title = version.productTitle;
  // The background text is the project's: only the first version's title leads it.
  if (firstVersion && EqualsNoCase(project.backgroundText, oldTitle)) {
    project.backgroundText = title;
    changed.backgroundText = true;
  }
  std::string& dir = version.installDir;
  if (oldTitle.empty()) {
    // Every directory "ends with" an empty title: the title goes only after a closing "\".
    if (dir.ends_with('\\')) {
      dir += title;
      changed.installDir = true;
    }
  } else if (CharCount(dir) >= CharCount(oldTitle)) {
    const size_t at = OffsetOfLastChars(dir, CharCount(oldTitle));
    if (EqualsNoCase(std::string_view(dir).substr(at), oldTitle)) {
      dir = dir.substr(0, at) + title;
      changed.installDir = true;
    }
  }
  return changed;
}

// kyp's frame has a Help button, and buttons as large as the pages' own (50 x 14 dialog units).
CWizSheet::CWizSheet(const std::string& caption, QWidget* parent, int startPage)
    : ui::CWizardFrame(caption,
                       {.back = ResString(IDS_NEWWIZ_BACK),
                        .next = ResString(IDS_NEWWIZ_NEXT),
                        .finish = ResString(IDS_NEWWIZ_FINISH),
                        .cancel = ResString(IDS_NEWWIZ_CANCEL),
                        .help = ResString(IDS_NEWWIZ_HELP),
                        .gap = 10,
                        .buttonSize = QSize(75, 21)},
                       parent),
      startPage_(startPage) {}

CWizSheet::~CWizSheet() {
  // The pages go before the project they look at.
  DeletePages();
}

void CWizSheet::CreatePages() {
  // A second call does nothing, so RunNewProjectWizard's call and DoModal's call build the pages
  // once.
  if (project_) return;
  project_ = std::make_unique<CDataArray>();
  project_->Reset();
  const CData fresh;
  project_->versions.push_back(fresh);
  project_->currentVersion = 0;
  for (int i = 0; i < wizpage::kCount; ++i) AddPage(CreateWizPage(this, i));
  FitToPages();
}

CData* CWizSheet::CurrentVersion() const {
  if (!project_) return nullptr;
  const int i = project_->currentVersion;
  if (i < 0 || static_cast<size_t>(i) >= project_->versions.size()) return nullptr;
  return &project_->versions[static_cast<size_t>(i)];
}

// Every page added comes from CreateWizPage, so the cast holds.
CWizPage* CWizSheet::Page(int index) const { return static_cast<CWizPage*>(PageAt(index)); }

int CWizSheet::DoModal() {
  CreatePages();
  // A start page outside the pages falls back to Welcome.
  SetActivePage(startPage_ >= 0 && startPage_ < PageCount() ? startPage_ : 0);
  RunModal(*this);
  // Any ending other than Finish counts as Cancel.
  return Finished() ? ID_WIZFINISH : IDCANCEL;
}

bool CWizSheet::DefineAnotherVersion() {
  if (!project_) return false;
  // At the limit a warning is shown and no version is added.
  if (project_->versions.size() >= CDataArray::kMaxVersions) {
    MessageBoxId(IDS_TOO_MANY_VERSIONS, mb::OK | mb::ICONWARNING);
    return false;
  }
  const CData* current = CurrentVersion();
  // The new version begins as a copy of the current one, so its answers carry over; only its name
  // changes: with two versions the new one is numbered 3.
  CData copy = current ? *current : CData();
  copy.name = Format(ResString(IDS_VERSION_NUMBER).c_str(), static_cast<int>(project_->versions.size() + 1));
  project_->versions.push_back(std::move(copy));
  project_->currentVersion = static_cast<int32_t>(project_->versions.size() - 1);
  SetActivePage(wizpage::kSourceDir);
  return true;
}

void CWizSheet::RemoveCurrentVersion() {
  if (!project_) return;
  const int i = project_->currentVersion;
  // The first version (index 0) is never removed, and an index outside the versions is ignored.
  if (i < 1 || static_cast<size_t>(i) >= project_->versions.size()) return;
  project_->versions.erase(project_->versions.begin() + i);
  project_->currentVersion = i - 1;
}

void CWizSheet::OnTitleChanged(const std::string& oldTitle) {
  CData* version = CurrentVersion();
  if (!version) return;
  const TitleSync changed = SyncTitle(*project_, *version, oldTitle, project_->currentVersion <= 0);
  CWizPage* window = Page(wizpage::kWindow);
  // Only pages whose windows exist are updated here.
  if (changed.backgroundText && window && window->HasWindow())
    window->Controls().SetText(IDC_NEWWIZ_BKGND_TEXT, project_->backgroundText);
  CWizPage* dir = Page(wizpage::kInstallDir);
  if (changed.installDir && dir && dir->HasWindow())
    dir->Controls().SetText(IDC_NEWWIZ_INSTALL_DIR, version->installDir);
}

void CWizSheet::Preview(int startPageKind) {
  // The test wizard runs on the whole project with the application's test file, starting at the
  // given page kind.
  if (project_) RunTestWizard(*project_, TheApp().testFile, startPageKind);
}

bool RunNewProjectWizard(CKSBDoc& doc, QWidget* parent) {
  CWizSheet sheet("", parent, wizpage::kWelcome);
  sheet.CreatePages();
  if (sheet.DoModal() != ID_WIZFINISH) return false;
  // With the stop box checked, finishing switches the wizard preference off and creates no
  // project.
  if (!sheet.applyAnswers) {
    GeneralSettings().SetInt(kPrefWizard, 0);
    return false;
  }
  doc.ApplyWizard(*sheet.GetWizardProject());
  return true;
}

}  // namespace kyp
