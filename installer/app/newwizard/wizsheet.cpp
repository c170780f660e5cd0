#include "installer/app/newwizard/wizsheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "installer/app/buildengine.h"
#include "installer/app/document.h"
#include "installer/app/newwizard/wizpage.h"
#include "installer/app/prefsdlg.h"
#include "installer/model/project.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace wizpage {
const uint32_t kDialogs[kCount] = {
    IDD_NEWWIZ_WELCOME, IDD_NEWWIZ_SOURCE,      IDD_NEWWIZ_TITLE,     IDD_NEWWIZ_VERSION_NAME, IDD_NEWWIZ_WINDOW,
    IDD_NEWWIZ_BITMAP,  IDD_NEWWIZ_TEMPLATE,    IDD_NEWWIZ_INFO,      IDD_NEWWIZ_LICENCE,      IDD_NEWWIZ_INSTALL_DIR,
    IDD_NEWWIZ_ICONS,   IDD_NEWWIZ_END_OPTIONS, IDD_NEWWIZ_UNINSTALL, IDD_NEWWIZ_NEXT_VERSION, IDD_NEWWIZ_END};
}  // namespace wizpage

bool WizPageShownFor(int index, const CDataArray& project) {
  const bool firstVersion = project.currentVersion <= 0;
  const bool silent = project.windowKind == windowkind::kNone;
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
  while (chars > 0 && i > 0) {
    --i;
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) --chars;
  }
  return i;
}

}  // namespace

TitleSync SyncTitle(CDataArray& project, CData& version, const std::string& oldTitle) {
  TitleSync changed;
  const std::string& title = version.productTitle;
  if (EqualsNoCase(project.backgroundText, oldTitle)) {
    project.backgroundText = title;
    changed.backgroundText = true;
  }
  // With an empty old title every directory "ends with" it: nothing to replace then.
  std::string& dir = version.installDir;
  if (!oldTitle.empty() && CharCount(dir) >= CharCount(oldTitle)) {
    const size_t at = OffsetOfLastChars(dir, CharCount(oldTitle));
    if (EqualsNoCase(std::string_view(dir).substr(at), oldTitle)) {
      dir = dir.substr(0, at) + title;
      changed.installDir = true;
    }
  }
  return changed;
}

CWizSheet::CWizSheet(const std::string& caption, QWidget* parent, int startPage)
    : QDialog(parent), caption_(caption), startPage_(startPage) {
  stack_ = new QStackedWidget(this);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto button = [this](uint32_t textId) {
    auto* b = new QPushButton(ui::Q(ResString(textId)), this);
    b->setAutoDefault(false);
    return b;
  };
  back_ = button(IDS_NEWWIZ_BACK);
  next_ = button(IDS_NEWWIZ_NEXT);
  finish_ = button(IDS_NEWWIZ_FINISH);
  cancel_ = button(IDS_NEWWIZ_CANCEL);
  help_ = button(IDS_NEWWIZ_HELP);
  finish_->hide();
  connect(back_, &QPushButton::clicked, this, [this] { PressBack(); });
  connect(next_, &QPushButton::clicked, this, [this] { PressNext(); });
  connect(finish_, &QPushButton::clicked, this, [this] { PressFinish(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { PressCancel(); });
  connect(help_, &QPushButton::clicked, this, [this] { PressHelp(); });

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(0);
  buttons->addStretch(1);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addWidget(finish_);
  buttons->addSpacing(10);
  buttons->addWidget(cancel_);
  buttons->addSpacing(10);
  buttons->addWidget(help_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 10);
  layout->setSpacing(10);
  layout->addWidget(stack_);
  layout->addWidget(line);
  auto* row = new QWidget(this);
  row->setLayout(buttons);
  buttons->setContentsMargins(0, 0, 10, 0);
  layout->addWidget(row);
  setSizeGripEnabled(false);
  UpdateTitle();
}

CWizSheet::~CWizSheet() {
  // The pages go before the project they look at.
  for (CWizPage* page : pages_) delete page;
  pages_.clear();
}

void CWizSheet::CreatePages() {
  if (project_) return;
  project_ = std::make_unique<CDataArray>();
  project_->Reset();
  const CData fresh;
  project_->versions.push_back(fresh);
  project_->currentVersion = 0;
  QSize size;
  for (int i = 0; i < wizpage::kCount; ++i) {
    CWizPage* page = CreateWizPage(this, i);
    pages_.push_back(page);
    stack_->addWidget(page);
    size = size.expandedTo(page->size());
    // The buttons in the pages' font, as large as the pages' own buttons (50 x 14 dialog units).
    if (i == 0) {
      for (QPushButton* b : {back_, next_, finish_, cancel_, help_}) {
        b->setFont(page->font());
        b->setFixedSize(75, 21);
      }
    }
  }
  stack_->setFixedSize(size);
  setFixedSize(sizeHint());
}

CData* CWizSheet::CurrentVersion() const {
  if (!project_) return nullptr;
  const int i = project_->currentVersion;
  if (i < 0 || static_cast<size_t>(i) >= project_->versions.size()) return nullptr;
  return &project_->versions[static_cast<size_t>(i)];
}

CWizPage* CWizSheet::Page(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return pages_[static_cast<size_t>(index)];
}

int CWizSheet::IndexOf(const CWizPage* page) const {
  for (int i = 0; i < PageCount(); ++i)
    if (pages_[static_cast<size_t>(i)] == page) return i;
  return -1;
}

int CWizSheet::IndexOfDialog(uint32_t idd) const {
  for (int i = 0; i < PageCount(); ++i)
    if (pages_[static_cast<size_t>(i)]->GetIDD() == idd) return i;
  return -1;
}

bool CWizSheet::SetActivePage(int index) {
  CWizPage* page = Page(index);
  if (!page) return false;
  const int previous = active_;
  page->EnsureInitialised();
  active_ = index;
  stack_->setCurrentWidget(page);
  UpdateTitle();
  if (!page->OnSetActive()) {
    active_ = previous;
    if (CWizPage* back = Page(previous)) stack_->setCurrentWidget(back);
    UpdateTitle();
    return false;
  }
  return true;
}

void CWizSheet::UpdateTitle() {
  if (!caption_.empty()) {
    setWindowTitle(ui::Q(caption_));
  } else if (CWizPage* page = ActivePage()) {
    setWindowTitle(page->Caption());
  }
}

void CWizSheet::SetWizardButtons(int mask) {
  buttons_ = mask;
  back_->setEnabled(mask & wizbtn::kBack);
  const bool finish = mask & wizbtn::kFinish;
  next_->setVisible(!finish);
  finish_->setVisible(finish);
  next_->setEnabled(mask & wizbtn::kNext);
  QPushButton* def = finish ? finish_ : next_;
  next_->setDefault(def == next_);
  finish_->setDefault(def == finish_);
}

QPushButton* CWizSheet::Button(int which) const {
  switch (which) {
    case wizbtn::kBack: return back_;
    case wizbtn::kNext: return next_;
    case wizbtn::kFinish: return finish_;
    default: return nullptr;
  }
}

void CWizSheet::PressBack() {
  CWizPage* page = ActivePage();
  if (!page || !(buttons_ & wizbtn::kBack)) return;
  if (!page->OnKillActive()) return;
  const int r = page->OnWizardBack();
  if (r == -1) return;
  const int target = r == 0 ? active_ - 1 : IndexOfDialog(static_cast<uint32_t>(r));
  if (target >= 0) SetActivePage(target);
}

void CWizSheet::PressNext() {
  CWizPage* page = ActivePage();
  if (!page || (buttons_ & wizbtn::kFinish) || !(buttons_ & wizbtn::kNext)) return;
  if (!page->OnKillActive()) return;
  const int r = page->OnWizardNext();
  if (r == -1) return;
  const int target = r == 0 ? active_ + 1 : IndexOfDialog(static_cast<uint32_t>(r));
  if (target >= 0 && target < PageCount()) SetActivePage(target);
}

void CWizSheet::PressFinish() {
  CWizPage* page = ActivePage();
  if (!page || !(buttons_ & wizbtn::kFinish)) return;
  if (!page->OnKillActive()) return;
  if (!page->OnWizardFinish()) return;
  finished_ = true;
  accept();
}

void CWizSheet::PressCancel() { reject(); }

void CWizSheet::reject() {
  finished_ = false;
  QDialog::reject();
}

void CWizSheet::PressHelp() {
  if (CWizPage* page = ActivePage()) ui::ShowHelp(page->HelpContext());
}

int CWizSheet::DoModal() {
  CreatePages();
  finished_ = false;
  SetActivePage(startPage_ >= 0 && startPage_ < PageCount() ? startPage_ : 0);
  RunModal(*this);
  return finished_ ? ID_WIZFINISH : IDCANCEL;
}

bool CWizSheet::DefineAnotherVersion() {
  if (!project_) return false;
  if (project_->versions.size() >= CDataArray::kMaxVersions) {
    MessageBoxId(IDS_TOO_MANY_VERSIONS, mb::OK | mb::ICONWARNING);
    return false;
  }
  const CData* current = CurrentVersion();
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
  if (i < 1 || static_cast<size_t>(i) >= project_->versions.size()) return;
  project_->versions.erase(project_->versions.begin() + i);
  project_->currentVersion = i - 1;
}

void CWizSheet::OnTitleChanged(const std::string& oldTitle) {
  CData* version = CurrentVersion();
  if (!version) return;
  const TitleSync changed = SyncTitle(*project_, *version, oldTitle);
  CWizPage* window = Page(wizpage::kWindow);
  if (changed.backgroundText && window && window->HasWindow())
    window->Controls().SetText(IDC_NEWWIZ_BKGND_TEXT, project_->backgroundText);
  CWizPage* dir = Page(wizpage::kInstallDir);
  if (changed.installDir && dir && dir->HasWindow()) dir->Controls().SetText(IDC_NEWWIZ_INSTALL_DIR, version->installDir);
}

void CWizSheet::Preview(int startPageKind) {
  if (project_) RunTestWizard(*project_, TheApp().testFile, startPageKind);
}

bool RunNewProjectWizard(CKSBDoc& doc, QWidget* parent) {
  CWizSheet sheet("", parent, wizpage::kWelcome);
  sheet.CreatePages();
  if (sheet.DoModal() != ID_WIZFINISH) return false;
  if (!sheet.applyAnswers) {
    GeneralSettings().SetInt(kPrefWizard, 0);
    return false;
  }
  doc.ApplyWizard(*sheet.GetWizardProject());
  return true;
}

}  // namespace kyp
