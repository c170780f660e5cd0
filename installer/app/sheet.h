// The project sheet: seven tabbed pages over the document's project, and the page base that
// fixes how a page is filled, stores edits, is laid out, reacts to preferences and finds help.
#pragma once

#include <QRect>
#include <QTabWidget>
#include <cstdint>
#include <vector>

#include "common/ui/dlglayout.h"
#include "common/ui/layoutpage.h"
#include "platform/ui/dialogmanager.h"
#include "resources/kyp/resource.h"
#include "platform/ui/prompts.h"

class QListWidget;

namespace kyp {

class CKSBDoc;
class CKSBSheet;
class CDataArray;
class CData;
class CBuildPage;
class CFilesPage;

class CBasePage : public ui::CLayoutPage {
  Q_OBJECT
 public:
  CBasePage(CKSBSheet* sheet, uint32_t idd);

  void MarkModified() override;
  CKSBSheet* Owner() const { return owner_; }

 protected:
  CKSBSheet* owner_;
};

class CKSBSheet : public QTabWidget {
  Q_OBJECT
 public:
  static constexpr uint32_t kPageIds[7] = {IDD_PAGE_FILES, IDD_PAGE_TEXTS, IDD_PAGE_WINDOW, IDD_PAGE_OPTIONS, IDD_PAGE_INSTALL_INFO, IDD_PAGE_UNINSTALL, IDD_PAGE_BUILD};

  explicit CKSBSheet(QWidget* parent = nullptr);
  ~CKSBSheet() override;

  void CreatePages(CKSBDoc* doc);
  bool IsInitialised() const { return initialised_; }
  CKSBDoc* GetDoc() const { return doc_; }
  void SetDocument(CKSBDoc* doc) { doc_ = doc; }
  CDataArray* GetDataArray() const;
  // The current version, null when the index is outside the versions.
  CData* GetCurrentData() const;
  const std::vector<CBasePage*>& Pages() const { return pages_; }
  CBasePage* Page(uint32_t idd) const;
  CBasePage* ActivePage() const;
  CBuildPage* BuildPage() const { return buildPage_; }
  CFilesPage* FilesPage() const { return filesPage_; }

  void StartBuild();
  void ClearBuildOutput();
  // Designed size of the sheet (tab bar and the largest page).
  QSize DesignedSize() const;

 private:
  void OnCurrentChanged(int index);

  std::vector<CBasePage*> pages_;
  CBuildPage* buildPage_ = nullptr;
  CFilesPage* filesPage_ = nullptr;
  CKSBDoc* doc_ = nullptr;
  bool initialised_ = false;
};

// Empties an edit list (a list widget) from the last item to the first.
void RemoveAllItems(QListWidget* list);

// The items of popup `index` of the pages' context menu, with the commands in `grayed` greyed.
std::vector<ui::PopupItem> PagePopup(int index, const std::vector<int>& grayed = {});

}  // namespace kyp
