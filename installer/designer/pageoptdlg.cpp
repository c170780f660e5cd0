/*
 * Edits the project's wizard template in a modal dialog with a live preview window beside it. The
 * dialog holds a DesignSession built from a copy of project->wizTemplate; the page list picks the
 * page kinds that the session's per-page setters write to, and the four option tabs read the
 * template or the shown page and call the dialog's setters. Each setter writes the session first
 * and then updates or reloads the matching preview pane. Only OnOK copies the session's template
 * back to the project, after harvesting the preview's edits.
 */
#include "installer/designer/pageoptdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "installer/designer/colorbutton.h"
#include "installer/designer/preview.h"
#include "installer/model/project.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/fontpicker.h"
#include "platform/ui/help.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp::designer {

namespace {
// Tab indices, matching the order in which OnInitDialog fills pages_ and adds them to the sheet.
constexpr int kGlobalTab = 0, kMainTab = 1, kLeftTab = 2, kTopTab = 3;
}  // namespace

// The template's face name comes first, with two CJK families as fallbacks for glyphs it lacks. A
// non-positive pixel height falls back to 12 and larger ones are capped at 200, so 250 gives 200;
// weights of 600 and above become bold, the rest normal.
QFont FontFromLogFont(const LOGFONT& lf) {
  QFont f;
  QStringList families = {ui::Q(lf.FaceName())};
  for (const char* cjk : {"WenQuanYi Micro Hei", "Noto Sans CJK SC"}) families << cjk;
  f.setFamilies(families);
  const int height = ui::LogFontPixelHeight(lf);
  f.setPixelSize(height > 0 ? std::min(height, 200) : 12);
  f.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
  f.setItalic(lf.lfItalic);
  f.setUnderline(lf.lfUnderline);
  f.setStrikeOut(lf.lfStrikeOut);
  return f;
}

// ---- option pages

CPageOptPage::CPageOptPage(CPageOptDlg* dlg, uint32_t idd) : TemplatePage(Program::Kyp, idd), dlg_(dlg), idd_(idd) {}

// Null when the control is absent or is not a colour button; callers check.
CColorButton* CPageOptPage::ColorButton(int id) const { return qobject_cast<CColorButton*>(Controls().Item(id)); }

// The automatic colour is the palette colour of the given role; each colour chosen is forwarded to
// the dialog setter passed as a member pointer.
void CPageOptPage::BindColor(int id, void (CPageOptDlg::*setter)(uint32_t), QPalette::ColorRole automatic) {
  if (CColorButton* b = ColorButton(id)) {
    b->SetAutomaticColor(QApplication::palette().color(automatic));
    connect(b, &CColorButton::colorChosen, this, [this, setter](uint32_t c) { (dlg_->*setter)(c); });
  }
}

// The file dialog starts from the field's current text and accepts only existing files; cancelling
// changes nothing.
void CPageOptPage::BrowseBitmap(bool left) {
  ui::FileDialogOptions o;
  o.filter = ResString(IDS_BITMAP_FILTER);
  o.defaultExtension = "bmp";
  o.initialName = Controls().GetText(IDC_PAGEOPT_BITMAP);
  o.mustExist = true;
  std::string path;
  if (!ui::Prompts().OpenFile(this, o, path)) return;
  // refilling_ is raised while the field is set, so the Changed notification from SetText does not
  // apply the path as typed; it is applied below with typed false instead.
  ++refilling_;
  Controls().SetText(IDC_PAGEOPT_BITMAP, path);
  --refilling_;
  if (left) dlg_->SetLeftBitmap(path, false);
  else dlg_->SetTopBitmap(path, false);
  // Recording the path before the report keeps the next focus loss from reporting the same path
  // again.
  reported_ = path;
  dlg_->ReportBitmap(path, left);
}

// Sets the field without treating it as an edit and marks the path as already reported.
void CPageOptPage::RefillBitmap(const std::string& path) {
  ++refilling_;
  Controls().SetText(IDC_PAGEOPT_BITMAP, path);
  --refilling_;
  reported_ = path;
}

// Returns true for Changed and KillFocus on the bitmap field so the caller stops there; other
// notifications fall through. Typed paths reach the session with typed true, which lets an emptied
// field clear the bitmap.
bool CPageOptPage::OnBitmapField(int id, ui::Notify code, bool left) {
  if (id != IDC_PAGEOPT_BITMAP) return false;
  const std::string text = Controls().GetText(id);
  if (code == ui::Notify::Changed && !refilling_) {
    // A path still being typed shows what it names, without a word about it.
    if (left) dlg_->SetLeftBitmap(text, true);
    else dlg_->SetTopBitmap(text, true);
  } else if (code == ui::Notify::KillFocus && text != reported_) {
    // Leaving the field reports a damaged picture, once for each path.
    reported_ = text;
    dlg_->ReportBitmap(text, left);
  }
  return code == ui::Notify::Changed || code == ui::Notify::KillFocus;
}

namespace {

// Template-wide values: the font, the button bar colour and two template flags, applied whatever
// pages are selected.
class CGlobalPage : public CPageOptPage {
 public:
  explicit CGlobalPage(CPageOptDlg* d) : CPageOptPage(d, IDD_PAGEOPT_GLOBAL) {
    BindColor(IDC_PAGEOPT_COLOR1, &CPageOptDlg::SetBarColor, QPalette::Button);
  }
  void UpdateFromData() override {
    ui::ControlMap& c = Controls();
    c.SetText(IDC_PAGEOPT_FONTNAME, dlg_->GetTemplate().font.FaceName());
    if (CColorButton* b = ColorButton(IDC_PAGEOPT_COLOR1)) b->SetColor(dlg_->GetTemplate().buttonBarColor);
    c.SetCheck(IDC_PAGEOPT_SEPARATOR, dlg_->Session().TestTemplateFlag(CWizTemplate::kSeparatorAboveButtons));
    c.SetCheck(IDC_PAGEOPT_XPTHEME, dlg_->Session().TestTemplateFlag(CWizTemplate::kXpTheme));
  }
  // Only clicks are handled; the font name field changes only when the font dialog is accepted.
  void OnCommand(int id, ui::Notify code) override {
    if (code != ui::Notify::Clicked) return;
    if (id == IDC_PAGEOPT_FONTBROWSE) {
      LOGFONT f = dlg_->GetTemplate().font;
      if (ui::Prompts().ChooseFont(this, f)) {
        dlg_->SetFont(f);
        Controls().SetText(IDC_PAGEOPT_FONTNAME, f.FaceName());
      }
    } else if (id == IDC_PAGEOPT_SEPARATOR) {
      dlg_->SetTemplateFlag(CWizTemplate::kSeparatorAboveButtons, Controls().GetCheck(id));
    } else if (id == IDC_PAGEOPT_XPTHEME) {
      dlg_->SetTemplateFlag(CWizTemplate::kXpTheme, Controls().GetCheck(id));
    }
  }
};

// Main area colours, written to every selected page; UpdateFromData shows the shown page's values
// even when several pages are selected.
class CMainPage : public CPageOptPage {
 public:
  explicit CMainPage(CPageOptDlg* d) : CPageOptPage(d, IDD_PAGEOPT_MAIN) {
    BindColor(IDC_PAGEOPT_COLOR1, &CPageOptDlg::SetMainBkColor, QPalette::Button);
    BindColor(IDC_PAGEOPT_COLOR2, &CPageOptDlg::SetMainTextColor, QPalette::ButtonText);
    BindColor(IDC_PAGEOPT_COLOR3, &CPageOptDlg::SetMainEditColor, QPalette::Base);
  }
  void UpdateFromData() override {
    const CPageLayout& p = dlg_->GetCurrentLayout();
    if (auto* b = ColorButton(IDC_PAGEOPT_COLOR1)) b->SetColor(p.bkColor);
    if (auto* b = ColorButton(IDC_PAGEOPT_COLOR2)) b->SetColor(p.textColor);
    if (auto* b = ColorButton(IDC_PAGEOPT_COLOR3)) b->SetColor(p.editColor);
  }
};

// Each checkbox maps to one page flag, and the bitmap field goes through OnBitmapField with left
// set.
class CLeftPage : public CPageOptPage {
 public:
  explicit CLeftPage(CPageOptDlg* d) : CPageOptPage(d, IDD_PAGEOPT_LEFT) {
    BindColor(IDC_PAGEOPT_COLOR1, &CPageOptDlg::SetLeftColor, QPalette::Button);
  }
  void UpdateFromData() override {
    const CPageLayout& p = dlg_->GetCurrentLayout();
    ui::ControlMap& c = Controls();
    if (auto* b = ColorButton(IDC_PAGEOPT_COLOR1)) b->SetColor(p.leftColor);
    c.SetCheck(IDC_PAGEOPT_SEPARATOR, p.flags & CPageLayout::kLeftSeparator ? 1 : 0);
    c.SetCheck(IDC_PAGEOPT_LEFTCENTRED, p.flags & CPageLayout::kLeftCentred ? 1 : 0);
    c.SetCheck(IDC_PAGEOPT_BORDER, p.flags & CPageLayout::kLeftBorder ? 1 : 0);
    RefillBitmap(p.leftBitmap);
  }
  void OnCommand(int id, ui::Notify code) override {
    if (OnBitmapField(id, code, true)) return;
    if (code != ui::Notify::Clicked) return;
    switch (id) {
      case IDC_PAGEOPT_SEPARATOR: dlg_->SetPageFlag(CPageLayout::kLeftSeparator, Controls().GetCheck(id)); break;
      case IDC_PAGEOPT_LEFTCENTRED: dlg_->SetPageFlag(CPageLayout::kLeftCentred, Controls().GetCheck(id)); break;
      case IDC_PAGEOPT_BORDER: dlg_->SetPageFlag(CPageLayout::kLeftBorder, Controls().GetCheck(id)); break;
      case IDC_PAGEOPT_BITMAPBROWSE: BrowseBitmap(true); break;
    }
  }
};

// The same scheme as the left tab, with the top flags and the bitmap field handled with left
// clear.
class CTopPage : public CPageOptPage {
 public:
  explicit CTopPage(CPageOptDlg* d) : CPageOptPage(d, IDD_PAGEOPT_TOP) {
    BindColor(IDC_PAGEOPT_COLOR1, &CPageOptDlg::SetTopBkColor, QPalette::Button);
    BindColor(IDC_PAGEOPT_COLOR2, &CPageOptDlg::SetTopTextColor, QPalette::ButtonText);
  }
  void UpdateFromData() override {
    const CPageLayout& p = dlg_->GetCurrentLayout();
    ui::ControlMap& c = Controls();
    if (auto* b = ColorButton(IDC_PAGEOPT_COLOR1)) b->SetColor(p.topBkColor);
    if (auto* b = ColorButton(IDC_PAGEOPT_COLOR2)) b->SetColor(p.topTextColor);
    c.SetCheck(IDC_PAGEOPT_SEPARATOR, p.flags & CPageLayout::kTopSeparator ? 1 : 0);
    c.SetCheck(IDC_PAGEOPT_TOPCENTRED, p.flags & CPageLayout::kTopCentred ? 1 : 0);
    c.SetCheck(IDC_PAGEOPT_BORDER, p.flags & CPageLayout::kTopBorder ? 1 : 0);
    c.SetCheck(IDC_PAGEOPT_TOPRIGHT, p.flags & CPageLayout::kTopRight ? 1 : 0);
    RefillBitmap(p.topBitmap);
  }
  void OnCommand(int id, ui::Notify code) override {
    if (OnBitmapField(id, code, false)) return;
    if (code != ui::Notify::Clicked) return;
    switch (id) {
      case IDC_PAGEOPT_SEPARATOR: dlg_->SetPageFlag(CPageLayout::kTopSeparator, Controls().GetCheck(id)); break;
      case IDC_PAGEOPT_TOPCENTRED: dlg_->SetPageFlag(CPageLayout::kTopCentred, Controls().GetCheck(id)); break;
      case IDC_PAGEOPT_BORDER: dlg_->SetPageFlag(CPageLayout::kTopBorder, Controls().GetCheck(id)); break;
      case IDC_PAGEOPT_TOPRIGHT: dlg_->SetPageFlag(CPageLayout::kTopRight, Controls().GetCheck(id)); break;
      case IDC_PAGEOPT_BITMAPBROWSE: BrowseBitmap(false); break;
    }
  }
};

}  // namespace

// ---- the dialog

CPageOptDlg::CPageOptDlg(CDataArray* project, CData* version, int startKind, QWidget* parent)
    : TemplateDialog(Program::Kyp, (RegisterColorButtonClass(), IDD), parent),
      project_(project),
      version_(version),
      session_(project->wizTemplate, startKind) {}

CPageOptDlg::~CPageOptDlg() = default;

QListWidget* CPageOptDlg::PageList() const { return Controls().ItemAs<QListWidget>(IDC_PAGEOPT_LIST); }

void CPageOptDlg::OnInitDialog() {
  // The page list, with the start kind's row selected.
  QListWidget* list = PageList();
  // filling_ silences selection notifications while rows are added and the start row is chosen; a
  // start kind that is not listed leaves row 0 selected.
  filling_ = true;
  int startRow = 0;
  const auto& listed = ListedPages();
  for (size_t i = 0; i < listed.size(); ++i) {
    auto* item = new QListWidgetItem(ui::Q(ResString(listed[i].nameId)), list);
    item->setData(Qt::UserRole, listed[i].kind);
    if (listed[i].kind == session_.CurrentKind()) startRow = static_cast<int>(i);
  }
  // Top-to-bottom flow with wrapping lays the list out in columns.
  list->setFlow(QListView::TopToBottom);
  list->setWrapping(true);
  list->setCurrentRow(startRow);
  filling_ = false;

  // The option sheet over the placeholder frame.
  QWidget* frame = Controls().Item(IDC_PAGEOPT_SHEETFRAME);
  // The tab widget takes the placeholder frame's geometry and the frame is hidden, so the dialog
  // template decides where the sheet sits.
  sheet_ = new QTabWidget(this);
  sheet_->setGeometry(frame->geometry());
  frame->hide();
  pages_ = {new CGlobalPage(this), new CMainPage(this), new CLeftPage(this), new CTopPage(this)};
  for (CPageOptPage* p : pages_) sheet_->addTab(p, p->Caption());
  connect(sheet_, &QTabWidget::currentChanged, this, [this](int) { UpdateActivePage(); });
  sheet_->show();
  UpdateActivePage();

  // The preview above this dialog, the two centred together on the screen.
  preview_ = new CWizPreviewDlg(this);
  preview_->Initialize();
  // Used when no primary screen is reported.
  QRect screen(0, 0, 1024, 768);
  if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->virtualGeometry();
  const QSize frameExtra(0, 30);  // caption of the preview window
  int px, py, dx, dy;
  // PlaceBlock gets both window sizes, each with the caption height added, and returns positions
  // for the preview (px, py) and for this dialog (dx, dy).
  PlaceBlock(screen.x(), screen.y(), screen.width(), screen.height(), preview_->width(),
             preview_->height() + frameExtra.height(), width(), height() + frameExtra.height(), px, py, dx, dy);
  move(dx, dy);
  preview_->move(px, py);
  // The preview belongs to this dialog: the window manager keeps it above the main window and
  // minimises and restores it with the dialog. It can only attach it to a dialog it already
  // manages, so the preview shows once the dialog is on screen.
  winId();
  // winId on both forces native windows, so windowHandle is non-null for the transient link and
  // the event filter.
  preview_->winId();
  preview_->windowHandle()->setTransientParent(windowHandle());
  // The filter on the dialog's own window catches its first expose, which is when the preview is
  // shown.
  windowHandle()->installEventFilter(this);
}

bool CPageOptDlg::eventFilter(QObject* watched, QEvent* e) {
  // The preview is shown once per showing of the dialog; hideEvent clears previewShown_, so a
  // dialog shown again brings the preview back.
  if (preview_ && !previewShown_ && watched == windowHandle() && e->type() == QEvent::Expose &&
      windowHandle()->isExposed()) {
    previewShown_ = true;
    preview_->show();
  }
  return TemplateDialog::eventFilter(watched, e);
}

void CPageOptDlg::hideEvent(QHideEvent* e) {
  // A minimised dialog takes the preview with it through the window manager; only closing the
  // dialog hides it here.
  if (preview_ && !e->spontaneous()) {
    preview_->hide();
    previewShown_ = false;
  }
  TemplateDialog::hideEvent(e);
}

void CPageOptDlg::changeEvent(QEvent* e) {
  // The window manager raises a modal dialog above every other window of its owner's whenever it
  // activates it, the preview included, and may do so after the preview came up (the platform's
  // request to activate the dialog can reach it late): the preview, which belongs to this dialog,
  // is raised again each time the dialog becomes active.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && preview_ && preview_->isVisible()) preview_->raise();
  TemplateDialog::changeEvent(e);
}

// Built lazily from the session's font and cached; SetFont drops the cache so the next call
// rebuilds it.
const QFont& CPageOptDlg::GetFontHandle() {
  if (!font_) font_ = std::make_unique<QFont>(FontFromLogFont(session_.Template().font));
  return *font_;
}

void CPageOptDlg::OnCommand(int id, ui::Notify code) {
  // Selection changes made by the code itself run with filling_ set and are ignored here.
  if (id == IDC_PAGEOPT_LIST && code == ui::Notify::SelChange && !filling_) OnSelChangePageList();
}

uint32_t CPageOptDlg::HelpContext() const {
  // Help follows the open tab's template id, or this dialog's own IDD before the sheet exists.
  const int tab = sheet_ ? sheet_->currentIndex() : -1;
  return ui::HelpContextOf(tab >= 0 ? pages_[tab]->GetIDD() : IDD);
}

// Selects the rows as one change: filling_ silences the per-row notifications and the result is
// processed once. Each row must be a valid index into the list.
void CPageOptDlg::SelectRows(const std::vector<int>& rows) {
  QListWidget* list = PageList();
  filling_ = true;
  list->clearSelection();
  for (int r : rows) {
    list->item(r)->setSelected(true);
    list->setCurrentRow(r, QItemSelectionModel::Select);
  }
  filling_ = false;
  OnSelChangePageList();
}

void CPageOptDlg::OnSelChangePageList() {
  QListWidget* list = PageList();
  // The selected kinds are read in row order.
  std::vector<int> kinds;
  for (int r = 0; r < list->count(); ++r)
    if (list->item(r)->isSelected()) kinds.push_back(list->item(r)->data(Qt::UserRole).toInt());
  const bool wasMulti = session_.IsMultiSelection();
  if (kinds.size() <= 1) {
    if (kinds.empty()) {
      // The list never stays without a selection.
      filling_ = true;
      for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->data(Qt::UserRole).toInt() == session_.CurrentKind()) {
          list->item(r)->setSelected(true);
          list->setCurrentRow(r, QItemSelectionModel::Select);
        }
      filling_ = false;
      // The current kind is reselected and becomes the only kind, so the single-selection path
      // below runs with it.
      kinds = {session_.CurrentKind()};
    }
    const int k = kinds.front();
    // Clicking the page already shown alone changes nothing in the session; only the open tab is
    // refreshed.
    if (k == session_.CurrentKind() && !wasMulti) {
      UpdateActivePage();
      return;
    }
    // The shown page's edits, the top row's included, go back before another page shows.
    if (!wasMulti) preview_->HarvestTemplates();
    // Selecting kind 4 while kind 2 is shown alone harvests kind 2's edits, then makes 4 the only
    // selected and the shown kind.
    session_.SetSelected({k});
    session_.SetCurrentKind(k);
  } else {
    if (!wasMulti) preview_->HarvestTemplates();
    session_.SetSelected(kinds);
    // The shown page is always one of the selected ones: the setters and the bands re-lay every
    // page by the shown page's change.
    const std::vector<int>& selected = session_.Selected();
    // For example, with kind 7 shown and kinds 2 and 5 selected, the shown kind becomes the first
    // kind of Selected().
    if (std::find(selected.begin(), selected.end(), session_.CurrentKind()) == selected.end())
      session_.SetCurrentKind(selected.front());
  }
  // Every path that changes the session ends here: the panes are rebuilt for the shown page, the
  // top and main panes record their client sizes, and the open tab is refreshed.
  preview_->ReloadPagePanes();
  preview_->LoadPanes();
  preview_->TopPane()->RecordClientSize();
  preview_->MainPane()->RecordClientSize();
  UpdateActivePage();
}

void CPageOptDlg::UpdateActivePage() {
  if (!sheet_) return;
  // Only the visible tab is refreshed; the others refresh when opened, through currentChanged.
  if (auto* p = qobject_cast<CPageOptPage*>(sheet_->currentWidget())) p->UpdateFromData();
}

void CPageOptDlg::ActivatePage(int tab) {
  // Tab numbers out of range are ignored.
  if (sheet_ && tab >= 0 && tab < sheet_->count()) sheet_->setCurrentIndex(tab);
}

void CPageOptDlg::OnOK() {
  // The preview's edits are harvested first; the preview's size becomes the template's only when
  // both dimensions are positive, then the whole working copy replaces the project's template.
  preview_->HarvestTemplates();
  if (preview_->width() > 0 && preview_->height() > 0) {
    session_.Template().width = preview_->width();
    session_.Template().height = preview_->height();
  }
  project_->wizTemplate = session_.Template();
  accept();
}

// Each colour setter writes every selected page through the session, then recolours the preview
// pane directly without reloading it.
void CPageOptDlg::SetTopBkColor(uint32_t c) {
  session_.SetTopBkColor(c);
  preview_->TopPane()->SetBkColor(c);
}
void CPageOptDlg::SetTopTextColor(uint32_t c) {
  session_.SetTopTextColor(c);
  preview_->TopPane()->SetTextColor(c);
}
void CPageOptDlg::SetLeftColor(uint32_t c) {
  session_.SetLeftColor(c);
  preview_->LeftPane()->SetBkColor(c);
}
void CPageOptDlg::SetMainBkColor(uint32_t c) {
  session_.SetMainBkColor(c);
  preview_->MainPane()->SetBkColor(c);
}
void CPageOptDlg::SetMainTextColor(uint32_t c) {
  session_.SetMainTextColor(c);
  preview_->MainPane()->SetTextColor(c);
}
void CPageOptDlg::SetMainEditColor(uint32_t c) {
  session_.SetMainEditColor(c);
  preview_->MainPane()->SetEditBkColor(c);
}
// The button bar colour is template-wide and goes to the button pane.
void CPageOptDlg::SetBarColor(uint32_t c) {
  session_.SetBarColor(c);
  preview_->ButtonPane()->SetBkColor(c);
}

// A new font drops the cached QFont and reloads the panes, so their controls are built with it.
void CPageOptDlg::SetFont(const LOGFONT& f) {
  session_.SetFont(f);
  font_.reset();
  preview_->LoadPanes();
}

// Flag and bitmap changes reload the panes rather than patching one colour.
void CPageOptDlg::SetPageFlag(uint32_t mask, bool on) {
  session_.SetPageFlag(mask, on);
  preview_->LoadPanes();
}

void CPageOptDlg::SetTemplateFlag(uint32_t mask, bool on) {
  session_.SetTemplateFlag(mask, on);
  preview_->LoadPanes();
}

void CPageOptDlg::SetLeftBitmap(const std::string& path, bool typed) {
  session_.SetLeftBitmap(path, typed);
  preview_->LoadPanes();
}

void CPageOptDlg::SetTopBitmap(const std::string& path, bool typed) {
  session_.SetTopBitmap(path, typed);
  preview_->LoadPanes();
}

// Warns about a bitmap path that cannot be loaded; an empty path or a file that loads shows
// nothing.
void CPageOptDlg::ReportBitmap(const std::string& path, bool left) {
  if (path.empty()) return;
  // The pane has read the file when it shows it; a page without a left column (top row) keeps no
  // path and shows none, and the file is read here.
  const CWizPreviewPane* pane = left ? preview_->LeftPane() : preview_->TopPane();
  std::string error;
  // When the pane already shows this path, its recorded error is reused instead of reading the
  // file again.
  if (pane->BitmapPath() == path) {
    error = pane->BitmapError();
  } else {
    QImage image;
    LoadPaneBitmap(path, image, error);
  }
  if (error.empty()) return;
  // The first %s takes the path, the next one the error text.
  std::string text = ReplaceFirstPercentS(ResString(IDS_DESIGNER_BADBITMAP), path);
  text = ReplaceFirstPercentS(text, error);
  ui::Prompts().MessageBox(this, text, mb::OK | mb::ICONWARNING);
}

// The dialog lives on the stack for the call; the result is true only when it was accepted.
bool RunPageOptions(CDataArray& project, CData* version, int startKind, QWidget* parent) {
  CPageOptDlg dlg(&project, version, startKind, parent);
  return RunModal(dlg) == QDialog::Accepted;
}

}  // namespace kyp::designer
