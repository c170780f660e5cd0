#include "patch/app/sheet.h"

#include <QComboBox>
#include <QTabBar>
#include <QTreeWidget>

#include "patch/app/buildpage.h"
#include "patch/app/document.h"
#include "patch/app/filespage.h"
#include "patch/app/optionspage.h"
#include "patch/app/textspage.h"
#include "platform/resources.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

CPatchPage::CPatchPage(CPatchSheet* sheet, uint32_t idd)
    : ui::CLayoutPage(Program::Fennick, idd, sheet), owner_(sheet) {}

void CPatchPage::MarkModified() {
  if (owner_ && owner_->GetDoc()) owner_->GetDoc()->SetModifiedFlag(true);
}

CPlainPatchPage::CPlainPatchPage(CPatchSheet* sheet, uint32_t idd) : CPatchPage(sheet, idd) {
  // The Files and Wizard texts pages refill only on their own refreshes; the options page on
  // every activation.
  sharedActivation_ = idd == IDD_OPTIONS_PAGE;
  switch (idd) {
    case IDD_FILES_PAGE:
      table_ = {{IDC_FILES_LIST, 0x30},        {IDC_FILES_NEW_DIR_LABEL, 0x1}, {IDC_FILES_NEW_DIR, 0x1},
                {IDC_FILES_NEW_DIR_BROWSE, 0x1}, {IDC_FILES_OLD_DIRS, 0x21},   {IDC_FILES_OLD_DIRS_LABEL, 0x1},
                {ID_OLDDIRS_ADD, 0x1},          {ID_OLDDIRS_REMOVE, 0x1},       {IDC_FILES_OPTIONS_FRAME, 0x3},
                {IDC_FILES_OPTIONS_PLACE, 0x3}};
      columns_ = {{IDC_FILES_LIST, {1065, 1066}}};
      break;
    default:
      break;
  }
}

bool CPlainPatchPage::OnInitPage() {
  for (const auto& [id, titles] : columns_) {
    auto* list = Controls().ItemAs<QTreeWidget>(id);
    if (list) ui::SetColumnTitles(list, titles);
  }
  return true;
}

CPatchSheet::CPatchSheet(QWidget* parent) : QTabWidget(parent) {
  connect(this, &QTabWidget::currentChanged, this, [this](int i) { OnCurrentChanged(i); });
}

CPatchSheet::~CPatchSheet() = default;

void CPatchSheet::CreatePages(CFennickDoc* doc) {
  doc_ = doc;
  for (uint32_t idd : kPageIds) {
    CPatchPage* page;
    if (idd == IDD_BUILD_PAGE) {
      buildPage_ = new CBuildPage(this);
      page = buildPage_;
    } else if (idd == IDD_FILES_PAGE) {
      page = new CFilesPage(this);
    } else if (idd == IDD_OPTIONS_PAGE) {
      page = new COptionsPage(this);
    } else if (idd == CWizardPagesPage::IDD) {
      page = new CWizardPagesPage(this);
    } else {
      page = new CPlainPatchPage(this, idd);
    }
    pages_.push_back(page);
    addTab(page, page->Caption());
  }
  initialised_ = true;
}

CPatchData* CPatchSheet::GetData() const { return doc_ ? doc_->Data() : nullptr; }

CPatchPage* CPatchSheet::Page(uint32_t idd) const {
  for (CPatchPage* p : pages_)
    if (p->GetIDD() == idd) return p;
  return nullptr;
}

CPatchPage* CPatchSheet::ActivePage() const { return qobject_cast<CPatchPage*>(currentWidget()); }

void CPatchSheet::OnCurrentChanged(int index) {
  if (!initialised_) return;
  if (auto* page = qobject_cast<CPatchPage*>(widget(index))) page->OnSetActive();
}

void CPatchSheet::StartBuild() {
  if (!buildPage_) return;
  setCurrentWidget(buildPage_);
  buildPage_->EnsureCreated();
  buildPage_->OnBuild();
}

void CPatchSheet::ClearBuildOutput() {
  if (initialised_ && buildPage_) buildPage_->OnClearOutput();
}

QSize CPatchSheet::DesignedSize() const {
  QSize page;
  for (CPatchPage* p : pages_) page = page.expandedTo(ui::TemplateBuilder::ClientSize(p->Template()));
  return QSize(page.width() + 4, page.height() + tabBar()->sizeHint().height() + 4);
}

}  // namespace kyp::fennick
