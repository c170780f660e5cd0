// Pieces that pages of the project sheet share: a tabbed option sheet set into a page over a
// placeholder control (the Uninstaller and Window pages), and the 32 x 32 icon preview.
#pragma once

#include <QTabWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ui/layoutpage.h"
#include "installer/app/sheet.h"

class QLabel;

namespace kyp {

class CChildSheet : public QTabWidget {
  Q_OBJECT
 public:
  explicit CChildSheet(CBasePage* owner);

  CDataArray* GetDataArray() const;
  // The project sheet's current version, null when there is none.
  CData* GetCurrentData() const;
  CBasePage* OwnerPage() const { return ownerPage_; }
  ui::CLayoutPage* ActivePage() const;
  // Refills the active page from the project.
  void UpdateActivePage();
  // Puts the sheet on the rectangle of the owner page's control `placeholderId`.
  void PlaceOver(int placeholderId);

 protected:
  // Keeps the project sheet and adds the pages as tabs, in order; the first page is activated
  // when the sheet is first shown.
  void AddTabs(CKSBSheet* mainSheet, const std::vector<ui::CLayoutPage*>& pages);
  void keyPressEvent(QKeyEvent* e) override;

 private:
  CBasePage* ownerPage_;
  CKSBSheet* main_ = nullptr;
};

// A page of a child sheet: its changes mark the document modified through the owner page.
class CChildSheetPage : public ui::CLayoutPage {
  Q_OBJECT
 public:
  CChildSheetPage(CChildSheet* sheet, uint32_t idd);
  void MarkModified() override;

 protected:
  CChildSheet* childSheet_;
};

// Shows the icon file `path` at 32 x 32 in `preview`, or the program's icon `ownIconId` when the
// path is empty. Returns whether an icon is shown (a file that cannot be loaded shows none).
bool ShowIconPreview(QLabel* preview, const std::string& path, uint32_t ownIconId);

// The open-file dialog with the filter of string `filterId` and a default extension, starting at
// `path`; true with the chosen file in `path` on OK.
bool ChooseFile(QWidget* parent, uint32_t filterId, const char* extension, bool mustExist, std::string& path);

}  // namespace kyp
