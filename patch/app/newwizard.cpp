/*
 * Runs the new-patch wizard, whose pages fill in the first settings of a patch in a CPatchData
 * owned by CWizSheet. CreatePages makes the settings before any page, because every page takes
 * them in its constructor. Each page copies its controls into those settings when a field loses
 * focus and again in OnKillActive. The pages also set the sheet's Back, Next and Finish buttons.
 * Preview stores the page and then runs the builder's wizard test from a given page. The title and
 * window pages share one rule through the sheet: the background title follows the product title
 * until it is edited itself.
 */
#include "patch/app/newwizard.h"

#include <unistd.h>

#include <QComboBox>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <filesystem>

#include "common/fileutil.h"
#include "common/ui/dlglayout.h"
#include "common/ui/instdirsrc.h"
#include "common/ui/templtitles.h"
#include "patch/app/optionspage.h"
#include "patch/engine/patchbuilder.h"
#include "patch/engine/patchdata.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/text.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"

namespace kyp::fennick {

namespace fs = std::filesystem;

namespace {
constexpr int kRegistryRoots = 4;  // HKEY_CLASSES_ROOT to HKEY_USERS
// Pages of the applier's wizard the previews start at.
constexpr int kPreviewWelcome = 0, kPreviewInformation = 1, kPreviewDirectory = 2;

// Strips spaces, tabs and line ends from both ends. For example, "  ab \n" gives "ab", and an
// all-blank string gives an empty one.
std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}
}  // namespace

// X_OK on a directory checks that it can be searched, which is what entering it needs.
bool IsUsableFolder(const std::string& path) {
  std::error_code ec;
  // What the current directory could be made: a folder that can be entered.
  return !path.empty() && fs::is_directory(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// ---- CWizPage ------------------------------------------------------------------------------

CWizPage::CWizPage(CWizSheet* wizard, uint32_t idd)
    : ui::CWizardPage(Program::Fennick, idd, wizard, {IDC_WIZ_BANNER, IDB_WIZ_BANNER}),
      wizard_(wizard),
      data_(wizard->Settings()) {}

bool CWizPage::OnSetActive() {
  wizard_->SetWizardButtons(CWizSheet::kBack | CWizSheet::kNext);
  return true;
}

// OnKillActive runs first so that the page's latest edits are in the settings the test reads.
void CWizPage::Preview(int page) {
  OnKillActive();
  CPatchBuilder builder;
  builder.TestWizard(*data_, wizard_->testFile, page);
}

// Returns whether the field changed, so callers can react only to real edits.
bool CWizPage::StoreText(int id, std::string& field) {
  const std::string text = Controls().GetText(id);
  if (text == field) return false;
  field = text;
  return true;
}

// ---- Welcome -------------------------------------------------------------------------------

bool CWizWelcomePage::OnSetActive() {
  // When "stop" is checked, the wizard can only be finished from here.
  wizard_->SetWizardButtons(Controls().GetCheck(IDC_WIZ_STOP) == 1 ? CWizSheet::kFinish : CWizSheet::kNext);
  return true;
}

void CWizWelcomePage::OnCommand(int id, ui::Notify code) {
  if (id != IDC_WIZ_STOP || code != ui::Notify::Clicked) return;
  const bool stop = Controls().GetCheck(IDC_WIZ_STOP) == 1;
  // Unchecking the box lets the wizard run again next time.
  wizard_->useWizard = stop ? 0 : 1;
  wizard_->SetWizardButtons(stop ? CWizSheet::kFinish : CWizSheet::kNext);
}

// ---- Directories ---------------------------------------------------------------------------

void CWizDirsPage::OnInitDialog() {
  CWizPage::OnInitDialog();
  ui::ControlMap& c = Controls();
  c.SetText(IDC_WIZ_OLD_DIR, data_->oldDirs.empty() ? std::string() : data_->oldDirs.front());
  c.SetText(IDC_WIZ_NEW_DIR, data_->newDir);
  c.SetCheck(IDC_FILES_SUBDIRS, data_->includeSubdirs ? 1 : 0);
  if (QWidget* old = c.Item(IDC_WIZ_OLD_DIR)) old->setFocus();
}

bool CWizDirsPage::OnSetActive() {
  // Resetting the remembered buttons makes ValidateDirs always set them on entry, since another
  // page may have changed them.
  lastButtons_ = -1;
  ValidateDirs(data_->oldDirs.empty() ? std::string() : data_->oldDirs.front(), data_->newDir);
  return true;
}

// Next is offered only when both folders are given and can be entered. An empty or unusable folder
// leaves only Back. Both paths are stored with a trailing slash even when they are unusable.
void CWizDirsPage::ValidateDirs(const std::string& oldDir, const std::string& newDir) {
  int buttons = CWizSheet::kBack;
  if (!newDir.empty()) {
    data_->newDir = hostpath::WithSlash(newDir);
    if (IsUsableFolder(data_->newDir)) buttons = CWizSheet::kBack | CWizSheet::kNext;
  }
  if (!oldDir.empty()) {
    const std::string folder = hostpath::WithSlash(oldDir);
    // Only the first old-version folder is shown on this page, so the others in the list are kept.
    if (data_->oldDirs.empty()) data_->oldDirs.push_back(folder);
    else data_->oldDirs.front() = folder;
    if (!IsUsableFolder(folder)) buttons = CWizSheet::kBack;
  } else {
    buttons = CWizSheet::kBack;
  }
  // Setting the buttons only on a change avoids doing it again on every keystroke.
  if (buttons == lastButtons_) return;
  lastButtons_ = buttons;
  wizard_->SetWizardButtons(buttons);
}

void CWizDirsPage::OnCommand(int id, ui::Notify code) {
  // The filling_ flag holds off the change notice from Browse's own SetText, and Browse then
  // validates once itself.
  if (filling_ || !HasWindow()) return;
  if ((id == IDC_WIZ_OLD_DIR || id == IDC_WIZ_NEW_DIR) &&
      (code == ui::Notify::Changed || code == ui::Notify::KillFocus)) {
    ValidateDirs(Controls().GetText(IDC_WIZ_OLD_DIR), Controls().GetText(IDC_WIZ_NEW_DIR));
  } else if (code == ui::Notify::Clicked) {
    if (id == IDC_WIZ_OLD_DIR_BROWSE) Browse(IDC_WIZ_OLD_DIR);
    else if (id == IDC_WIZ_NEW_DIR_BROWSE) Browse(IDC_WIZ_NEW_DIR);
    else if (id == IDC_FILES_SUBDIRS) data_->includeSubdirs = Controls().GetCheck(IDC_FILES_SUBDIRS) == 1 ? 1 : 0;
  }
}

void CWizDirsPage::Browse(int edit) {
  ui::CDirPicker picker(Controls().GetText(edit), this);
  // A result other than 1 means the picker was cancelled, and the field is left as it was.
  if (picker.DoModal(ResString(edit == IDC_WIZ_OLD_DIR ? IDS_WIZ_OLD_DIR_TITLE : IDS_WIZ_NEW_DIR_TITLE)) != 1) return;
  const std::string folder = hostpath::WithSlash(picker.Path());
  filling_ = true;
  Controls().SetText(edit, folder);
  filling_ = false;
  ValidateDirs(Controls().GetText(IDC_WIZ_OLD_DIR), Controls().GetText(IDC_WIZ_NEW_DIR));
}

// ---- Title and language ---------------------------------------------------------------------

void CWizTitlePage::OnInitDialog() {
  CWizPage::OnInitDialog();
  if (auto* list = Controls().ItemAs<QComboBox>(IDC_WIZ_LANGUAGE)) {
    list->setInsertPolicy(QComboBox::NoInsert);
    list->clear();
    for (const std::string& name : LanguageChoices(ResString(IDS_LANGUAGE_BUILTIN))) list->addItem(ui::Q(name));
    // The built-in language is chosen at the start; findText gives -1 when it is not in the list.
    list->setCurrentIndex(list->findText(ui::Q(ResString(IDS_LANGUAGE_BUILTIN))));
  }
  Controls().SetText(IDC_WIZ_PRODUCT_TITLE, data_->productTitle);
}

void CWizTitlePage::StoreTitle() {
  if (StoreText(IDC_WIZ_PRODUCT_TITLE, data_->productTitle)) wizard_->OnTitleChanged();
}

bool CWizTitlePage::OnKillActive() {
  StoreTitle();
  return true;
}

void CWizTitlePage::OnLanguage() {
  auto* list = Controls().ItemAs<QComboBox>(IDC_WIZ_LANGUAGE);
  // The default texts are loaded first, so picking a language with no readable text file leaves
  // the defaults in place.
  data_->LoadDefaultTexts();
  if (!list) return;
  const int index = list->currentIndex();
  // Only an item of the list counts, not a name typed into the field.
  if (index < 0 || list->currentText() != list->itemText(index)) return;
  const std::string path = TitledFilePath(GetTemplatesDir(), ui::S(list->itemText(index)), ".txt");
  CFile probe;
  // The file is probed first, so an unreadable file is passed over quietly instead of raising an
  // error.
  if (!probe.Open(path, CFile::modeRead | CFile::shareDenyNone)) return;
  probe.Close();
  try {
    data_->ReadWizardTextFile(path);
  } catch (const CException& e) {
    std::string message;
    // A file that fails to parse is reported as a warning, and whatever texts were read remain.
    if (e.GetErrorMessage(message)) ui::Prompts().MessageBox(this, message, mb::OK | mb::ICONWARNING);
  }
}

void CWizTitlePage::OnCommand(int id, ui::Notify code) {
  if (filling_ || !HasWindow()) return;
  if (id == IDC_WIZ_PRODUCT_TITLE && code == ui::Notify::KillFocus) StoreTitle();
  else if (id == IDC_WIZ_LANGUAGE && code == ui::Notify::SelChange) OnLanguage();
  else if (id == IDC_WIZ_PREVIEW && code == ui::Notify::Clicked) Preview(kPreviewWelcome);
}

// ---- Information ---------------------------------------------------------------------------

namespace {
std::string* InformationText(CPatchData& d) {
  auto& group = d.texts[CPatchData::kInformation];
  // The text is the second entry of the information group; when there is none, the page shows and
  // stores nothing.
  return group.size() > 1 ? &group[1] : nullptr;
}
}  // namespace

void CWizInfoPage::OnInitDialog() {
  CWizPage::OnInitDialog();
  if (std::string* text = InformationText(*data_)) Controls().SetText(IDC_WIZ_INFO_TEXT, *text);
  UpdatePreviewButton();
}

void CWizInfoPage::UpdatePreviewButton() {
  // Preview is offered only when the text has more than white space.
  Controls().Enable(IDC_WIZ_PREVIEW, !Trimmed(Controls().GetText(IDC_WIZ_INFO_TEXT)).empty());
}

void CWizInfoPage::StoreInfo() {
  std::string* text = InformationText(*data_);
  if (!text) return;
  // The edit gives line feeds; a pasted CR LF is kept to its line feed.
  *text = LineFeedsOnly(Controls().GetText(IDC_WIZ_INFO_TEXT));
}

bool CWizInfoPage::OnKillActive() {
  StoreInfo();
  return true;
}

void CWizInfoPage::OnCommand(int id, ui::Notify code) {
  if (filling_ || !HasWindow()) return;
  if (id == IDC_WIZ_INFO_TEXT && code == ui::Notify::Changed) UpdatePreviewButton();
  else if (id == IDC_WIZ_INFO_TEXT && code == ui::Notify::KillFocus) StoreInfo();
  else if (id == IDC_WIZ_PREVIEW && code == ui::Notify::Clicked) Preview(kPreviewInformation);
}

// ---- Window --------------------------------------------------------------------------------

void CWizWindowPage::OnInitDialog() {
  CWizPage::OnInitDialog();
  ui::ControlMap& c = Controls();
  c.SetCheck(IDC_OPT_STYLE_SMALL, data_->windowStyle == 0 ? 1 : 0);
  c.SetCheck(IDC_OPT_STYLE_FULL, data_->windowStyle == 1 ? 1 : 0);
  c.SetText(IDC_OPT_BACKGROUND_TITLE, data_->backgroundTitle);
  c.Enable(IDC_OPT_BACKGROUND_TITLE, data_->windowStyle == 1);
}

void CWizWindowPage::StoreBackgroundTitle() {
  // Once the background title has been edited on this page, it stops following the product title.
  if (StoreText(IDC_OPT_BACKGROUND_TITLE, data_->backgroundTitle)) wizard_->titleEdited = 1;
}

bool CWizWindowPage::OnKillActive() {
  StoreBackgroundTitle();
  return true;
}

void CWizWindowPage::OnCommand(int id, ui::Notify code) {
  if (filling_ || !HasWindow()) return;
  if (code == ui::Notify::Clicked && (id == IDC_OPT_STYLE_SMALL || id == IDC_OPT_STYLE_FULL)) {
    // Style 1 is the full-screen window; only that style has a background title, so the field is
    // enabled just for it.
    data_->windowStyle = id == IDC_OPT_STYLE_FULL ? 1 : 0;
    Controls().Enable(IDC_OPT_BACKGROUND_TITLE, data_->windowStyle == 1);
  } else if (id == IDC_OPT_BACKGROUND_TITLE && code == ui::Notify::KillFocus) {
    StoreBackgroundTitle();
  } else if (id == IDC_WIZ_PREVIEW && code == ui::Notify::Clicked) {
    Preview(kPreviewWelcome);
  }
}

void CWizWindowPage::DrawStylePreview(QPainter& painter, const QRect& rect) {
  // The picture is decoded once, on the first call. A missing or undecodable bitmap gives a null
  // image, and then only the frame is drawn.
  static const QImage picture = [] {
    const std::vector<uint8_t>* data = ResourceRegistry::Instance().Find(Program::Fennick, rt::Bitmap, IDB_WIZ_STYLE);
    try {
      return data ? DecodeDib(*data) : QImage();
    } catch (const CException&) {
      return QImage();
    }
  }();
  painter.save();
  // The clip keeps a picture larger than the rectangle inside it.
  painter.setClipRect(rect);
  if (!picture.isNull())
    painter.drawImage(rect.left() + (rect.width() - picture.width()) / 2,
                      rect.top() + (rect.height() - picture.height()) / 2, picture);
  painter.restore();
  // A sunken frame: shadow on the top and left edges, highlight on the right and bottom ones.
  const QColor shadow = palette().color(QPalette::Dark), light = palette().color(QPalette::Light);
  painter.fillRect(rect.left(), rect.top(), rect.width(), 1, shadow);
  painter.fillRect(rect.left(), rect.top(), 1, rect.height(), shadow);
  painter.fillRect(rect.right(), rect.top(), 1, rect.height(), light);
  painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, light);
}

void CWizWindowPage::paintEvent(QPaintEvent* e) {
  QPainter painter(this);
  const QColor face = palette().color(QPalette::Button), light = palette().color(QPalette::Light);
  // Each preview is drawn only when its control's rectangle meets the area being repainted.
  if (QWidget* small = Controls().Item(IDC_WIZ_SMALL_PREVIEW); small && small->geometry().intersects(e->rect())) {
    const QRect r = small->geometry();
    painter.fillRect(r, QColor(0x3A, 0x6E, 0xA5));                   // the desktop
    painter.fillRect(r.left(), r.bottom() - 5, r.width(), 6, face);  // a task bar
    painter.fillRect(r.left(), r.bottom() - 5, r.width(), 2, light);
    DrawStylePreview(painter, r);
  }
  if (QWidget* full = Controls().Item(IDC_WIZ_FULL_PREVIEW); full && full->geometry().intersects(e->rect())) {
    const QRect r = full->geometry();
    for (int i = 0; i < r.height(); ++i)
      painter.fillRect(r.left(), r.top() + i, r.width(), 1, QColor(0, 0, 255 - 255 * i / r.height()));
    for (int x : {6, 16}) painter.fillRect(r.left() + x, r.top() + 4, 4, 2, light);
    DrawStylePreview(painter, r);
  }
  PaintHeader(painter, e->rect());
}

// ---- Bitmaps -------------------------------------------------------------------------------

void CWizBitmapPage::OnInitDialog() {
  CWizPage::OnInitDialog();
  Controls().SetText(IDC_OPT_WIZARD_BITMAP, data_->wizardBitmap);
  Controls().SetText(IDC_OPT_PATTERN, data_->backgroundPattern);
}

bool CWizBitmapPage::OnSetActive() {
  // The base sets Back and Next before the pattern controls are shown or hidden.
  CWizPage::OnSetActive();
  // The pattern fills the background of the full-screen window only.
  const bool full = data_->windowStyle == 1;
  for (int id : {IDC_WIZ_PATTERN_LABEL, IDC_OPT_PATTERN, IDC_OPT_PATTERN_BROWSE}) Controls().Show(id, full);
  return true;
}

bool CWizBitmapPage::OnKillActive() {
  StoreText(IDC_OPT_WIZARD_BITMAP, data_->wizardBitmap);
  StoreText(IDC_OPT_PATTERN, data_->backgroundPattern);
  return true;
}

void CWizBitmapPage::Browse(int edit) {
  BrowseBitmapInto(*this, edit, edit == IDC_OPT_WIZARD_BITMAP ? data_->wizardBitmap : data_->backgroundPattern);
}

void CWizBitmapPage::OnCommand(int id, ui::Notify code) {
  if (filling_ || !HasWindow()) return;
  // Only a click goes on to the later branches; any other notice for other controls is ignored.
  if (code == ui::Notify::KillFocus && id == IDC_OPT_WIZARD_BITMAP) StoreText(id, data_->wizardBitmap);
  else if (code == ui::Notify::KillFocus && id == IDC_OPT_PATTERN) StoreText(id, data_->backgroundPattern);
  else if (code != ui::Notify::Clicked) return;
  else if (id == IDC_OPT_WIZARD_BITMAP_BROWSE) Browse(IDC_OPT_WIZARD_BITMAP);
  else if (id == IDC_OPT_PATTERN_BROWSE) Browse(IDC_OPT_PATTERN);
  else if (id == IDC_WIZ_PREVIEW) Preview(kPreviewWelcome);
}

// ---- Install directory ---------------------------------------------------------------------

void CWizInstallDirPage::OnInitDialog() {
  CWizPage::OnInitDialog();
  Controls().SetText(IDC_WIZ_INSTALL_DIR, data_->installDir);
}

bool CWizInstallDirPage::OnKillActive() {
  StoreText(IDC_WIZ_INSTALL_DIR, data_->installDir);
  return true;
}

void CWizInstallDirPage::OnRegistry() {
  // Only the first kRegistryRoots choices are offered.
  std::vector<std::string> roots(ui::RegistryRootChoices().begin(), ui::RegistryRootChoices().begin() + kRegistryRoots);
  ui::CRegSourceDlg dlg(Program::Fennick, IDD_REG_SOURCE, roots, int(data_->regRoot), data_->regKey, data_->regValue,
                        this);
  if (RunModal(dlg) != QDialog::Accepted) return;
  // A negative root from the dialog keeps the stored one, while the key and value are always
  // taken.
  if (dlg.root >= 0) data_->regRoot = uint32_t(dlg.root);
  data_->regKey = dlg.key;
  data_->regValue = dlg.value;
}

void CWizInstallDirPage::OnIni() {
  ui::CIniSourceDlg dlg(Program::Fennick, IDD_INI_SOURCE, data_->iniFile, data_->iniSection, data_->iniEntry, this);
  if (RunModal(dlg) != QDialog::Accepted) return;
  data_->iniFile = dlg.file;
  data_->iniSection = dlg.section;
  data_->iniEntry = dlg.entry;
}

void CWizInstallDirPage::OnCommand(int id, ui::Notify code) {
  if (filling_ || !HasWindow()) return;
  if (id == IDC_WIZ_INSTALL_DIR && code == ui::Notify::KillFocus) StoreText(id, data_->installDir);
  else if (code != ui::Notify::Clicked) return;
  else if (id == IDC_WIZ_REGISTRY) OnRegistry();
  else if (id == IDC_WIZ_INI) OnIni();
  else if (id == IDC_WIZ_PREVIEW) Preview(kPreviewDirectory);
}

// ---- End -----------------------------------------------------------------------------------

bool CWizEndPage::OnSetActive() {
  wizard_->SetWizardButtons(CWizSheet::kBack | CWizSheet::kFinish);
  return true;
}

bool CWizEndPage::OnWizardFinish() {
  // The check box asks not to build, so checking it stores 0.
  data_->buildAfterOpen = Controls().GetCheck(IDC_WIZ_NO_BUILD) == 1 ? 0 : 1;
  return true;
}

// ---- The wizard ----------------------------------------------------------------------------

// Fennick's frame has no Help button (F1 opens the page's help) and buttons at their natural size.
CWizSheet::CWizSheet(QWidget* parent)
    : ui::CWizardFrame("",
                       {.back = ResString(IDS_WIZ_BACK),
                        .next = ResString(IDS_WIZ_NEXT),
                        .finish = ResString(IDS_WIZ_FINISH),
                        .cancel = ResString(IDS_WIZ_CANCEL),
                        .help = {},
                        .gap = 8,
                        .buttonSize = {}},
                       parent) {}

CWizSheet::~CWizSheet() {
  // The pages go before the settings they look at.
  DeletePages();
}

void CWizSheet::CreatePages() {
  // The settings must exist before the pages are made, because each page takes them in its
  // constructor.
  settings_ = std::make_unique<CPatchData>();
  const std::vector<CWizPage*> pages = {
      new CWizWelcomePage(this), new CWizDirsPage(this),   new CWizTitlePage(this),      new CWizInfoPage(this),
      new CWizWindowPage(this),  new CWizBitmapPage(this), new CWizInstallDirPage(this), new CWizEndPage(this)};
  // Every page added is a CWizPage, which is what lets Page cast back to it.
  for (CWizPage* page : pages) AddPage(page);
  FitToPages();
  // The wizard always starts at the welcome page.
  SetActivePage(0);
}

CWizPage* CWizSheet::Page(int index) const { return static_cast<CWizPage*>(PageAt(index)); }

void CWizSheet::OnTitleChanged() {
  // Once the user has edited the background title, it no longer follows the product title.
  if (titleEdited) return;
  settings_->backgroundTitle = settings_->productTitle;
  CWizPage* window = Page(IndexOfDialog(IDD_WIZ_WINDOW));
  // The window page's field is updated only when its window already exists; otherwise its
  // OnInitDialog reads the new value later.
  if (window && window->HasWindow()) window->Controls().SetText(IDC_OPT_BACKGROUND_TITLE, settings_->backgroundTitle);
}

}  // namespace kyp::fennick
