/*
 * Keeps the program's pages in a list parallel to the tabs. AddPages, called once, records the
 * Build page and then marks the sheet initialised. Before that, tab changes and ClearBuildOutput
 * do nothing. The broadcasts skip pages that have no window yet.
 */
#include "common/ui/sheet.h"

#include <QTabBar>

#include "common/ui/buildpage.h"
#include "platform/ui/docview.h"

namespace kyp::ui {

CSheetPage::CSheetPage(Program program, uint32_t idd, CSheet* sheet)
    : CLayoutPage(program, idd, sheet), sheet_(sheet) {}

void CSheetPage::MarkModified() {
  // Does nothing when there is no sheet or no document attached.
  if (sheet_ && sheet_->Document()) sheet_->Document()->SetModifiedFlag(true);
}

CSheet::CSheet(QWidget* parent) : QTabWidget(parent) {
  // A click on a tab gives the tabs the focus, as a tab control of Windows takes it: the keys that
  // follow (a page's Alt and letter) belong to the page shown, not to a control it hid.
  tabBar()->setFocusPolicy(Qt::StrongFocus);
  connect(this, &QTabWidget::currentChanged, this, [this](int i) { OnCurrentChanged(i); });
}

CSheet::~CSheet() = default;

void CSheet::AddPages(const std::vector<CSheetPage*>& pages, CBuildPageBase* buildPage) {
  buildPage_ = buildPage;
  for (CSheetPage* page : pages) {
    pages_.push_back(page);
    addTab(page, page->Caption());
  }
  // This is set only after the loop, so the currentChanged that addTab emits for the first tab
  // reaches no page.
  initialised_ = true;
}

CSheetPage* CSheet::Page(uint32_t idd) const {
  // The first page with that id wins; nullptr if none.
  for (CSheetPage* p : pages_)
    if (p->GetIDD() == idd) return p;
  return nullptr;
}

// Null when there is no tab or the widget shown is not a CSheetPage.
CSheetPage* CSheet::ActivePage() const { return qobject_cast<CSheetPage*>(currentWidget()); }

void CSheet::OnCurrentChanged(int index) {
  if (!initialised_) return;
  if (auto* page = qobject_cast<CSheetPage*>(widget(index))) page->OnSetActive();
}

void CSheet::UpdatePages() {
  for (CSheetPage* page : pages_)
    if (page->HasWindow()) page->UpdateFromData();
  ClearBuildOutput();
}

void CSheet::OnPrefsChanged() {
  for (CSheetPage* page : pages_)
    if (page->HasWindow()) page->OnPrefsChanged();
}

uint32_t CSheet::HelpContext() const {
  CSheetPage* page = ActivePage();
  return page ? page->HelpContext() : 0;
}

void CSheet::StartBuild() {
  if (!buildPage_) return;
  setCurrentWidget(buildPage_);
  // The window is created before OnBuild so the build has its page to run in.
  buildPage_->EnsureCreated();
  buildPage_->OnBuild();
}

void CSheet::ClearBuildOutput() {
  if (initialised_ && buildPage_) buildPage_->OnClearOutput();
}

QSize CSheet::DesignedSize() const {
  QSize page;
  // expandedTo keeps the larger width and the larger height. Pages of 300x200 and 250x260 give
  // 300x260, and with a 24-pixel tab bar the result is 304x288.
  for (CSheetPage* p : pages_) page = page.expandedTo(TemplateBuilder::ClientSize(p->Template()));
  return QSize(page.width() + 4, page.height() + tabBar()->sizeHint().height() + 4);
}

}  // namespace kyp::ui
