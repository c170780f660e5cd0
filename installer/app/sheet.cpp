#include "installer/app/sheet.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTabBar>
#include <QTreeWidget>

#include "installer/app/buildpage.h"
#include "installer/app/document.h"
#include "installer/app/filespage.h"
#include "platform/resources.h"
#include "platform/ui/help.h"
#include "resources/kyp/resource.h"

namespace kyp {

CBasePage::CBasePage(CKSBSheet* sheet, uint32_t idd)
    : ui::CLayoutPage(Program::Kyp, idd, sheet), owner_(sheet) {}

void CBasePage::MarkModified() {
  if (owner_ && owner_->GetDoc()) owner_->GetDoc()->SetModifiedFlag(true);
}

CPlainPage::CPlainPage(CKSBSheet* sheet, uint32_t idd, bool sharedActivation) : CBasePage(sheet, idd) {
  sharedActivation_ = sharedActivation;
  // Each page's layout table: what widens, grows and moves with the page.
  switch (idd) {
    case IDD_PAGE_TEXTS:  // texts list, usage
      table_ = {{1014, 0x30}, {1062, 0x12}, {1041, 0x12}};
      columns_ = {{1014, {1069}}};
      break;
    case IDD_PAGE_WINDOW:  // window options
      table_ = {{1076, 0x30}};
      break;
    case IDD_PAGE_INSTALL_INFO:  // three lists and their buttons
      table_ = {{1036, 0x10}, {1037, 0x10}, {1038, 0x10}, {1132, 0x1}, {1133, 0x1}, {1134, 0x1}, {1135, 0x1},
                {1138, 0x1}, {1136, 0x1}, {1137, 0x1}, {1105, 0x1}, {1106, 0x1}, {1067, 0x1}};
      columns_ = {{1036, {1067, 1068, 1118, 1119}}, {1037, {1210, 1211, 1119}}, {1038, {1067, 1212, 1119}}};
      break;
    case IDD_PAGE_UNINSTALL:  // uninstaller options
      table_ = {{1070, 0x30}};
      break;
    default:
      break;
  }
}

bool CPlainPage::OnInitPage() {
  for (const auto& [id, titles] : columns_) {
    auto* list = Controls().ItemAs<QTreeWidget>(id);
    if (!list) continue;
    QStringList headers;
    for (uint32_t t : titles) headers << QString::fromStdString(ResString(t));
    list->setColumnCount(static_cast<int>(headers.size()));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
  }
  return true;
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
    } else {
      // The Wizard texts page fills itself only on its own refreshes.
      page = new CPlainPage(this, idd, idd != IDD_PAGE_TEXTS);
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

}  // namespace kyp
