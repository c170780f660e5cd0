/*
 * Builds the seven tabbed pages of the project sheet, gives each page a way to reach the
 * document's project and its current version, and turns the pages' context-menu resource into
 * popup items. Pages reach the data only through the sheet's GetDataArray and GetCurrentData,
 * which return null while no document is set. For that reason CreatePages sets the document before
 * it constructs the pages.
 */
#include "installer/app/sheet.h"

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
#include "platform/resources.h"
#include "platform/ui/help.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {

CBasePage::CBasePage(CKSBSheet* sheet, uint32_t idd) : ui::CSheetPage(Program::Kyp, idd, sheet), owner_(sheet) {}

CKSBSheet::CKSBSheet(QWidget* parent) : CSheetOf(parent) {}

CKSBSheet::~CKSBSheet() = default;

void CKSBSheet::CreatePages(CKSBDoc* doc) {
  SetDocument(doc);
  std::vector<ui::CSheetPage*> pages;
  CBuildPage* build = nullptr;
  // Pages are created in kPageIds order. The build page is kept to hand to AddPages, and the files
  // page is kept for FilesPage().
  for (uint32_t idd : kPageIds) {
    ui::CSheetPage* page;
    if (idd == IDD_PAGE_BUILD) {
      build = new CBuildPage(this);
      page = build;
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
    pages.push_back(page);
  }
  AddPages(pages, build);
}

CDataArray* CKSBSheet::GetDataArray() const { return GetDoc() ? &GetDoc()->project : nullptr; }

CData* CKSBSheet::GetCurrentData() const {
  CDataArray* p = GetDataArray();
  // Both ends are guarded. For example, with two versions a currentVersion of -1 or 2 gives null
  // instead of an element.
  if (!p || p->currentVersion < 0 || static_cast<size_t>(p->currentVersion) >= p->versions.size()) return nullptr;
  return &p->versions[p->currentVersion];
}

CBuildPage* CKSBSheet::BuildPage() const { return static_cast<CBuildPage*>(BuildPageBase()); }

namespace {
ui::PopupItem ToPopupItem(const MenuItem& m, const std::vector<int>& grayed) {
  ui::PopupItem item;
  // Separators and submenu headers get command 0, which the variable menus skip. Submenus are
  // converted recursively into children.
  item.command = m.separator || m.popup ? 0 : int(m.id);
  item.text = m.separator ? std::string() : m.text;
  // An item is disabled when the resource greys it or when its command is in `grayed`.
  item.enabled = !m.grayed() && std::find(grayed.begin(), grayed.end(), item.command) == grayed.end();
  item.checked = m.checked();
  for (const MenuItem& child : m.children) item.children.push_back(ToPopupItem(child, grayed));
  return item;
}
}  // namespace

std::vector<ui::PopupItem> PagePopup(int index, const std::vector<int>& grayed) {
  MenuTemplate menu;
  // A menu template that fails to load, or an index outside its top-level popups, gives an empty
  // list.
  if (!LoadMenuTemplate(Program::Kyp, IDR_PAGE_MENUS, menu) || index < 0 || size_t(index) >= menu.items.size())
    return {};
  std::vector<ui::PopupItem> items;
  for (const MenuItem& m : menu.items[size_t(index)].children) items.push_back(ToPopupItem(m, grayed));
  return items;
}

}  // namespace kyp
