#include "installer/app/sheet.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTabBar>
#include <QTreeWidget>
#include <algorithm>

#include "installer/app/buildpage.h"
#include "installer/app/document.h"
#include "installer/app/filespage.h"
#include "installer/app/instinfopage.h"
#include "installer/app/optionspage.h"
#include "installer/app/textspage.h"
#include "installer/app/uninstpage.h"
#include "installer/app/windowpage.h"
#include "platform/menutemplate.h"
#include "platform/ui/prompts.h"
#include "platform/resources.h"
#include "platform/ui/help.h"
#include "resources/kyp/resource.h"

namespace kyp {

CBasePage::CBasePage(CKSBSheet* sheet, uint32_t idd)
    : ui::CLayoutPage(Program::Kyp, idd, sheet), owner_(sheet) {}

void CBasePage::MarkModified() {
  if (owner_ && owner_->GetDoc()) owner_->GetDoc()->SetModifiedFlag(true);
}

CKSBSheet::CKSBSheet(QWidget* parent) : QTabWidget(parent) {
  connect(this, &QTabWidget::currentChanged, this, [this](int i) { OnCurrentChanged(i); });
}

CKSBSheet::~CKSBSheet() = default;

void CKSBSheet::CreatePages(CKSBDoc* doc) {
  doc_ = doc;
  for (uint32_t idd : kPageIds) {
    CBasePage* page;
    if (idd == IDD_PAGE_BUILD) {
      buildPage_ = new CBuildPage(this);
      page = buildPage_;
    } else if (idd == IDD_PAGE_FILES) {
      filesPage_ = new CFilesPage(this);
      page = filesPage_;
    } else if (idd == CInstDirPage::IDD) {
      page = new CInstDirPage(this);
    } else if (idd == CWriteInfoPage::IDD) {
      page = new CWriteInfoPage(this);
    } else if (idd == CUninstPage::IDD) {
      page = new CUninstPage(this);
    } else if (idd == CWinPage::IDD) {
      page = new CWinPage(this);
    } else {
      page = new CWizardPagesPage(this);  // the remaining id: CWizardPagesPage::IDD
    }
    pages_.push_back(page);
    addTab(page, page->Caption());
  }
  initialised_ = true;
}

CDataArray* CKSBSheet::GetDataArray() const { return doc_ ? &doc_->project : nullptr; }

CData* CKSBSheet::GetCurrentData() const {
  CDataArray* p = GetDataArray();
  if (!p || p->currentVersion < 0 || static_cast<size_t>(p->currentVersion) >= p->versions.size()) return nullptr;
  return &p->versions[p->currentVersion];
}

CBasePage* CKSBSheet::Page(uint32_t idd) const {
  for (CBasePage* p : pages_)
    if (p->GetIDD() == idd) return p;
  return nullptr;
}

CBasePage* CKSBSheet::ActivePage() const { return qobject_cast<CBasePage*>(currentWidget()); }

void CKSBSheet::OnCurrentChanged(int index) {
  if (!initialised_) return;
  if (auto* page = qobject_cast<CBasePage*>(widget(index))) page->OnSetActive();
}

void CKSBSheet::StartBuild() {
  if (!buildPage_) return;
  setCurrentWidget(buildPage_);
  buildPage_->EnsureCreated();
  buildPage_->OnBuild();
}

void CKSBSheet::ClearBuildOutput() {
  if (initialised_ && buildPage_) buildPage_->OnClearOutput();
}

QSize CKSBSheet::DesignedSize() const {
  QSize page;
  for (CBasePage* p : pages_) page = page.expandedTo(ui::TemplateBuilder::ClientSize(p->Template()));
  return QSize(page.width() + 4, page.height() + tabBar()->sizeHint().height() + 4);
}

void RemoveAllItems(QListWidget* list) {
  if (!list) return;
  for (int i = list->count() - 1; i >= 0; --i) delete list->takeItem(i);
}

namespace {
ui::PopupItem ToPopupItem(const MenuItem& m, const std::vector<int>& grayed) {
  ui::PopupItem item;
  item.command = m.separator || m.popup ? 0 : int(m.id);
  item.text = m.separator ? std::string() : m.text;
  item.enabled = !m.grayed() && std::find(grayed.begin(), grayed.end(), item.command) == grayed.end();
  item.checked = m.checked();
  for (const MenuItem& child : m.children) item.children.push_back(ToPopupItem(child, grayed));
  return item;
}
}  // namespace

std::vector<ui::PopupItem> PagePopup(int index, const std::vector<int>& grayed) {
  MenuTemplate menu;
  if (!LoadMenuTemplate(Program::Kyp, IDR_PAGE_MENUS, menu) || index < 0 || size_t(index) >= menu.items.size()) return {};
  std::vector<ui::PopupItem> items;
  for (const MenuItem& m : menu.items[size_t(index)].children) items.push_back(ToPopupItem(m, grayed));
  return items;
}

}  // namespace kyp
