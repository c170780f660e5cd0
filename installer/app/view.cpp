/*
 * Shows a version bar above the project sheet and keeps both tied to one document. The bar's combo
 * lists the project's versions; choosing one sets the project's current version and refreshes the
 * view's pages, and its edit button runs the versions dialog. The view registers itself with the
 * document when created and unregisters when destroyed. Its command handlers reach the document
 * only while it is still attached.
 */
#include "installer/app/view.h"

#include <QComboBox>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "installer/app/buildengine.h"
#include "installer/app/document.h"
#include "installer/app/sheet.h"
#include "installer/app/versionsdlg.h"
#include "installer/designer/pageoptdlg.h"
#include "platform/resources.h"
#include "platform/ui/commands.h"
#include "platform/ui/help.h"
#include "resources/kyp/resource.h"

namespace kyp {

CVersionBar::CVersionBar(QWidget* parent) : ui::TemplatePage(Program::Kyp, IDD_VERSION_BAR, parent) {
  // The bar is exactly as tall as its template's client area; only its width follows the window.
  setFixedHeight(TemplateBuilderHeight());
  layout_.Init(this, &table_, [this](int id) { return Controls().Item(id); });
}

int CVersionBar::TemplateBuilderHeight() const { return ui::TemplateBuilder::ClientSize(Template()).height(); }

void CVersionBar::resizeEvent(QResizeEvent* e) {
  ui::TemplatePage::resizeEvent(e);
  // A resize to zero width or height is skipped, so the layout is never computed for an empty
  // area.
  if (e->size().width() > 0 && e->size().height() > 0) layout_.OnSize(e->size().width(), e->size().height());
}

void CVersionBar::FillVersions(CKSBView* view) {
  auto* combo = Controls().ItemAs<QComboBox>(IDC_VB_VERSION);
  if (!doc_ || !combo) return;
  // Blocking the combo's signals keeps clear, addItem and setCurrentIndex from sending a SelChange
  // back into OnCommand, which would call this method again.
  QSignalBlocker block(combo);
  combo->clear();
  for (const auto& v : doc_->project.versions) combo->addItem(QString::fromStdString(v.name));
  combo->setCurrentIndex(doc_->project.currentVersion);
  // OnCommand and OnEditVersions pass nullptr, so a change of version always refreshes the first
  // view's pages.
  if (doc_->FirstView() && doc_->FirstView() != view) doc_->FirstView()->UpdateAllPages();
}

void CVersionBar::OnCommand(int id, ui::Notify code) {
  if (!doc_) return;
  if (id == IDC_VB_VERSION && code == ui::Notify::SelChange) {
    const int i = Controls().ItemAs<QComboBox>(IDC_VB_VERSION)->currentIndex();
    // An empty combo gives -1, and the current version is left as it is.
    if (i < 0) return;
    doc_->project.currentVersion = i;
    FillVersions(nullptr);
  }
  if (id == ID_EDIT_VERSIONS && code == ui::Notify::Clicked) OnEditVersions();
}

void CVersionBar::OnEditVersions() {
  // A cancelled dialog changes nothing and leaves the modified flag alone.
  if (!doc_ || !EditVersions(doc_->project, window())) return;
  FillVersions(nullptr);
  doc_->SetModifiedFlag(true);
}

CKSBView::CKSBView(CKSBDoc* doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  bar_ = new CVersionBar(this);
  bar_->SetDocument(doc);
  sheet_ = new CKSBSheet(this);
  sheet_->CreatePages(doc);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addWidget(bar_);
  box->addWidget(sheet_, 1);
  // Never smaller than the sheet's designed size plus the bar.
  const QSize s = sheet_->DesignedSize();
  setMinimumSize(s.width(), s.height() + bar_->height());
  doc->SetView(this);
}

CKSBView::~CKSBView() {
  // Only the view the document still holds is unregistered, so a view that is no longer the
  // document's first view leaves that registration alone.
  if (doc_ && doc_->FirstView() == this) doc_->SetView(nullptr);
}

void CKSBView::DetachDocument() {
  // The view's handlers check doc_ before using it, so after this they leave the old document
  // alone.
  doc_ = nullptr;
  bar_->SetDocument(nullptr);
  sheet_->SetDocument(nullptr);
}

void CKSBView::UpdateAllPages() { sheet_->UpdatePages(); }

void CKSBView::OnPrefsChanged() { sheet_->OnPrefsChanged(); }

void CKSBView::OnTestWizard() {
  if (!doc_) return;
  if (window()) window()->setFocus();
  RunTestWizard(doc_->project, TheApp().testFile);
}

void CKSBView::OnBuild() {
  if (sheet_) sheet_->StartBuild();
}

uint32_t CKSBView::HelpContext() const { return sheet_->HelpContext(); }

void CKSBView::BindCommands(ui::CommandTable& commands) {
  // Test wizard and Build are always enabled. The document commands look up doc_ at each call,
  // since DetachDocument may have cleared it.
  commands.SetHandler(ID_TEST_WIZARD, [this] { OnTestWizard(); });
  commands.SetHandler(ID_BUILD, [this] { OnBuild(); });
  commands.SetUpdateHandler(ID_TEST_WIZARD, [](QAction* a) { a->setEnabled(true); });
  commands.SetUpdateHandler(ID_BUILD, [](QAction* a) { a->setEnabled(true); });
  commands.SetHandler(ID_HELP, [this] { ui::ShowHelp(HelpContext()); });
  commands.SetHandler(ID_EXPORT_TEXTS, [this] {
    if (doc_) doc_->OnExportTexts();
  });
  commands.SetHandler(ID_IMPORT_TEXTS, [this] {
    if (doc_) doc_->OnImportTexts();
  });
  commands.SetHandler(ID_EXPORT_TEMPLATE, [this] {
    if (doc_) doc_->OnExportTemplate();
  });
  commands.SetHandler(ID_IMPORT_TEMPLATE, [this] {
    if (doc_) doc_->OnImportTemplate();
  });
  commands.SetHandler(ID_TOOLS_PAGEOPTIONS, [this] { OnPageOptions(); });
}

void CKSBView::OnPageOptions() {
  CData* version = sheet_ ? sheet_->GetCurrentData() : nullptr;
  // The project is marked modified and the pages refreshed only when the designer returns true;
  // with no sheet the designer gets a null version.
  if (!doc_ || !designer::RunPageOptions(doc_->project, version, 0, this)) return;
  doc_->SetModifiedFlag(true);
  UpdateAllPages();
}

}  // namespace kyp
