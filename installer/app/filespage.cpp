/*
 * Lists the files of the current version's source folders, each group's items in one flat tree
 * sorted by FileRowLess, with the file options sheet placed beneath it. The folder edit list's
 * callbacks build edited copies of the folder and group lists and hand them to Rescan. Rescan
 * rescans, reports missing folders and changes, refills the folder list and then calls
 * FillFileList. Each row keeps its group and item index, which ItemOfRow checks against the data
 * to reach the CFileItem; the selection helpers and ChangeSelected build on that. refreshTimer_
 * coalesces selection changes before the options sheet updates, and buildTimer_ starts a build the
 * wizard asked for.
 */
#include "installer/app/filespage.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "installer/app/buildengine.h"
#include "installer/app/document.h"
#include "installer/app/fileopts.h"
#include "installer/app/smalldlgs.h"
#include "installer/model/project.h"
#include "installer/model/wizanswers.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/hostpath.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/editlist.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "platform/ui/unattended.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace filesel {

// common is the AND of every item's flags, so a bit survives only if all selected files have it.
// Example: 0b0110 and 0b0011 give 0b0010. mask loses kSharedCount as soon as one item goes to the
// install folder. An empty selection returns a default Flags.
Flags GetFlags(const std::vector<const CFileItem*>& items) {
  Flags f;
  if (items.empty()) return f;
  f.common = ~0u;
  f.mask = ~0u;
  for (const CFileItem* item : items) {
    f.common &= item->flags;
    if (item->destKind == destkind::kInstallDir) f.mask &= ~fileflag::kSharedCount;
  }
  return f;
}

// Same AND over flags2; here the mask stays all ones.
Flags GetFlags2(const std::vector<const CFileItem*>& items) {
  Flags f;
  if (items.empty()) return f;
  f.common = ~0u;
  f.mask = ~0u;
  for (const CFileItem* item : items) f.common &= item->flags2;
  return f;
}

// kind becomes -1 once two items differ in kind. path is the first item's custom destination,
// cleared only when every item is kOther and their paths differ.
Destination GetDestination(const std::vector<const CFileItem*>& items) {
  Destination d;
  if (items.empty()) return d;
  d.any = true;
  d.kind = items[0]->destKind;
  d.path = items[0]->customDest;
  bool pathsDiffer = false;
  for (const CFileItem* item : items) {
    if (item->destKind != d.kind) d.kind = -1;
    if (item->customDest != items[0]->customDest) pathsDiffer = true;
  }
  if (d.kind == destkind::kOther && pathsDiffer) d.path.clear();
  return d;
}

}  // namespace filesel

namespace {

// Code points compared after case folding; ties broken by the exact text, so the order is total.
int CompareFolded(std::string_view a, std::string_view b) {
  const int c = CompareNoCase(a, b);
  return c != 0 ? c : a.compare(b);
}

// A row of the file list: the name and option texts, and the folder and item it shows. The texts
// are members rather than item data: a list of many thousand files fills in a fraction of the time.
class FileRow : public QTreeWidgetItem {
 public:
  FileRow(QString name, QString options, int folder, int item)
      : texts_{std::move(name), std::move(options)}, folder_(folder), item_(item) {}
  // Only column 0 answers the folder and item roles.
  QVariant data(int column, int role) const override {
    if (IsText(column, role)) return texts_[column];
    if (column == 0 && role == CFilesPage::kFolderRole) return folder_;
    if (column == 0 && role == CFilesPage::kItemRole) return item_;
    return QTreeWidgetItem::data(column, role);
  }
  // Text edits go into texts_, and emitDataChanged lets the view repaint. An unchanged text sends
  // no signal, and other roles fall through to the base storage.
  void setData(int column, int role, const QVariant& value) override {
    if (!IsText(column, role)) return QTreeWidgetItem::setData(column, role, value);
    const QString text = value.toString();
    if (text == texts_[column]) return;
    texts_[column] = text;
    emitDataChanged();
  }

 private:
  static bool IsText(int column, int role) {
    return (column == 0 || column == 1) && (role == Qt::DisplayRole || role == Qt::EditRole);
  }
  QString texts_[2];
  int folder_, item_;
};

}  // namespace

// Names without a backslash are root files and sort before any file in a folder. Otherwise the
// folder part, up to and including the last backslash, is compared without case, so "a\" and "A\"
// count as one folder. Ties are broken by the file name. Example: "b.txt" precedes "A\a.txt", and
// "a\X" precedes "A\y" because "X" folds before "y".
bool FileRowLess(const std::string& a, const std::string& b) {
  const size_t sa = a.rfind('\\'), sb = b.rfind('\\');
  const bool rootA = sa == std::string::npos, rootB = sb == std::string::npos;
  if (rootA != rootB) return rootA;
  if (rootA) return CompareFolded(a, b) < 0;
  const std::string_view va(a), vb(b);
  const int folder = CompareNoCase(va.substr(0, sa + 1), vb.substr(0, sb + 1));
  if (folder != 0) return folder < 0;
  return CompareFolded(va.substr(sa + 1), vb.substr(sb + 1)) < 0;
}

// The first folder, in list order, that yields a name wins; nullopt when none does.
std::optional<std::string> NameInSourceFolders(const std::vector<std::string>& folders, const std::string& hostPath) {
  for (const std::string& folder : folders)
    if (std::optional<std::string> name = ScannedItemName(hostPath, folder, true)) return name;
  return std::nullopt;
}

CFilesPage::CFilesPage(CKSBSheet* sheet) : CBasePage(sheet, IDD_PAGE_FILES) {
  sharedActivation_ = false;
  refreshTimer_.setSingleShot(true);
  refreshTimer_.setInterval(kRefreshDelayMs);
  connect(&refreshTimer_, &QTimer::timeout, this, [this] { OnRefreshTimer(); });
  // buildTimer_ repeats, so OnBuildTimer can try again until the page is visible.
  buildTimer_.setInterval(kBuildDelayMs);
  // Its 100 ms, not the up to 5 % later a coarse timer may fire.
  buildTimer_.setTimerType(Qt::PreciseTimer);
  connect(&buildTimer_, &QTimer::timeout, this, [this] { OnBuildTimer(); });
}

CFilesPage::~CFilesPage() {
  refreshTimer_.stop();
  // The refresh timer is stopped before the prepared build is dropped.
  DropPreparedBuild();
}

CData* CFilesPage::Data() const { return owner_ ? owner_->GetCurrentData() : nullptr; }

QTreeWidget* CFilesPage::FileList() const { return Controls().ItemAs<QTreeWidget>(IDC_FILES_LIST); }

// Null until OnInitPage has made folderBox_.
ui::EditList* CFilesPage::Folders() const { return folderBox_ ? &folderBox_->Edit() : nullptr; }

bool CFilesPage::OnInitPage() {
  // The source folders: an edit list over the static that names them.
  if (auto* holder = Controls().ItemAs<QLabel>(IDC_FILES_FOLDERS)) {
    // The static's caption becomes the box's caption, and its text is cleared so only the box
    // shows there.
    const std::string caption = Controls().GetText(IDC_FILES_FOLDERS);
    holder->setText({});
    holder->setFrameShape(QFrame::NoFrame);
    folderBox_ = new ui::EditListBox(caption, ui::EditListBox::kNew | ui::EditListBox::kDelete,
                                     {ResString(IDS_EDITLIST_NEW), ResString(IDS_EDITLIST_DELETE), {}, {}}, holder);
    folderBox_->setGeometry(holder->rect());
    folderBox_->show();  // made while the page is being shown
    ui::EditList& e = folderBox_->Edit();
    e.movable = false;
    e.onAdd = [this](int row, const std::string& text) { OnFolderAdded(row, text); };
    e.onRename = [this](int row, const std::string& text) { OnFolderRenamed(row, text); };
    e.onRemove = [this](int row) { OnFolderRemoved(row); };
    e.onNew = [this] { return OnNewFolder(); };
    e.onBrowse = [this](int row, const std::string&, bool isNew) { return OnBrowseFolder(row, isNew); };
    // With Ctrl held, choosing folder row n selects the files whose group index is n. This relies
    // on the folder callbacks keeping folders and groups in the same order.
    e.onSelectionChanged = [this](int row) {
      if (row >= 0 && (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)) SelectDirectoryFiles(row);
    };
  }
  if (QTreeWidget* list = FileList()) {
    ui::SetColumnTitles(list, {IDS_FILES_COL_FILE, IDS_FILES_COL_OPTIONS});
    list->setUniformRowHeights(true);
    list->setTextElideMode(Qt::ElideRight);
    list->header()->setStretchLastSection(false);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) { OnContextMenu(pos); });
    SetColumnWidths();
  }
  // The placeholder only marks where the option sheet goes; PlaceOptionSheet copies its geometry.
  if (QWidget* placeholder = Controls().Item(IDC_FILES_OPTIONS)) placeholder->hide();
  optSheet_ = new COptSheet(this);
  optSheet_->AddPages();
  PlaceOptionSheet();
  optSheet_->show();
  optSheet_->raise();
  // The page is made while the window is shown: a scan would pump events in the middle of that,
  // so the first fill shows what the document read; every later refresh re-reads the folders.
  Fill(false);
  return true;
}

// Column 1 keeps room for its title plus "###", and column 0 gets the rest. Example: a 400-pixel
// viewport and a 60 + 20 pixel reserve give column 0 320 pixels. Column 1 is made twice the
// viewport width. listWidth_ records the width that resizeEvent measures from.
void CFilesPage::SetColumnWidths() {
  QTreeWidget* list = FileList();
  if (!list) return;
  const QFontMetrics fm(list->font());
  const int w = list->viewport()->width();
  const int optionsWidth = fm.horizontalAdvance(ui::Q(ResString(IDS_FILES_COL_OPTIONS))) + fm.horizontalAdvance("###");
  list->setColumnWidth(0, std::max(0, w - optionsWidth));
  list->setColumnWidth(1, 2 * w);
  listWidth_ = w;
}

void CFilesPage::PlaceOptionSheet() {
  QWidget* placeholder = Controls().Item(IDC_FILES_OPTIONS);
  if (optSheet_ && placeholder) optSheet_->setGeometry(placeholder->geometry());
}

// Column 0 grows or shrinks by exactly the change in viewport width, so a width the user set is
// kept. Example: listWidth_ 400, new width 500 and column 0 at 320 give 420. Nothing is done
// before a first width is known or while column 0 is zero.
void CFilesPage::resizeEvent(QResizeEvent* e) {
  CBasePage::resizeEvent(e);
  PlaceOptionSheet();
  if (QTreeWidget* list = FileList()) {
    const int w = list->viewport()->width();
    if (listWidth_ > 0 && w > 0 && list->columnWidth(0) > 0)
      list->setColumnWidth(0, std::max(1, list->columnWidth(0) + w - listWidth_));
    if (w > 0) listWidth_ = w;
  }
  if (folderBox_ && folderBox_->parentWidget()) folderBox_->setGeometry(folderBox_->parentWidget()->rect());
}

void CFilesPage::OnPrefsChanged() {
  // A repaint is enough: rows hand out their texts through data() when drawn.
  if (QTreeWidget* list = FileList()) list->viewport()->update();
}

void CFilesPage::UpdateFromData() { Fill(true); }

// rescan is false only for the first fill from OnInitPage. With no source folders the list is
// rebuilt from the stored groups without a scan.
void CFilesPage::Fill(bool rescan) {
  CData* d = Data();
  if (!d || !HasWindow()) return;
  Controls().SetCheck(IDC_FILES_SUBFOLDERS, d->includeSubfolders ? 1 : 0);
  if (ui::EditList* folders = Folders()) {
    std::vector<std::string> texts(d->sourceFolders.begin(), d->sourceFolders.end());
    folders->Fill(texts);
  }
  if (rescan && !d->sourceFolders.empty()) {
    const CKSBDoc* doc = owner_ ? owner_->GetDoc() : nullptr;
    // A document that has just scanned its folders is not scanned again, but the report and folder
    // list still run.
    Rescan(d->sourceFolders, d->fileGroups, true, !(doc && doc->FoldersJustScanned()));
  } else FillFileList();
  if (optSheet_) optSheet_->UpdateActivePage();
  if (d->answers.buildAfterWizard != 0) {
    // The request is cleared before the timer starts, so a later Fill does not start a second
    // build.
    d->answers.buildAfterWizard = 0;
    buildTimer_.start();
    // The files are compressed while the timer runs; the build takes that work over.
    if (CDataArray* p = owner_ ? owner_->GetDataArray() : nullptr) PrepareBuild(*p);
  }
}

// The folder edit list is emptied first and rebuilt from the version's folders once the scan is
// done, so it shows what the scan kept. added, removed and notes are collected only when report is
// set.
void CFilesPage::Rescan(const std::vector<std::string>& folders, const CFileGroupArray& previous, bool report,
                        bool scan) {
  CData* d = Data();
  if (!d) return;
  ui::EditList* list = Folders();
  if (list) list->Fill({});
  std::vector<std::string> added, removed, cancelled;
  ScanNotes notes;
  try {
    if (scan) {
      // The scan pumps events, and a refresh among them may rescan the version: it reads copies.
      const std::vector<std::string> scanned = folders;
      const CFileGroupArray before = previous;
      ui::PacedPumps paced;
      d->RescanFolders(scanned, before, report ? &added : nullptr, report ? &removed : nullptr,
                       report ? &notes : nullptr, &cancelled);
    }
  } catch (const CUserException&) {
    // A cancelled scan keeps what the version had.
  }
  // The Esc that stopped a scan may still be held: its repeat would close what is said next.
  if (!cancelled.empty()) Host().AwaitEscapeRelease();
  for (const std::string& folder : d->sourceFolders) {
    if (!folder.empty() && !FolderExists(folder)) {
      const std::string text = ReplaceFirstPercentS(ResString(IDS_FILES_FOLDER_MISSING), folder);
      // In an unattended run the message goes to stderr instead of a box.
      if (ui::IsUnattended()) {
        // Nobody answers a batch build: the folder is reported and the build goes on.
        std::fprintf(stderr, "kyp: %s\n", text.c_str());
        std::fflush(stderr);
      } else {
        ui::Prompts().MessageBox(this, text, mb::OK | mb::ICONINFORMATION);
      }
      Host().SetStatusText({});
    }
    if (list) list->AddItem(folder);
  }
  Host().SetStatusText({});
  // The dialog appears only when something was added, removed or found. Only additions or removals
  // mark the document modified.
  if (report && !ui::IsUnattended() && (!added.empty() || !removed.empty() || !notes.findings.empty())) {
    CFileChangesDlg dlg(added, removed, window());
    dlg.badNames = NameFindingLines(notes.findings);
    RunModal(dlg);
    if (!added.empty() || !removed.empty()) MarkModified();
  }
  FillFileList();
}

// Pointers to the names and their indices are sorted with a stable sort, so equal keys keep their
// group order. All rows are added in one addTopLevelItems call. The pointers stay valid because
// the groups are not changed while the list is built.
void CFilesPage::FillFileList() {
  QTreeWidget* list = FileList();
  CData* d = Data();
  if (!list || !d) return;
  list->clear();
  struct Row {
    const std::string* name;
    int folder, item;
  };
  std::vector<Row> rows;
  size_t count = 0;
  for (const CFileGroup& group : d->fileGroups) count += group.items.size();
  rows.reserve(count);
  for (size_t g = 0; g < d->fileGroups.size(); ++g)
    for (size_t i = 0; i < d->fileGroups[g].items.size(); ++i)
      rows.push_back({&d->fileGroups[g].items[i].name, int(g), int(i)});
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return FileRowLess(*a.name, *b.name); });
  QList<QTreeWidgetItem*> items;
  items.reserve(qsizetype(rows.size()));
  // Most files share a few option summaries: one text each.
  std::unordered_map<std::string, QString> summaries;
  for (const Row& r : rows) {
    // Rows are in sorted order, so the item is fetched by its stored indices rather than by
    // position.
    const CFileItem& file = d->fileGroups[size_t(r.folder)].items[size_t(r.item)];
    std::string summary = file.GetFlagSummary();
    auto known = summaries.find(summary);
    if (known == summaries.end()) {
      QString text = ui::Q(summary);
      known = summaries.emplace(std::move(summary), std::move(text)).first;
    }
    items.push_back(new FileRow(ui::Q(file.name), known->second, r.folder, r.item));
  }
  list->addTopLevelItems(items);
}

// The stored indices are checked against the current groups, which may have shrunk since the list
// was filled. An out-of-range row gives null, and the out-parameters are written only on success.
CFileItem* CFilesPage::ItemOfRow(const QTreeWidgetItem* row, int* folder, int* item) const {
  CData* d = Data();
  if (!d || !row) return nullptr;
  const int g = row->data(0, kFolderRole).toInt(), i = row->data(0, kItemRole).toInt();
  if (g < 0 || size_t(g) >= d->fileGroups.size() || i < 0 || size_t(i) >= d->fileGroups[size_t(g)].items.size())
    return nullptr;
  if (folder) *folder = g;
  if (item) *item = i;
  return &d->fileGroups[size_t(g)].items[size_t(i)];
}

void CFilesPage::SelectDirectoryFiles(int folder) {
  QTreeWidget* list = FileList();
  if (!list) return;
  for (int r = 0; r < list->topLevelItemCount(); ++r) {
    QTreeWidgetItem* row = list->topLevelItem(r);
    // Rows of other groups are deselected, so only that folder's files stay selected.
    row->setSelected(row->data(0, kFolderRole).toInt() == folder);
  }
}

void CFilesPage::UpdateItemOptionsText(int folder, int item) {
  QTreeWidget* list = FileList();
  CData* d = Data();
  if (!list || !d) return;
  // Linear search; only the first matching row is updated.
  for (int r = 0; r < list->topLevelItemCount(); ++r) {
    QTreeWidgetItem* row = list->topLevelItem(r);
    if (row->data(0, kFolderRole).toInt() != folder || row->data(0, kItemRole).toInt() != item) continue;
    if (CFileItem* file = ItemOfRow(row)) row->setText(1, ui::Q(file->GetFlagSummary()));
    return;
  }
}

std::vector<CFileItem*> CFilesPage::SelectedItems() const {
  std::vector<CFileItem*> out;
  QTreeWidget* list = FileList();
  if (!list) return out;
  for (int r = 0; r < list->topLevelItemCount(); ++r) {
    QTreeWidgetItem* row = list->topLevelItem(r);
    if (!row->isSelected()) continue;
    if (CFileItem* item = ItemOfRow(row)) out.push_back(item);
  }
  return out;
}

std::vector<const CFileItem*> CFilesPage::SelectedConst() const {
  std::vector<CFileItem*> items = SelectedItems();
  return {items.begin(), items.end()};
}

// Null unless exactly one row is selected, so multiple selections give no single file.
CFileItem* CFilesPage::SingleSelected(int* folder, int* item) const {
  QTreeWidget* list = FileList();
  if (!list) return nullptr;
  const QList<QTreeWidgetItem*> rows = list->selectedItems();
  if (rows.size() != 1) return nullptr;
  return ItemOfRow(rows.front(), folder, item);
}

bool CFilesPage::GetSelectedFlags(uint32_t& common, uint32_t& mask) const {
  const filesel::Flags f = filesel::GetFlags(SelectedConst());
  common = f.common;
  mask = f.mask;
  // The result tells only whether a version is loaded. An empty selection yields a default Flags.
  return Data() != nullptr;
}

bool CFilesPage::GetSelectedFlags2(uint32_t& common, uint32_t& mask) const {
  const filesel::Flags f = filesel::GetFlags2(SelectedConst());
  common = f.common;
  mask = f.mask;
  return Data() != nullptr;
}

bool CFilesPage::GetSelectedDestination(int32_t& kind, std::string& path) const {
  const filesel::Destination d = filesel::GetDestination(SelectedConst());
  kind = d.kind;
  path = d.path;
  // False when nothing is selected.
  return d.any;
}

// Applies change to each selected row that still maps to an item and refreshes its options text.
// The document is marked modified even when no row was selected.
void CFilesPage::ChangeSelected(const std::function<void(CFileItem&)>& change) {
  QTreeWidget* list = FileList();
  if (!list) return;
  for (int r = 0; r < list->topLevelItemCount(); ++r) {
    QTreeWidgetItem* row = list->topLevelItem(r);
    CFileItem* item = row->isSelected() ? ItemOfRow(row) : nullptr;
    if (!item) continue;
    change(*item);
    row->setText(1, ui::Q(item->GetFlagSummary()));
  }
  MarkModified();
}

void CFilesPage::SetSelectedFlags(uint32_t set, uint32_t clear) {
  ChangeSelected([&](CFileItem& item) { item.SetFlags(set, clear); });
}

void CFilesPage::SetSelectedFlags2(uint32_t set, uint32_t clear) {
  ChangeSelected([&](CFileItem& item) { item.SetFlags2(set, clear); });
}

void CFilesPage::SetSelectedDestination(int32_t kind, const std::string& path) {
  ChangeSelected([&](CFileItem& item) { item.SetDestination(kind, &path); });
}

void CFilesPage::OnCommand(int id, ui::Notify code) {
  CData* d = Data();
  switch (id) {
    case IDC_FILES_SUBFOLDERS:
      if (code != ui::Notify::Clicked || !d) return;
      // Acts only when the box differs from the stored setting, and rescans without a report.
      if (Controls().GetCheck(id) != (d->includeSubfolders ? 1 : 0)) {
        d->includeSubfolders = Controls().GetCheck(id);
        Rescan(d->sourceFolders, d->fileGroups, false);
        MarkModified();
      }
      break;
    case IDC_FILES_LIST:
      // A burst of selection changes starts the single-shot timer once, so the options sheet
      // updates a single time, kRefreshDelayMs after the first change.
      if (code == ui::Notify::SelChange && !refreshPending_) {
        refreshPending_ = true;
        refreshTimer_.start();
      }
      break;
    case ID_FILES_REFRESH:
      if (!d) return;
      Rescan(d->sourceFolders, d->fileGroups, false);
      MarkModified();
      break;
    case ID_FILES_SELECT_ALL:
    case ID_FILES_DESELECT_ALL:
      if (QTreeWidget* list = FileList()) {
        if (id == ID_FILES_SELECT_ALL) list->selectAll();
        else list->clearSelection();
      }
      break;
    default: break;
  }
}

// Deselect-all is grayed with nothing selected and select-all with an empty list. The chosen
// command goes through OnCommand as a click, and 0 means none was chosen.
void CFilesPage::OnContextMenu(const QPoint& pos) {
  QTreeWidget* list = FileList();
  if (!list || !Data()) return;
  std::vector<int> grayed;
  if (list->selectedItems().isEmpty()) grayed.push_back(ID_FILES_DESELECT_ALL);
  if (list->topLevelItemCount() == 0) grayed.push_back(ID_FILES_SELECT_ALL);
  const std::vector<ui::PopupItem> items = PagePopup(0, grayed);
  if (items.empty()) return;
  const int command = ui::Prompts().PopupMenu(this, items, list->viewport()->mapToGlobal(pos));
  if (command) OnCommand(command, ui::Notify::Clicked);
}

void CFilesPage::OnRefreshTimer() {
  if (!refreshPending_) return;
  // Stopped here as well, so a start still pending from OnCommand does not fire again.
  refreshTimer_.stop();
  refreshPending_ = false;
  ++sheetRefreshes_;
  if (optSheet_) optSheet_->UpdateActivePage();
}

void CFilesPage::OnBuildTimer() {
  // The build waits until the page can be seen.
  if (!isVisible()) return;
  // Stopped before StartBuild so the repeating timer does not start it twice.
  buildTimer_.stop();
  owner_->StartBuild();
  // What was prepared for a build that did not start goes.
  DropPreparedBuild();
  CData* d = Data();
  CDataArray* p = owner_->GetDataArray();
  if (d && p && p->automaticBuild) {
    if (postExit) postExit();
    else if (QWidget* w = window()) QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection);
  }
}

namespace {
// Trims spaces, tabs and line ends, then adds the trailing separator. Example: "  C:\src \n"
// becomes "C:\src" with a slash. Whitespace-only text gives an empty string.
std::string FolderText(std::string text) {
  const char* ws = " \t\r\n";
  const size_t b = text.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  text = text.substr(b, text.find_last_not_of(ws) - b + 1);
  return hostpath::WithSlash(text);
}
}  // namespace

void CFilesPage::OnFolderAdded(int row, const std::string& typed) {
  CData* d = Data();
  ui::EditList* list = Folders();
  if (!d || !list) return;
  const std::string text = FolderText(typed);
  // An empty entry is dropped from the list instead of being added.
  if (text.empty()) {
    list->RemoveItem(row);
    return;
  }
  list->SetText(row, text);
  for (const std::string& f : d->sourceFolders)
    if (hostpath::Same(f, text)) {
      // The version keeps one copy of each folder.
      list->RemoveItem(row);
      return;
    }
  std::vector<std::string> folders = d->sourceFolders;
  CFileGroupArray groups = d->fileGroups;
  // groups is sized to match folders, so each folder keeps the group at its index.
  groups.resize(folders.size());
  // A trailing empty folder entry is reused, with a fresh group, instead of appending after it.
  if (!folders.empty() && folders.back().empty()) {
    folders.back() = text;
    groups.back() = CFileGroup();
  } else {
    folders.push_back(text);
    groups.emplace_back();
  }
  Rescan(std::move(folders), std::move(groups), false);
  MarkModified();
}

void CFilesPage::OnFolderRenamed(int row, const std::string& typed) {
  CData* d = Data();
  if (!d) return;
  const std::string text = FolderText(typed);
  if (text.empty() || row < 0) return;
  // A row beyond the stored folders is a new entry and is handled as an add.
  if (size_t(row) >= d->sourceFolders.size()) {
    OnFolderAdded(row, text);
    return;
  }
  if (hostpath::Same(text, d->sourceFolders[size_t(row)])) return;
  // Renaming to a folder already listed removes this entry from both the list and the version.
  for (size_t i = 0; i < d->sourceFolders.size(); ++i)
    if (int(i) != row && hostpath::Same(d->sourceFolders[i], text)) {
      RemoveFolderEntry(row);
      return;
    }
  std::vector<std::string> folders = d->sourceFolders;
  folders[size_t(row)] = text;
  Rescan(std::move(folders), d->fileGroups, false);
  MarkModified();
}

void CFilesPage::RemoveFolderEntry(int row) {
  if (ui::EditList* list = Folders()) list->RemoveItem(row);
  OnFolderRemoved(row);
}

void CFilesPage::OnFolderRemoved(int row) {
  CData* d = Data();
  if (!d || row < 0 || size_t(row) >= d->sourceFolders.size()) return;
  std::vector<std::string> folders = d->sourceFolders;
  CFileGroupArray groups = d->fileGroups;
  folders.erase(folders.begin() + row);
  if (size_t(row) < groups.size()) groups.erase(groups.begin() + row);
  Rescan(std::move(folders), std::move(groups), false);
  MarkModified();
}

// When the only folder is the empty entry and the list shows just it, that entry is opened for
// editing and true is returned. With no data or list it also returns true, and otherwise false.
bool CFilesPage::OnNewFolder() {
  CData* d = Data();
  ui::EditList* list = Folders();
  if (!d || !list) return true;
  if (d->sourceFolders.size() == 1 && d->sourceFolders[0].empty() && list->List()->count() == 1) {
    list->EditEntry(0);
    return true;
  }
  return false;
}

std::optional<std::string> CFilesPage::OnBrowseFolder(int row, bool isNew) {
  CData* d = Data();
  if (!d) return std::nullopt;
  std::string start;
  // Browsing starts at the edited row's folder, or at the last folder for a new row. Cancelling or
  // choosing nothing gives nullopt.
  if (!isNew && row >= 0 && size_t(row) < d->sourceFolders.size()) start = d->sourceFolders[size_t(row)];
  else if (!d->sourceFolders.empty()) start = d->sourceFolders.back();
  std::string chosen = start;
  if (!ui::Prompts().BrowseFolder(this, {}, chosen) || chosen.empty()) return std::nullopt;
  return hostpath::WithSlash(chosen);
}

}  // namespace kyp
