/*
 * Builds the patch settings sheet. CreatePages makes one page per entry of kPageIds, using the
 * dedicated classes for the build, files, options and CWizardPagesPage ids and CPlainPatchPage for
 * any other id. It then hands the pages to the base together with the build page. CPlainPatchPage
 * carries a resize table and list column titles only for the files page id. GetData reaches the
 * settings through the sheet's document.
 */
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
    : ui::CSheetPage(Program::Fennick, idd, sheet), owner_(sheet) {}

CPlainPatchPage::CPlainPatchPage(CPatchSheet* sheet, uint32_t idd) : CPatchPage(sheet, idd) {
  // The Files and Wizard texts pages refill only on their own refreshes; the options page on
  // every activation.
  sharedActivation_ = idd == IDD_OPTIONS_PAGE;
  // Only the files page id fills table_ and columns_. For other ids table_ stays empty, so
  // GetLayoutTable returns null.
  switch (idd) {
    case IDD_FILES_PAGE:
      // The list grows in both directions, and the right-hand controls move with the right edge.
      // The old-directories list also grows in height, and the options frame and its placeholder
      // move with the bottom-right corner.
      table_ = {{IDC_FILES_LIST, ui::kSizeX | ui::kSizeY},
                {IDC_FILES_NEW_DIR_LABEL, ui::kMoveX},
                {IDC_FILES_NEW_DIR, ui::kMoveX},
                {IDC_FILES_NEW_DIR_BROWSE, ui::kMoveX},
                {IDC_FILES_OLD_DIRS, ui::kMoveX | ui::kSizeY},
                {IDC_FILES_OLD_DIRS_LABEL, ui::kMoveX},
                {ID_OLDDIRS_ADD, ui::kMoveX},
                {ID_OLDDIRS_REMOVE, ui::kMoveX},
                {IDC_FILES_OPTIONS_FRAME, ui::kMoveX | ui::kMoveY},
                {IDC_FILES_OPTIONS_PLACE, ui::kMoveX | ui::kMoveY}};
      columns_ = {{IDC_FILES_LIST, {IDS_FILES_COL_FILE, IDS_FILES_COL_OPTIONS}}};
      break;
    default: break;
  }
}

bool CPlainPatchPage::OnInitPage() {
  // Titles each listed tree; a list missing from the dialog is skipped.
  for (const auto& [id, titles] : columns_) {
    auto* list = Controls().ItemAs<QTreeWidget>(id);
    if (list) ui::SetColumnTitles(list, titles);
  }
  return true;
}

CPatchSheet::CPatchSheet(QWidget* parent) : CSheetOf(parent) {}

CPatchSheet::~CPatchSheet() = default;

void CPatchSheet::CreatePages(CFennickDoc* doc) {
  // The document is set before the pages are made and added.
  SetDocument(doc);
  std::vector<ui::CSheetPage*> pages;
  CBuildPage* build = nullptr;
  for (uint32_t idd : kPageIds) {
    ui::CSheetPage* page;
    if (idd == IDD_BUILD_PAGE) {
      build = new CBuildPage(this);
      page = build;
    } else if (idd == IDD_FILES_PAGE) {
      page = new CFilesPage(this);
    } else if (idd == IDD_OPTIONS_PAGE) {
      page = new COptionsPage(this);
    } else if (idd == CWizardPagesPage::IDD) {
      page = new CWizardPagesPage(this);
    } else {
      page = new CPlainPatchPage(this, idd);
    }
    pages.push_back(page);
  }
  // The build page is passed apart from the list, and BuildPage later casts BuildPageBase back to
  // CBuildPage.
  AddPages(pages, build);
}

CPatchData* CPatchSheet::GetData() const { return GetDoc() ? GetDoc()->Data() : nullptr; }

// The static_cast relies on the page given to AddPages being the CBuildPage that CreatePages
// makes.
CBuildPage* CPatchSheet::BuildPage() const { return static_cast<CBuildPage*>(BuildPageBase()); }

}  // namespace kyp::fennick
