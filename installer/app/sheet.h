// The project sheet: seven tabbed pages over the document's project, each reaching the project
// and its current version through the sheet.
#pragma once

#include <cstdint>
#include <vector>

#include "common/ui/sheet.h"
#include "platform/ui/dialogmanager.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {

class CKSBDoc;
class CKSBSheet;
class CDataArray;
class CData;
class CBuildPage;
class CFilesPage;

class CBasePage : public ui::CSheetPage {
  Q_OBJECT
 public:
  CBasePage(CKSBSheet* sheet, uint32_t idd);

  CKSBSheet* Owner() const { return owner_; }

 protected:
  CKSBSheet* owner_;
};

class CKSBSheet : public ui::CSheetOf<CKSBDoc> {
  Q_OBJECT
 public:
  static constexpr uint32_t kPageIds[7] = {IDD_PAGE_FILES,        IDD_PAGE_TEXTS,     IDD_PAGE_WINDOW, IDD_PAGE_OPTIONS,
                                           IDD_PAGE_INSTALL_INFO, IDD_PAGE_UNINSTALL, IDD_PAGE_BUILD};

  explicit CKSBSheet(QWidget* parent = nullptr);
  ~CKSBSheet() override;

  void CreatePages(CKSBDoc* doc);
  CDataArray* GetDataArray() const;
  // The current version, null when the index is outside the versions.
  CData* GetCurrentData() const;
  CBuildPage* BuildPage() const;
  CFilesPage* FilesPage() const { return filesPage_; }

 private:
  CFilesPage* filesPage_ = nullptr;
};

// The items of popup `index` of the pages' context menu, with the commands in `grayed` greyed.
std::vector<ui::PopupItem> PagePopup(int index, const std::vector<int>& grayed = {});

}  // namespace kyp
