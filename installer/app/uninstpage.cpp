/*
 * Builds the uninstaller page: the uninstall file name and the project's uninstaller icon on the
 * page itself, plus a child sheet with three tabs for options, uninstaller texts and registry keys
 * to delete. Each tab reads and writes the current version's CData. Which controls are enabled
 * depends on two tests: whether the uninstall file name is non-empty, and whether the
 * kAddToExistingUninstaller flag is also clear. So a change of the file name refreshes the active
 * tab, and a change of either option flag refreshes the page. Text fields are written only when
 * their text differs from the stored one, so refilling them never marks the document.
 */
#include "installer/app/uninstpage.h"

#include <QAbstractItemDelegate>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "common/fileutil.h"
#include "common/ui/textlist.h"
#include "installer/app/filespage.h"
#include "installer/app/textspage.h"
#include "installer/app/writeopdlgs.h"
#include "installer/model/project.h"
#include "platform/host.h"
#include "platform/text.h"
#include "platform/ui/prompts.h"

namespace kyp {

namespace {
constexpr int kDataRole = Qt::UserRole;

// Trims spaces and tabs only, at both ends. For example, two spaces, "ab" and a tab become "ab",
// and an all-blank text becomes empty.
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Whether the version has an uninstaller, and whether it brings its own (not only adding to
// an existing one).
bool HasUninstaller(const CData* v) { return v && !v->uninstallFile.empty(); }
// An uninstaller of its own needs a file name and no kAddToExistingUninstaller flag, so adding to
// an existing uninstaller disables the controls that only a separate uninstaller uses.
bool OwnUninstaller(const CData* v) {
  return HasUninstaller(v) && !(v->installOptions & installopt::kAddToExistingUninstaller);
}

void SetBit(uint32_t& flags, uint32_t bit, bool on) {
  if (on) flags |= bit;
  else flags &= ~bit;
}

// Returns the selected top-level rows in list order, collected before any of them is deleted.
std::vector<QTreeWidgetItem*> SelectedRows(QTreeWidget* list) {
  std::vector<QTreeWidgetItem*> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->isSelected()) rows.push_back(list->topLevelItem(i));
  return rows;
}

}  // namespace

// ---- the sheet ----

CUnOptSheet::CUnOptSheet(CUninstPage* owner) : CChildSheet(owner), owner_(owner) {}

void CUnOptSheet::AddPages(CKSBSheet* mainSheet) {
  // The three tabs, in tab order: options, texts and registry keys.
  pages_ = {new CUnOptOptions(this), new CUnOptTexts(this), new CUnOptKeys(this)};
  AddTabs(mainSheet, {pages_.begin(), pages_.end()});
}

CUnOptPage::CUnOptPage(CUnOptSheet* sheet, uint32_t idd) : CChildSheetPage(sheet, idd), sheet_(sheet) {}

// ---- options ----

CUnOptOptions::CUnOptOptions(CUnOptSheet* sheet) : CUnOptPage(sheet, IDD_UNOPT_OPTIONS) {
  // Links the variables button to the other-files field, using the kPopupFolders popup.
  vars_.Add(IDC_UNOPT_OTHER_FILES_VARS, IDC_UNOPT_OTHER_FILES, kPopupFolders);
}

bool CUnOptOptions::OnInitPage() {
  UpdateFromData();
  return true;
}

// Setting each field raises its change notification, but OnCommand finds the text equal to the
// stored one and marks nothing.
void CUnOptOptions::UpdateFromData() {
  CData* v = Data();
  if (!v) return;
  ui::ControlMap& c = Controls();
  c.SetText(IDC_UNOPT_START_FOLDER, v->uninstallStartMenu);
  c.SetText(IDC_UNOPT_SHORTCUT, v->uninstallShortcut);
  c.SetText(IDC_UNOPT_OTHER_FILES, v->uninstallOtherFiles);
  c.SetText(IDC_UNOPT_RUN_BEFORE, v->runBeforeUninstall);
  c.SetText(IDC_UNOPT_URL_AFTER, v->urlAfterUninstall);
  c.SetCheck(IDC_UNOPT_ALL_USERS, (v->installOptions & installopt::kUninstallMenuAllUsers) ? 1 : 0);
  c.SetCheck(IDC_UNOPT_ADD_TO_EXISTING, (v->installOptions & installopt::kAddToExistingUninstaller) ? 1 : 0);
  c.SetCheck(IDC_UNOPT_CONTROL_PANEL, (v->installOptions & installopt::kControlPanelEntry) ? 1 : 0);
  // Bit 1 of uninstallFlags backs the Wait check here and in OnCommand.
  c.SetCheck(IDC_UNOPT_WAIT, (v->uninstallFlags & 1) ? 1 : 0);
  UpdateEnables();
}

void CUnOptOptions::UpdateEnables() {
  const CData* v = Data();
  ui::ControlMap& c = Controls();
  // The start menu, shortcut and control panel controls need an uninstaller of its own. The
  // other-files field and the add-to-existing option only need an uninstall file.
  for (int id : {IDC_UNOPT_START_FOLDER, IDC_UNOPT_SHORTCUT, IDC_UNOPT_CONTROL_PANEL}) c.Enable(id, OwnUninstaller(v));
  for (int id : {IDC_UNOPT_OTHER_FILES, IDC_UNOPT_ADD_TO_EXISTING}) c.Enable(id, HasUninstaller(v));
}

void CUnOptOptions::OnCommand(int id, ui::Notify code) {
  CData* v = Data();
  if (!v || !HasWindow()) return;
  ui::ControlMap& c = Controls();
  if (code == ui::Notify::Changed) {
    // Each edit field maps to its string in CData; change notifications from any other id are
    // ignored.
    std::string* field = id == IDC_UNOPT_START_FOLDER  ? &v->uninstallStartMenu
                         : id == IDC_UNOPT_SHORTCUT    ? &v->uninstallShortcut
                         : id == IDC_UNOPT_OTHER_FILES ? &v->uninstallOtherFiles
                         : id == IDC_UNOPT_RUN_BEFORE  ? &v->runBeforeUninstall
                         : id == IDC_UNOPT_URL_AFTER   ? &v->urlAfterUninstall
                                                       : nullptr;
    if (!field) return;
    const std::string text = c.GetText(id);
    if (text == *field) return;
    *field = text;
    MarkModified();
    return;
  }
  if (code != ui::Notify::Clicked) return;
  // This is read on every click, but only the checkbox cases use it.
  const bool on = c.GetCheck(id) == 1;
  switch (id) {
    case IDC_UNOPT_WAIT: SetBit(v->uninstallFlags, 1, on); break;
    case IDC_UNOPT_CONTROL_PANEL: SetBit(v->installOptions, installopt::kControlPanelEntry, on); break;
    case IDC_UNOPT_ADD_TO_EXISTING:
    case IDC_UNOPT_ALL_USERS:
      SetBit(
          v->installOptions,
          id == IDC_UNOPT_ADD_TO_EXISTING ? installopt::kAddToExistingUninstaller : installopt::kUninstallMenuAllUsers,
          on);
      // Both flags feed OwnUninstaller, so this tab's enables and the owning page's icon controls
      // are recomputed.
      UpdateEnables();
      sheet_->Owner()->UpdateFromData();  // its icon controls depend on these
      break;
    case IDC_UNOPT_OTHER_FILES_VARS:
      vars_.OnButton(this, c, id);  // the field's change handler stores the text
      break;
    // OnBrowseProgram marks the document itself, and only when a program was chosen, so this case
    // returns before the MarkModified below. Unknown ids return as well.
    case IDC_UNOPT_RUN_BROWSE: OnBrowseProgram(); return;
    default: return;
  }
  MarkModified();
}

void CUnOptOptions::OnBrowseProgram() {
  CData* v = Data();
  ui::FileDialogOptions o;
  o.filter = ResString(IDS_EXE_FILTER);
  o.defaultExtension = "exe";
  o.mustExist = true;
  const std::string current = Controls().GetText(IDC_UNOPT_RUN_BEFORE);
  // The file dialog starts at the current program resolved inside the first source folder, or else
  // at that folder.
  if (!current.empty() && !v->sourceFolders.empty()) {
    const std::string full = PathInSourceFolder(current, v->sourceFolders.front());
    o.initialFolder = hostpath::Folder(full);
    o.initialName = hostpath::FileName(full);
  } else if (!v->sourceFolders.empty()) {
    o.initialFolder = v->sourceFolders.front();
  }
  std::string path;
  if (!ui::Prompts().OpenFile(this, o, path)) return;
  // Only a file inside one of the source folders is accepted. The name returned for it is stored
  // and shown, and setting the field's text then finds it already stored.
  const std::optional<std::string> name = NameInSourceFolders(v->sourceFolders, path);
  if (!name) {
    ui::Prompts().MessageBox(this, ResString(IDS_FOPT_NOT_IN_SOURCES), mb::OK);
    return;
  }
  v->runBeforeUninstall = *name;
  Controls().SetText(IDC_UNOPT_RUN_BEFORE, *name);
  MarkModified();
}

// ---- texts ----

CUnOptTexts::CUnOptTexts(CUnOptSheet* sheet) : CUnOptPage(sheet, IDD_UNOPT_TEXTS) {}

QTreeWidget* CUnOptTexts::List() { return Controls().ItemAs<QTreeWidget>(IDC_UNOPT_TEXT_LIST); }

bool CUnOptTexts::OnInitPage() {
  // The list opens its rows itself, as the wizard texts list does: a click on the selected row, a
  // double click, F2.
  if (QTreeWidget* list = List())
    ui::SetUpWizardTextList(list, this, [this](int row, std::optional<std::string> text) { OnEndLabelEdit(row, text); },
                            {});
  UpdateFromData();
  return true;
}

void CUnOptTexts::UpdateFromData() {
  CData* v = Data();
  QTreeWidget* list = List();
  if (!v || !list) return;
  static const std::vector<std::string> kNone;
  // The uninstaller group may not exist yet; an empty list is shown in that case.
  ui::FillTextRows(list, size_t(wiztext::kUninstaller) < v->texts.size() ? v->texts[wiztext::kUninstaller] : kNone,
                   ResString(IDS_EMPTY_TEXT));
  // The list and its usage text are enabled only for an uninstaller of its own.
  Controls().Enable(IDC_UNOPT_TEXT_LIST, OwnUninstaller(v));
  Controls().Enable(IDC_UNOPT_TEXT_USAGE, OwnUninstaller(v));
}

void CUnOptTexts::OnCommand(int id, ui::Notify code) {
  CData* v = Data();
  QTreeWidget* list = List();
  if (!v || !list) return;
  if (id == IDC_UNOPT_TEXT_LIST && code == ui::Notify::SelChange) {
    const std::vector<int> rows = ui::SelectedRowIndexes(list);
    Controls().SetText(IDC_UNOPT_TEXT_USAGE,
                       rows.empty() ? "" : v->descriptions.Text(wiztext::kUninstaller, rows.front()));
  } else if (id == ID_TEXTS_EDIT && code == ui::Notify::Clicked) {
    const std::vector<int> rows = ui::SelectedRowIndexes(list);
    // Uninstaller texts have no long texts, so Edit always opens the in-place editor.
    if (!rows.empty()) ui::StartLabelEdit(list, rows.front());
  } else if (id >= ID_TEXTS_DEFAULT && id <= ID_TEXTS_LANGUAGE_LAST && code == ui::Notify::Clicked) {
    OnDefaultLanguage(id);
  }
}

void CUnOptTexts::OnEndLabelEdit(int row, const std::optional<std::string>& text) {
  CData* v = Data();
  QTreeWidget* list = List();
  // A cancelled edit, or a row out of range, changes nothing.
  if (!v || !list || !text || row < 0 || row >= list->topLevelItemCount()) return;
  const std::string stored = StoredText(*text, ResString(IDS_EMPTY_TEXT));
  list->topLevelItem(row)->setText(0, ui::Q(ShownText(stored, ResString(IDS_EMPTY_TEXT))));
  // The group is grown so the row fits; the list row shows the placeholder when the text is empty.
  std::vector<std::string>& group = v->texts[wiztext::kUninstaller];
  if (size_t(row) >= group.size()) group.resize(size_t(row) + 1);
  group[size_t(row)] = stored;
  MarkModified();
}

void CUnOptTexts::ContextMenu(QPoint globalPos) {
  QTreeWidget* list = List();
  if (!Data() || !list) return;
  // The languages are reread for each menu and kept, so CommandTexts can map the chosen command
  // back to a language.
  languages_ = TemplateLanguages();
  const std::vector<ui::PopupItem> items = TextsMenu(languages_, !ui::SelectedRowIndexes(list).empty());
  if (const int command = ui::Prompts().PopupMenu(this, items, globalPos)) OnCommand(command, ui::Notify::Clicked);
}

void CUnOptTexts::OnDefaultLanguage(int command) {
  CData* v = Data();
  if (!v || !List() || ui::SelectedRowIndexes(List()).empty()) return;
  const std::optional<CWizTextArray> texts = CommandTexts(command, languages_);
  if (texts && ApplySelectedTexts(*v, wiztext::kUninstaller, List(), *texts)) MarkModified();
}

bool CUnOptTexts::eventFilter(QObject* watched, QEvent* e) {
  if (List() && watched == List()->viewport() && e->type() == QEvent::ContextMenu) {
    ContextMenu(static_cast<QContextMenuEvent*>(e)->globalPos());
    return true;
  }
  return CUnOptPage::eventFilter(watched, e);
}

// ---- registry keys ----

namespace {
// Each key row stores the index of its key in registryKeysToDelete. RemoveSelected keeps these
// indexes matching after each erase, and UpdateFromData renumbers all rows.
size_t RowIndex(QTreeWidgetItem* row) { return row->data(0, kDataRole).toULongLong(); }
}  // namespace

CUnOptKeys::CUnOptKeys(CUnOptSheet* sheet) : CUnOptPage(sheet, IDD_UNOPT_KEYS) {}

QTreeWidget* CUnOptKeys::List() { return Controls().ItemAs<QTreeWidget>(IDC_UNOPT_KEY_LIST); }

bool CUnOptKeys::OnInitPage() {
  if (QTreeWidget* list = List()) {
    // The column takes the list's width minus a vertical scroll bar, so a scroll bar appearing
    // doesn't force horizontal scrolling. listWidth_ records the width for resizeEvent.
    const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    ui::OneColumn(list, IDS_UNOPT_COL_KEYS, list->contentsRect().width() - bar);
    listWidth_ = list->contentsRect().width();
    ui::WatchLabelEdits(list, [this](int row, std::optional<std::string> text) { OnEndLabelEdit(row, text); });
    // The filter on the list catches the Delete key, and the filter on its viewport catches the
    // context menu.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
  }
  UpdateFromData();
  return true;
}

void CUnOptKeys::UpdateFromData() {
  CData* v = Data();
  QTreeWidget* list = List();
  if (!v || !list) return;
  list->clear();
  for (size_t i = 0; i < v->registryKeysToDelete.size(); ++i) {
    QTreeWidgetItem* row = ui::EditableRow(v->registryKeysToDelete[i]);
    row->setData(0, kDataRole, qulonglong(i));
    list->addTopLevelItem(row);
  }
  UpdateEnables();
}

void CUnOptKeys::UpdateEnables() {
  const CData* v = Data();
  QTreeWidget* list = List();
  ui::ControlMap& c = Controls();
  // Removing also needs a selected row; the list and the other buttons need only an uninstall
  // file.
  for (int id : {IDC_UNOPT_KEY_LIST, IDC_UNOPT_KEY_ADD, IDC_UNOPT_KEY_EDIT}) c.Enable(id, HasUninstaller(v));
  c.Enable(IDC_UNOPT_KEY_REMOVE, HasUninstaller(v) && list && !SelectedRows(list).empty());
}

void CUnOptKeys::OnCommand(int id, ui::Notify code) {
  if (!Data() || !List()) return;
  // Selection changes and double clicks are handled before the Clicked test; any other non-click
  // notification stops there.
  if (code == ui::Notify::SelChange && id == IDC_UNOPT_KEY_LIST) UpdateEnables();
  else if (code == ui::Notify::DblClk && id == IDC_UNOPT_KEY_LIST) EditSelected();
  else if (code != ui::Notify::Clicked) return;
  else if (id == IDC_UNOPT_KEY_ADD) Add();
  else if (id == IDC_UNOPT_KEY_EDIT) EditSelected();
  else if (id == IDC_UNOPT_KEY_REMOVE) RemoveSelected();
}

void CUnOptKeys::Add() {
  QTreeWidget* list = List();
  if (!Data() || !list) return;
  // A key still being edited is stored (or dropped when left empty) first.
  ui::EndLabelEdit(list);
  // Data is fetched again after the pending edit ends, because ending it can rebuild the rows and
  // drop an empty key.
  CData* v = Data();
  if (!v) return;
  // An empty key is stored first and its row is tagged with the last index, so OnEndLabelEdit can
  // recognise and remove it if the edit is cancelled.
  v->registryKeysToDelete.emplace_back();
  QTreeWidgetItem* row = ui::EditableRow("");
  row->setData(0, kDataRole, qulonglong(v->registryKeysToDelete.size() - 1));
  list->addTopLevelItem(row);
  ui::StartLabelEdit(list, list->topLevelItemCount() - 1);
}

void CUnOptKeys::EditSelected() {
  QTreeWidget* list = List();
  std::vector<QTreeWidgetItem*> rows = SelectedRows(list);
  if (!rows.empty()) ui::StartLabelEdit(list, list->indexOfTopLevelItem(rows.front()));
}

void CUnOptKeys::RemoveSelected() {
  CData* v = Data();
  QTreeWidget* list = List();
  if (!v || !list) return;
  bool removed = false;
  // Example: with keys a, b and c, and rows 0 and 2 selected, erasing index 0 leaves b and c and
  // renumbers row c to 1. The second pass then erases index 1, leaving b. This works because each
  // row's index is read only after earlier erasures have renumbered it.
  for (QTreeWidgetItem* row : SelectedRows(list)) {
    const size_t index = RowIndex(row);
    if (index < v->registryKeysToDelete.size())
      v->registryKeysToDelete.erase(v->registryKeysToDelete.begin() + ptrdiff_t(index));
    // The row is deleted at once, so the renumbering loop below only sees rows still in the list.
    delete row;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      QTreeWidgetItem* other = list->topLevelItem(i);
      if (RowIndex(other) > index) other->setData(0, kDataRole, qulonglong(RowIndex(other) - 1));
    }
    removed = true;
  }
  UpdateEnables();
  if (removed) MarkModified();
}

void CUnOptKeys::OnEndLabelEdit(int row, const std::optional<std::string>& text) {
  CData* v = Data();
  QTreeWidget* list = List();
  if (!v || !list || row < 0 || row >= list->topLevelItemCount()) return;
  QTreeWidgetItem* item = list->topLevelItem(row);
  const size_t index = RowIndex(item);
  std::vector<std::string>& keys = v->registryKeysToDelete;
  // A cancelled edit keeps everything except a key that is both the last one and empty.
  if (!text) {
    // A key just added and left empty goes again.
    if (index + 1 == keys.size() && keys.back().empty()) {
      keys.pop_back();
      delete item;
      UpdateEnables();
    }
    return;
  }
  // The trimmed text replaces the key, and an empty one removes it. UpdateFromData then rebuilds
  // the rows so their indexes follow any erase.
  const std::string key = Trimmed(*text);
  item->setText(0, ui::Q(key));
  if (index < keys.size()) {
    if (key.empty()) keys.erase(keys.begin() + ptrdiff_t(index));
    else keys[index] = key;
  }
  UpdateFromData();
  // The document is marked after every confirmed edit, even when the key is unchanged.
  MarkModified();
}

void CUnOptKeys::ContextMenu(QPoint globalPos) {
  QTreeWidget* list = List();
  if (!Data() || !list) return;
  std::vector<int> grayed;
  // Without a selection, Edit and Remove are greyed in the menu.
  if (SelectedRows(list).empty()) grayed = {IDC_UNOPT_KEY_EDIT, IDC_UNOPT_KEY_REMOVE};
  if (const int command = ui::Prompts().PopupMenu(this, PagePopup(1, grayed), globalPos))
    OnCommand(command, ui::Notify::Clicked);
}

bool CUnOptKeys::eventFilter(QObject* watched, QEvent* e) {
  QTreeWidget* list = List();
  // Delete is consumed even when there is no data to remove from.
  if (list && watched == list && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
    if (Data()) RemoveSelected();
    return true;
  }
  if (list && watched == list->viewport() && e->type() == QEvent::ContextMenu) {
    ContextMenu(static_cast<QContextMenuEvent*>(e)->globalPos());
    return true;
  }
  return CUnOptPage::eventFilter(watched, e);
}

void CUnOptKeys::resizeEvent(QResizeEvent* e) {
  CUnOptPage::resizeEvent(e);
  QTreeWidget* list = List();
  // Skipped before the window exists or while the size is empty, so listWidth_ keeps the last real
  // width.
  if (!HasWindow() || !list || e->size().isEmpty()) return;
  const int width = list->contentsRect().width();
  // The column changes by as much as the list did. With listWidth_ 300, a new width of 350 and a
  // column of 280, the column becomes 330; it never goes below 0.
  list->setColumnWidth(0, std::max(0, list->columnWidth(0) + width - listWidth_));
  listWidth_ = width;
}

// ---- the page ----

CUninstPage::CUninstPage(CKSBSheet* sheet) : CBasePage(sheet, IDD) {}

bool CUninstPage::OnInitPage() {
  // The child sheet adds its tabs through the main sheet and then lies over the IDC_UNINST_OPTIONS
  // control. Its active tab is filled before this page's own fields.
  options_ = new CUnOptSheet(this);
  options_->AddPages(owner_);
  options_->PlaceOver(IDC_UNINST_OPTIONS);
  options_->show();
  options_->UpdateActivePage();
  UpdateFromData();
  return true;
}

void CUninstPage::resizeEvent(QResizeEvent* e) {
  CBasePage::resizeEvent(e);
  // Keeps the child sheet over the placeholder control as the page's layout resizes it.
  if (options_) options_->PlaceOver(IDC_UNINST_OPTIONS);
}

void CUninstPage::UpdateFromData() {
  CData* v = owner_->GetCurrentData();
  if (!v) return;
  // The change notification this raises finds the text unchanged and returns.
  Controls().SetText(IDC_UNINST_FILE, v->uninstallFile);
  UpdateIcon(true);
  if (options_) options_->UpdateActivePage();
  UpdateEnables();
}

void CUninstPage::UpdateEnables() {
  // The icon controls are enabled only for an uninstaller of its own.
  const bool own = OwnUninstaller(owner_->GetCurrentData());
  Controls().Enable(IDC_UNINST_ICON, own);
  Controls().Enable(IDC_UNINST_ICON_BROWSE, own);
}

void CUninstPage::UpdateIcon(bool showText) {
  CDataArray* p = owner_->GetDataArray();
  if (!p) return;
  // hasIcon_ keeps the result of ShowIconPreview.
  hasIcon_ = ShowIconPreview(Controls().ItemAs<QLabel>(IDC_UNINST_ICON_PREVIEW), p->uninstallerIcon, 801);
  // showText is false when the icon field itself changed, so the text being typed is not
  // rewritten.
  if (showText) Controls().SetText(IDC_UNINST_ICON, p->uninstallerIcon);
}

void CUninstPage::OnCommand(int id, ui::Notify code) {
  CData* v = owner_->GetCurrentData();
  CDataArray* p = owner_->GetDataArray();
  if (!v || !p || !HasWindow()) return;
  if (id == IDC_UNINST_FILE && code == ui::Notify::Changed) {
    const std::string text = Controls().GetText(IDC_UNINST_FILE);
    if (text == v->uninstallFile) return;
    v->uninstallFile = text;
    // HasUninstaller depends on the file name, so the active tab and this page's enables are
    // refreshed with it.
    if (options_) options_->UpdateActivePage();
    UpdateEnables();
    MarkModified();
  } else if (id == IDC_UNINST_ICON && code == ui::Notify::Changed) {
    // A host path: compared exactly, so a case-only change is kept.
    const std::string text = Controls().GetText(IDC_UNINST_ICON);
    if (text == p->uninstallerIcon) return;
    // The icon is stored on the CDataArray rather than on the current version.
    p->uninstallerIcon = text;
    UpdateIcon(false);
    MarkModified();
  } else if (id == IDC_UNINST_ICON_BROWSE && code == ui::Notify::Clicked) {
    std::string path = p->uninstallerIcon;
    // The chooser starts from the current icon path and leaves everything unchanged when
    // cancelled.
    if (!ChooseFile(this, IDS_FOPT_ICON_FILTER, "ico", true, path)) return;
    p->uninstallerIcon = path;
    UpdateIcon(true);
    MarkModified();
  }
}

}  // namespace kyp
