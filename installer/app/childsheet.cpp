/*
 * Implements the tab sheet set into a page. AddTabs adds its pages with signals blocked, and each
 * tab change activates the page shown. Pages read the project through the main sheet that AddTabs
 * stores; before that call the data getters return null. Child pages pass modification marks on to
 * the owning page, and two helpers wrap the shared icon preview and the open-file dialog.
 */
#include "installer/app/childsheet.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>

#include "common/ui/creditsctrl.h"
#include "common/ui/iconpreview.h"
#include "platform/text.h"
#include "platform/ui/help.h"
#include "platform/ui/prompts.h"

namespace kyp {

CChildSheet::CChildSheet(CBasePage* owner) : QTabWidget(owner), ownerPage_(owner) {
  connect(this, &QTabWidget::currentChanged, this, [this](int i) {
    // Each tab switch lets the newly shown page refresh itself; switches made inside AddTabs are
    // blocked.
    if (auto* page = qobject_cast<ui::CLayoutPage*>(widget(i))) page->OnSetActive();
  });
}

void CChildSheet::AddTabs(CKSBSheet* mainSheet, const std::vector<ui::CLayoutPage*>& pages) {
  main_ = mainSheet;
  const QSignalBlocker quiet(this);  // the first page is activated when the sheet is shown
  for (ui::CLayoutPage* p : pages) addTab(p, p->Caption());
}

CDataArray* CChildSheet::GetDataArray() const { return main_ ? main_->GetDataArray() : nullptr; }

CData* CChildSheet::GetCurrentData() const { return main_ ? main_->GetCurrentData() : nullptr; }

ui::CLayoutPage* CChildSheet::ActivePage() const { return qobject_cast<ui::CLayoutPage*>(currentWidget()); }

void CChildSheet::UpdateActivePage() {
  // With no page as the current widget, nothing is refreshed.
  if (ui::CLayoutPage* p = ActivePage()) {
    p->EnsureCreated();
    p->UpdateFromData();
  }
}

void CChildSheet::PlaceOver(int placeholderId) {
  QWidget* placeholder = ownerPage_->Controls().Item(placeholderId);
  // A missing placeholder leaves the sheet where it is.
  if (!placeholder) return;
  // The geometry is copied once, so the sheet does not follow later moves of the placeholder;
  // raise puts it above the placeholder.
  setGeometry(placeholder->geometry());
  raise();
}

void CChildSheet::keyPressEvent(QKeyEvent* e) {
  // F1 opens the active page's help, and every other key goes to the tab widget.
  if (e->key() == Qt::Key_F1 && ActivePage()) {
    ui::ShowHelp(ActivePage()->HelpContext());
    return;
  }
  QTabWidget::keyPressEvent(e);
}

CChildSheetPage::CChildSheetPage(CChildSheet* sheet, uint32_t idd)
    : ui::CLayoutPage(Program::Kyp, idd, sheet), childSheet_(sheet) {}

void CChildSheetPage::MarkModified() {
  // A sheet without an owner page drops the mark.
  if (childSheet_->OwnerPage()) childSheet_->OwnerPage()->MarkModified();
}

bool ShowIconPreview(QLabel* preview, const std::string& path, uint32_t ownIconId) {
  return ui::ShowIconPreview(preview, Program::Kyp, path, ownIconId);
}

bool ChooseFile(QWidget* parent, uint32_t filterId, const char* extension, bool mustExist, std::string& path) {
  ui::FileDialogOptions o;
  o.filter = ResString(filterId);
  o.defaultExtension = extension;
  o.mustExist = mustExist;
  // The dialog starts in the folder and on the file name of the path passed in.
  o.initialFolder = hostpath::Folder(path);
  o.initialName = hostpath::FileName(path);
  return ui::Prompts().OpenFile(parent, o, path);
}

}  // namespace kyp
