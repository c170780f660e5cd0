/*
 * Shows the current version's INI entries, registry values and file strings in three lists, one
 * per Kind, and edits the matching arrays of the current data. Each row stores its array index in
 * a data role. InsertRow sets that index, Edit and Remove read it back, and Remove lowers the
 * indices of later rows after each erase so rows and array stay in step. Buttons, double clicks,
 * the Delete key and the context menu all lead to Add, Edit or Remove for the kind whose ids
 * matched in kIds. Every change marks the document modified, and UpdateFromData rebuilds all three
 * lists from the data.
 */
#include "installer/app/instinfopage.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTreeWidget>

#include "installer/app/assocdlg.h"
#include "installer/app/writeopdlgs.h"
#include "installer/model/project.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"

namespace kyp {

namespace {
// The control ids of one list: the list, its add, edit and remove buttons, and the number of its
// page popup menu passed to PagePopup.
struct ListIds {
  int list, add, edit, remove, popup;
};
// Indexed by Kind (ini, registry, file), so this order must match the enum; List,
// UpdateRemoveButton and OnCommand all index it with a Kind.
constexpr ListIds kIds[3] = {
    {IDC_INSTINFO_INI_LIST, IDC_INSTINFO_INI_ADD, IDC_INSTINFO_INI_EDIT, IDC_INSTINFO_INI_REMOVE, 4},
    {IDC_INSTINFO_REG_LIST, IDC_INSTINFO_REG_ADD, IDC_INSTINFO_REG_EDIT, IDC_INSTINFO_REG_REMOVE, 5},
    {IDC_INSTINFO_FILE_LIST, IDC_INSTINFO_FILE_ADD, IDC_INSTINFO_FILE_EDIT, IDC_INSTINFO_FILE_REMOVE, 6}};
constexpr int kDataRole = Qt::UserRole;

// The array index kept in column 0 of a row; a row without that data reads as 0.
size_t RowData(QTreeWidgetItem* row) { return row->data(0, kDataRole).toULongLong(); }
}  // namespace

CWriteInfoPage::CWriteInfoPage(CKSBSheet* sheet) : CBasePage(sheet, IDD) {
  // The lists widen with the page; the buttons keep their distance from the right edge.
  for (const ListIds& ids : kIds) {
    table_.push_back({ids.list, ui::kSizeX});
  }
  // The external-registry button has no entry in kIds, so it is listed here along with the others.
  for (int id : {IDC_INSTINFO_INI_ADD, IDC_INSTINFO_INI_EDIT, IDC_INSTINFO_INI_REMOVE, IDC_INSTINFO_REG_ADD,
                 IDC_INSTINFO_REG_ADD_EXTERNAL, IDC_INSTINFO_REG_EDIT, IDC_INSTINFO_REG_REMOVE, IDC_INSTINFO_FILE_ADD,
                 IDC_INSTINFO_FILE_EDIT, IDC_INSTINFO_FILE_REMOVE}) {
    table_.push_back({id, ui::kMoveX});
  }
}

QTreeWidget* CWriteInfoPage::List(Kind k) { return Controls().ItemAs<QTreeWidget>(kIds[k].list); }

bool CWriteInfoPage::OnInitPage() {
  const std::vector<uint32_t> titles[3] = {
      {IDS_INSTINFO_COL_FILE_NAME, IDS_INSTINFO_COL_SECTION, IDS_INSTINFO_COL_ENTRY, IDS_INSTINFO_COL_STRING},
      {IDS_INSTINFO_COL_KEY, IDS_INSTINFO_COL_VALUE_NAME, IDS_INSTINFO_COL_STRING},
      {IDS_INSTINFO_COL_FILE_NAME, IDS_INSTINFO_COL_OFFSET, IDS_INSTINFO_COL_STRING}};
  // Each column gets the list's content width divided by its number; for example, a 600-pixel INI
  // list gets columns of 300, 100, 100 and 100.
  const std::vector<int> parts[3] = {{2, 6, 6, 6}, {2, 4, 4}, {2, 4, 4}};  // width = W / part
  for (int k = 0; k < 3; ++k) {
    QTreeWidget* list = List(Kind(k));
    if (!list) continue;
    ui::SetColumnTitles(list, titles[k]);
    // With stretching off, FitLastColumns sizes the last column itself when the page is resized.
    list->header()->setStretchLastSection(false);
    const int w = list->contentsRect().width();
    for (size_t c = 0; c < parts[k].size(); ++c) list->setColumnWidth(int(c), w / parts[k][c]);
    // The list receives key presses (Delete) and its viewport receives context-menu events;
    // eventFilter handles both.
    list->installEventFilter(this);
    list->setContextMenuPolicy(Qt::DefaultContextMenu);
    list->viewport()->installEventFilter(this);
  }
  UpdateFromData();
  return true;
}

// Zero without a current version, so the loops and the add index then see an empty array.
size_t CWriteInfoPage::Count(Kind k) const {
  const CData* v = owner_->GetCurrentData();
  if (!v) return 0;
  return k == kIni ? v->iniOps.size() : k == kReg ? v->regOps.size() : v->fileOps.size();
}

// Expects a current version and an index below Count(k); neither is checked here.
QStringList CWriteInfoPage::RowTexts(Kind k, size_t i) const {
  const CData* v = owner_->GetCurrentData();
  QStringList t;
  if (k == kIni) {
    const CIniInfo& op = v->iniOps[i];
    t << ui::Q(op.file) << ui::Q(op.section) << ui::Q(op.entry) << ui::Q(op.value);
  } else if (k == kReg) {
    const CRegInfo& op = v->regOps[i];
    t << ui::Q(op.GetDisplayKey()) << ui::Q(op.valueName) << ui::Q(op.data);
  } else {
    const CFileInfo& op = v->fileOps[i];
    std::string position;
    // Appended strings show no position. Position kind 1 shows its text in quotes (abc becomes
    // "abc"); other kinds show it bare.
    if (!(op.flags & CFileInfo::kAppend))
      position = op.positionKind == 1 ? "\"" + op.positionText + "\"" : op.positionText;
    t << ui::Q(op.file) << ui::Q(position) << ui::Q(op.text);
  }
  return t;
}

void CWriteInfoPage::InsertRow(Kind k, size_t index) {
  QTreeWidget* list = List(k);
  if (!list) return;
  auto* row = new QTreeWidgetItem(RowTexts(k, index));
  row->setData(0, kDataRole, qulonglong(index));
  // An index past the last row appends; for example, index 5 in a three-row list goes to position
  // 3.
  list->insertTopLevelItem(int(std::min<size_t>(index, size_t(list->topLevelItemCount()))), row);
}

void CWriteInfoPage::UpdateFromData() {
  if (!owner_->GetCurrentData()) return;
  for (int k = 0; k < 3; ++k) {
    QTreeWidget* list = List(Kind(k));
    if (!list) continue;
    list->clear();
    for (size_t i = 0; i < Count(Kind(k)); ++i) InsertRow(Kind(k), i);
    UpdateRemoveButton(Kind(k));
  }
}

void CWriteInfoPage::UpdateRemoveButton(Kind k) {
  QTreeWidget* list = List(k);
  Controls().Enable(kIds[k].remove, list && !list->selectedItems().isEmpty());
}

// An index equal to the count means adding. The dialog works on a copy, and the array changes only
// when the dialog is accepted.
bool CWriteInfoPage::RunEditor(Kind k, size_t index) {
  CData* v = owner_->GetCurrentData();
  const bool add = index == Count(k);
  if (k == kIni) {
    CIniInfoDlg dlg(add ? CIniInfo() : v->iniOps[index], window());
    if (RunModal(dlg) != QDialog::Accepted) return false;
    if (add) v->iniOps.push_back(dlg.info);
    else v->iniOps[index] = dlg.info;
  } else if (k == kReg) {
    CRegInfoDlg dlg(add ? CRegInfo() : v->regOps[index], window());
    if (RunModal(dlg) != QDialog::Accepted) return false;
    if (add) v->regOps.push_back(dlg.info);
    else v->regOps[index] = dlg.info;
  } else {
    // The file-string editor also receives the version's source folders.
    CFileInfoDlg dlg(add ? CFileInfo() : v->fileOps[index], v->sourceFolders, window());
    if (RunModal(dlg) != QDialog::Accepted) return false;
    if (add) v->fileOps.push_back(dlg.info);
    else v->fileOps[index] = dlg.info;
  }
  return true;
}

void CWriteInfoPage::Add(Kind k) {
  if (!owner_->GetCurrentData()) return;
  const size_t index = Count(k);
  if (!RunEditor(k, index)) return;
  // The new element is last in the array, so its row is placed at the end and scrolled to by that
  // same index.
  InsertRow(k, index);
  QTreeWidget* list = List(k);
  list->setFocus();
  list->scrollToItem(list->topLevelItem(int(index)));
  MarkModified();
}

void CWriteInfoPage::Edit(Kind k) {
  QTreeWidget* list = List(k);
  if (!owner_->GetCurrentData() || !list) return;
  QTreeWidgetItem* row = nullptr;
  // Only the first selected row, in list order, is edited.
  for (int i = 0; i < list->topLevelItemCount() && !row; ++i)
    if (list->topLevelItem(i)->isSelected()) row = list->topLevelItem(i);
  if (!row) return;
  const size_t index = RowData(row);
  // A row whose stored index is out of range is skipped, as is a cancelled edit.
  if (index >= Count(k) || !RunEditor(k, index)) return;
  const QStringList texts = RowTexts(k, index);
  // The row keeps its index; only its texts are refreshed.
  for (int c = 0; c < texts.size(); ++c) row->setText(c, texts[c]);
  MarkModified();
}

void CWriteInfoPage::Remove(Kind k) {
  CData* v = owner_->GetCurrentData();
  QTreeWidget* list = List(k);
  if (!v || !list) return;
  int pos = 0;
  while (pos < list->topLevelItemCount()) {
    QTreeWidgetItem* row = list->topLevelItem(pos);
    if (!row->isSelected()) {
      ++pos;
      continue;
    }
    const size_t index = RowData(row);
    // A row with an out-of-range index is taken out of the list without touching the array.
    if (index < Count(k)) {
      if (k == kIni) v->iniOps.erase(v->iniOps.begin() + ptrdiff_t(index));
      else if (k == kReg) v->regOps.erase(v->regOps.begin() + ptrdiff_t(index));
      else v->fileOps.erase(v->fileOps.begin() + ptrdiff_t(index));
    }
    delete list->takeTopLevelItem(pos);
    // Later rows drop by one. Example: rows 0, 1 and 2 with 0 and 1 selected: removing index 0
    // renumbers the rest to 0 and 1, pos stays 0, and the old row 1 (now index 0) is removed next.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* other = list->topLevelItem(i);
      if (RowData(other) > index) other->setData(0, kDataRole, qulonglong(RowData(other) - 1));
    }
    MarkModified();
    // The search goes on at the position the removed row held.
  }
  UpdateRemoveButton(k);
}

// Registry operations come from the file association dialog, are shown in a list dialog for
// confirmation, and only then are merged into the version's registry operations.
void CWriteInfoPage::AddExternal() {
  CData* v = owner_->GetCurrentData();
  if (!v) return;
  CRegInfoArray ops;
  CFileAssocDlg assoc(ops, window());
  if (RunModal(assoc) != QDialog::Accepted) return;
  CRegListDlg confirm(ops, window());
  if (RunModal(confirm) != QDialog::Accepted) return;
  const MergeResult merged = MergeRegistryOps(*v, ops);
  // When the merge changed nothing, the lists are not rebuilt and the document stays unmodified.
  if (merged.appended.empty() && merged.replaced.empty() && !merged.keysAdded) return;
  UpdateFromData();
  QTreeWidget* list = List(kReg);
  // After the rebuild, row positions equal array indices, so the highest appended or replaced
  // index is scrolled to; when only keys were added this is row 0.
  size_t last = 0;
  for (size_t i : merged.appended) last = std::max(last, i);
  for (size_t i : merged.replaced) last = std::max(last, i);
  if (list && list->topLevelItem(int(last))) {
    list->setFocus();
    list->scrollToItem(list->topLevelItem(int(last)));
  }
  MarkModified();
}

void CWriteInfoPage::ContextMenu(Kind k, QPoint globalPos) {
  QTreeWidget* list = List(k);
  if (!owner_->GetCurrentData() || !list) return;
  const bool selected = !list->selectedItems().isEmpty();
  std::vector<int> grayed;
  // With no selection, the edit and remove entries are grayed.
  if (!selected) grayed = {kIds[k].edit, kIds[k].remove};
  const int command = ui::Prompts().PopupMenu(this, PagePopup(kIds[k].popup, grayed), globalPos);
  // A result of 0 means nothing was chosen; a chosen command goes through OnCommand as a click,
  // taking the same path as the buttons.
  if (command) OnCommand(command, ui::Notify::Clicked);
}

void CWriteInfoPage::OnCommand(int id, ui::Notify code) {
  if (!HasWindow()) return;
  for (int k = 0; k < 3; ++k) {
    const ListIds& ids = kIds[k];
    // The first kind whose ids match handles the command and ends the search.
    if (code == ui::Notify::Clicked) {
      if (id == ids.add) return Add(Kind(k));
      if (id == ids.edit) return Edit(Kind(k));
      if (id == ids.remove) return Remove(Kind(k));
    } else if (id == ids.list && code == ui::Notify::DblClk) {
      return Edit(Kind(k));
    } else if (id == ids.list && code == ui::Notify::SelChange) {
      return UpdateRemoveButton(Kind(k));
    }
  }
  if (id == IDC_INSTINFO_REG_ADD_EXTERNAL && code == ui::Notify::Clicked) AddExternal();
}

bool CWriteInfoPage::eventFilter(QObject* watched, QEvent* e) {
  for (int k = 0; k < 3; ++k) {
    QTreeWidget* list = List(Kind(k));
    if (!list) continue;
    // Delete removes that list's selected rows and consumes the key.
    if (watched == list && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
      Remove(Kind(k));
      return true;
    }
    if (watched == list->viewport() && e->type() == QEvent::ContextMenu) {
      ContextMenu(Kind(k), static_cast<QContextMenuEvent*>(e)->globalPos());
      return true;
    }
  }
  return CBasePage::eventFilter(watched, e);
}

void CWriteInfoPage::resizeEvent(QResizeEvent* e) {
  CBasePage::resizeEvent(e);
  // An empty size, as while hidden or minimized, leaves the columns as they are.
  if (HasWindow() && !e->size().isEmpty()) FitLastColumns();
}

void CWriteInfoPage::FitLastColumns() {
  for (int k = 0; k < 3; ++k) {
    QTreeWidget* list = List(Kind(k));
    if (!list || list->columnCount() == 0) continue;
    int others = 0;
    for (int c = 0; c + 1 < list->columnCount(); ++c) others += list->columnWidth(c);
    const int rest = list->viewport()->width() - others;
    // The last column takes whatever the viewport has beyond the other columns; when they already
    // fill it, its width stays as it is.
    if (rest > 0) list->setColumnWidth(list->columnCount() - 1, rest);
  }
}

}  // namespace kyp
