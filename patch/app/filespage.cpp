/*
 * Runs the Files page of the patch sheet: the new folder, the list of old folders and the compared
 * file list, with the file options sheet hosted on top. Editing a folder or the subdirectories box
 * reruns CompareVersions through ScanVersions, which refills the file list and the options sheet.
 * Each file row keeps in column 0's UserRole the index of its entry in CPatchData::files.
 * Selection reads and option writes go through that index rather than the row position, because
 * rows are sorted by NameLess. GetSelectionOptions merges the selected entries into one
 * SelectionOptions for the options sheet and the context menu, and SetSelectionOption writes one
 * option back to each selected entry. A timer started after an open asks the owner to build.
 */
#include "patch/app/filespage.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>

#include "patch/app/document.h"
#include "patch/app/fileopts.h"
#include "patch/app/prefsdlg.h"
#include "patch/engine/compare.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/hostpath.h"
#include "platform/text.h"
#include "platform/ui/inputhold.h"
#include "platform/ui/menus.h"
#include "platform/ui/prompts.h"
#include "platform/ui/qthost.h"
#include "platform/ui/unattended.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {
// Indexes of the popups that LoadPopupItems reads for the file list and for the old folder list.
constexpr size_t kFilesMenu = 0, kOldDirsMenu = 1;  // popups of menu 140
// The index, among the files popup's top items, of the options submenu that is disabled without a
// selection.
constexpr size_t kOptionsSubmenu = 3;               // "选项(&O)" in the files popup

// A COLORREF; -1 is the system's text colour.
QColor FromColorref(uint32_t c) {
  if (c == 0xFFFFFFFFu) return QApplication::palette().color(QPalette::Text);
  // The low byte is red, the next green, the next blue, and the top byte is ignored: 0x00FF8000
  // gives red 0x00, green 0x80, blue 0xFF.
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The text colour of a row: added, removed and common entries in the colours of the preferences.
void ColourRow(QTreeWidgetItem* item, const CPatchData& data) {
  // Rows without a valid entry index keep their colour.
  const int index = item->data(0, Qt::UserRole).toInt();
  if (index < 0 || static_cast<size_t>(index) >= data.files.size()) return;
  const CFileItem& f = data.files[static_cast<size_t>(index)];
  // An entry that is both added and removed takes the added colour.
  const int pref = f.added ? kPrefColorAdded : f.removed ? kPrefColorRemoved : kPrefColorCommon;
  const QColor colour = FromColorref(static_cast<uint32_t>(ColorSettings().GetInt(pref)));
  for (int c = 0; c < 2; ++c) item->setForeground(c, colour);
}

// The option groups of the context menu: the option and the command of its first value, one
// command for each value the editors offer.
struct OptionGroup {
  fileopt::Option option;
  int first;

  // A group covers the offered consecutive commands from first: with first F and three values, F
  // to F+2, where command minus first is the raw value.
  bool Holds(int command) const { return command >= first && command < first + fileopt::FactsOf(option).offered; }
};
// The command IDs of each group must follow the order of the option's values.
constexpr OptionGroup kGroups[] = {{fileopt::Option::kLookIn, ID_FILES_DIR_NORMAL},
                                   {fileopt::Option::kIfMissing, ID_FILES_MISSING_IGNORE},
                                   {fileopt::Option::kIfUnknown, ID_FILES_UNKNOWN_FATAL}};

// The rows of the file list: the row filled with the highlight or the window colour, the name
// after a blank in the first column (ending with an ellipsis when it does not fit), the option
// letters after two blanks in the second, in the entry's colour or the highlight-text colour,
// and a focus frame around the whole row.
class CFileRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Items without a stored entry index are not painted at all.
    if (!index.siblingAtColumn(0).data(Qt::UserRole).isValid()) return;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, selected ? pal.highlight() : pal.base());
    // Unselected text takes the ForegroundRole brush that ColourRow set.
    painter->setPen(selected ? pal.highlightedText().color() : index.data(Qt::ForegroundRole).value<QBrush>().color());
    painter->setFont(option.font);
    // Keeps long text from spilling into the neighbouring column.
    painter->setClipRect(r);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (index.column() == 0) {
      const QRect textRect = r.adjusted(2, 0, -2, 0);
      // The padding blanks count toward the width, so the ellipsis may replace them first.
      const QString shown = option.fontMetrics.elidedText(" " + text + "  ", Qt::ElideRight, textRect.width());
      painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    } else {
      painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, "  " + text);
    }
    if (option.state & QStyle::State_HasFocus) {
      // One frame for the row: the first column draws its left edge, the last its right one.
      QPen pen(painter->pen().color());
      pen.setStyle(Qt::DotLine);
      painter->setPen(pen);
      // The last column draws the frame's right edge.
      const int last = index.model()->columnCount(index.parent()) - 1;
      painter->drawLine(r.left(), r.top(), r.right(), r.top());
      painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
      if (index.column() == 0) painter->drawLine(r.left(), r.top(), r.left(), r.bottom());
      if (index.column() == last) painter->drawLine(r.right(), r.top(), r.right(), r.bottom());
    }
    painter->restore();
  }
};

// Depth first, so commands inside submenus are reached as well.
void ForEachItem(std::vector<ui::PopupItem>& items, const std::function<void(ui::PopupItem&)>& f) {
  for (ui::PopupItem& item : items) {
    f(item);
    ForEachItem(item.children, f);
  }
}
}  // namespace

CFilesPage::CFilesPage(CPatchSheet* sheet) : CPlainPatchPage(sheet, IDD_FILES_PAGE) {
  buildTimer_.setInterval(100);
  // Its 100 ms, not the up to 5 % later a coarse timer may fire.
  buildTimer_.setTimerType(Qt::PreciseTimer);
  connect(&buildTimer_, &QTimer::timeout, this, [this] { OnBuildTimer(); });
}

// Names without a backslash come first. Among those, the comparison ignores case and breaks ties
// by case, so "x.dll" comes before "sub\a.dll". Other names compare the folder part, with its
// backslash, without case, then the name part. Such names that differ only in case compare equal,
// so stable_sort keeps their order in data->files.
bool CFilesPage::NameLess(const std::string& a, const std::string& b) {
  const size_t sa = a.rfind('\\'), sb = b.rfind('\\');
  const bool rootA = sa == std::string::npos, rootB = sb == std::string::npos;
  if (rootA != rootB) return rootA;
  if (rootA) {
    const int c = CompareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
  }
  const int folders = CompareNoCase(a.substr(0, sa + 1), b.substr(0, sb + 1));
  if (folders != 0) return folders < 0;
  return CompareNoCase(a.substr(sa + 1), b.substr(sb + 1)) < 0;
}

QTreeWidget* CFilesPage::FileList() const { return Controls().ItemAs<QTreeWidget>(IDC_FILES_LIST); }

QTreeWidget* CFilesPage::OldDirList() const { return Controls().ItemAs<QTreeWidget>(IDC_FILES_OLD_DIRS); }

bool CFilesPage::OnInitPage() {
  CPlainPatchPage::OnInitPage();
  if (QTreeWidget* list = FileList()) {
    // Allows several rows at once; GetSelectionOptions merges them.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    // The list is the delegate's parent and owns it.
    list->setItemDelegate(new CFileRowDelegate(list));
    list->header()->setStretchLastSection(false);
    // "选项" twice the client width; "文件" the client width less the option letters.
    const int client = list->width() - 2 * list->frameWidth();
    const QFontMetrics fm(list->font());
    list->setColumnWidth(1, 2 * client);
    list->setColumnWidth(
        0, std::max(40, client - fm.horizontalAdvance(list->headerItem()->text(1)) - fm.horizontalAdvance("####")));
    // Saved so that resizeEvent can pass on the change in width.
    listWidth_ = list->width();
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QTreeWidget::customContextMenuRequested, this,
            [this, list](const QPoint& pos) { ShowFilesMenu(list->viewport()->mapToGlobal(pos)); });
  }
  if (QTreeWidget* dirs = OldDirList()) {
    dirs->setColumnCount(1);
    dirs->setRootIsDecorated(false);
    dirs->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter catches the Delete key for the old folder list.
    dirs->installEventFilter(this);
    connect(dirs, &QTreeWidget::customContextMenuRequested, this,
            [this, dirs](const QPoint& pos) { ShowOldDirsMenu(dirs->viewport()->mapToGlobal(pos)); });
  }
  UpdateRemoveButton();
  // The placeholder only lends its geometry to the options sheet.
  if (QWidget* place = Controls().Item(IDC_FILES_OPTIONS_PLACE)) place->hide();
  optSheet_ = new COptSheet(this);
  // The sheet needs its pages before UpdateFromData refreshes it.
  optSheet_->AddPages(this);
  PlaceOptionSheet();
  optSheet_->show();
  optSheet_->raise();
  UpdateFromData();
  return true;
}

void CFilesPage::PlaceOptionSheet() {
  QWidget* place = Controls().Item(IDC_FILES_OPTIONS_PLACE);
  if (optSheet_ && place) optSheet_->setGeometry(place->geometry());
}

void CFilesPage::resizeEvent(QResizeEvent* e) {
  CPlainPatchPage::resizeEvent(e);
  PlaceOptionSheet();
  // The name column takes up what the list gains or loses.
  QTreeWidget* list = FileList();
  // Skipped while the page has no size. listWidth_ then keeps the old width, so the change is
  // applied at the next real resize.
  if (!list || width() == 0 || height() == 0) return;
  const int w = list->width();
  // Example: the list grows from 500 to 560, so a 300-pixel name column becomes 360; it never
  // drops below 1.
  if (listWidth_ > 0 && list->columnWidth(0) > 0 && w != listWidth_)
    list->setColumnWidth(0, std::max(1, list->columnWidth(0) + w - listWidth_));
  listWidth_ = w;
}

void CFilesPage::RefreshOptionSheet() {
  if (!optSheet_) return;
  // Refills the zones first, then the controls of whichever page is showing.
  optSheet_->RefreshAdvanced();
  optSheet_->UpdateActivePage();
}

void CFilesPage::OnPrefsChanged() {
  // Only the colours change: the rows and their selection stay.
  QTreeWidget* list = FileList();
  CPatchData* data = owner_->GetData();
  if (!list || !data) return;
  for (int r = 0; r < list->topLevelItemCount(); ++r) ColourRow(list->topLevelItem(r), *data);
  list->viewport()->update();
}

void CFilesPage::FillOldDirs() {
  QTreeWidget* dirs = OldDirList();
  CPatchData* data = owner_->GetData();
  if (!dirs || !data) return;
  dirs->clear();
  for (size_t i = 0; i < data->oldDirs.size(); ++i) {
    auto* item = new QTreeWidgetItem(QStringList{ui::Q(data->oldDirs[i])});
    // The UserRole index lets edit and remove reach the right entry of data->oldDirs.
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    dirs->addTopLevelItem(item);
  }
  UpdateRemoveButton();
}

void CFilesPage::UpdateFromData() {
  CPatchData* data = owner_->GetData();
  if (!data) return;
  Controls().SetText(IDC_FILES_NEW_DIR, data->newDir);
  Controls().SetCheck(IDC_FILES_SUBDIRS, data->includeSubdirs ? 1 : 0);
  FillOldDirs();
  // Refreshing after an open compares the folders again without marking the document modified.
  if (data->rescan || !data->newDir.empty()) {
    // Cleared before the scan, so the flag triggers one comparison only.
    data->rescan = 0;
    ScanVersions(data->newDir);
  } else {
    FillFileList();
  }
  RefreshOptionSheet();
  if (data->buildAfterOpen) {
    data->buildAfterOpen = 0;
    // A batch run drives its build itself.
    if (!ui::IsUnattended()) buildTimer_.start();
  }
}

void CFilesPage::OnBuildTimer() {
  // While another operation holds the window (its pumps run this timer), the build waits for it.
  if (!isVisible() || ui::InputHold::Instance().Active()) return;
  buildTimer_.stop();
  owner_->StartBuild();
}

bool CFilesPage::ScanVersions(const std::string& newDir) {
  CPatchData* data = owner_->GetData();
  if (!data) return false;
  // The comparison pumps events: the window holds its commands and input until it ends.
  BusyScope busy;
  ui::PacedPumps paced;
  // The file list and the sheet are refilled even when the comparison returns false; only the
  // caller decides about marking the document modified.
  const bool compared = CompareVersions(*data, newDir, ui::IsUnattended());
  Controls().SetText(IDC_FILES_NEW_DIR, data->newDir);
  FillFileList();
  RefreshOptionSheet();
  return compared;
}

void CFilesPage::Rescan() {
  CPatchData* data = owner_->GetData();
  // Marks the document modified only when the comparison succeeds.
  if (data && ScanVersions(data->newDir)) MarkModified();
}

void CFilesPage::FillFileList() {
  QTreeWidget* list = FileList();
  CPatchData* data = owner_->GetData();
  if (!list || !data) return;
  list->clear();
  // Sorting indexes rather than entries lets each row store its position in data->files.
  std::vector<size_t> order(data->files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return NameLess(data->files[a].name, data->files[b].name); });
  for (size_t i : order) {
    const CFileItem& f = data->files[i];
    auto* item = new QTreeWidgetItem(QStringList{ui::Q(f.name), ui::Q(f.GetOptionCode())});
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    ColourRow(item, *data);
    list->addTopLevelItem(item);
  }
}

// Rewrites only the option letters in column 1, so the rows, their order and the selection stay.
void CFilesPage::RefreshOptionCodes() {
  QTreeWidget* list = FileList();
  CPatchData* data = owner_->GetData();
  if (!list || !data) return;
  for (int r = 0; r < list->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = list->topLevelItem(r);
    const int index = item->data(0, Qt::UserRole).toInt();
    if (index >= 0 && static_cast<size_t>(index) < data->files.size())
      item->setText(1, ui::Q(data->files[static_cast<size_t>(index)].GetOptionCode()));
  }
}

// Results come in row order, not data order; front() is the topmost selected row.
std::vector<int> CFilesPage::SelectedEntries() const {
  std::vector<int> entries;
  QTreeWidget* list = FileList();
  CPatchData* data = owner_->GetData();
  if (!list || !data) return entries;
  for (int r = 0; r < list->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = list->topLevelItem(r);
    const int index = item->data(0, Qt::UserRole).toInt();
    if (item->isSelected() && index >= 0 && static_cast<size_t>(index) < data->files.size()) entries.push_back(index);
  }
  return entries;
}

// The first selected entry seeds the values and marks every option applicable. Later entries set
// an option to -1 where their value differs, and clear the subdirectory where it differs without
// regard to case. Example: one file with IfMissing 0 and one with 1 gives -1, so the general page
// shows no selection.
CFilesPage::SelectionOptions CFilesPage::GetSelectionOptions() const {
  SelectionOptions s;
  CPatchData* data = owner_->GetData();
  const std::vector<int> entries = SelectedEntries();
  if (!data || entries.empty()) return s;
  bool first = true;
  for (int index : entries) {
    const CFileItem& f = data->files[static_cast<size_t>(index)];
    fileopt::Values v = f.options;
    // Added entries count as installing when missing, and entries not removed as keeping the
    // installed file.
    if (f.added) v.Set(fileopt::IfMissing::kInstall);
    if (!f.removed) v.Set(fileopt::IfRemoved::kKeep);
    if (first) {
      s.values = v;
      s.applicable.fill(true);
      s.subdirectory = f.mediaSubdir;
      first = false;
    } else {
      for (const fileopt::Option o : fileopt::kOptions)
        if (s.values[o] != -1 && s.values[o] != v[o]) s.values[o] = -1;
      if (!EqualsNoCase(s.subdirectory, f.mediaSubdir)) s.subdirectory.clear();
    }
    using fileopt::Option;
    // Applicability is only ever cleared, so an option applies only if it applies to every
    // selected entry.
    auto notApplicable = [&s](Option o) { s.applicable[fileopt::Index(o)] = false; };
    if (f.added) {
      notApplicable(Option::kIfMissing);
      notApplicable(Option::kIfUnknown);
      notApplicable(Option::kIfRemoved);
      // Added entries leave IfMissing at install but blank IfUnknown; removed entries blank both
      // below.
      s.values[Option::kIfUnknown] = -1;
    } else if (f.removed) {
      notApplicable(Option::kIfMissing);
      notApplicable(Option::kIfUnknown);
      s.values[Option::kIfMissing] = s.values[Option::kIfUnknown] = -1;
    } else {
      notApplicable(Option::kIfRemoved);
    }
  }
  // The subdirectory is kept only while the merged state asks for originals.
  if (!s.AsksForOriginals()) s.subdirectory.clear();
  return s;
}

void CFilesPage::SetSelectionOption(fileopt::Option option, int32_t value, const char* subdirectory) {
  CPatchData* data = owner_->GetData();
  // -1, a mixed or disabled control, writes nothing.
  if (value == -1 || !data) return;
  QTreeWidget* list = FileList();
  const bool asksForOriginals =
      option == fileopt::Option::kIfUnknown && value == fileopt::Raw(fileopt::IfUnknown::kAskOriginals);
  bool changed = false;
  for (int r = 0; list && r < list->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = list->topLevelItem(r);
    const int index = item->data(0, Qt::UserRole).toInt();
    if (!item->isSelected() || index < 0 || static_cast<size_t>(index) >= data->files.size()) continue;
    CFileItem& f = data->files[static_cast<size_t>(index)];
    // The copy lets the page mark the document modified only if some entry really changed.
    const CFileItem before = f;
    f.SetOption(option, value);
    // A subdirectory is stored only when one is passed and the value asks for originals.
    if (subdirectory && asksForOriginals) f.mediaSubdir = subdirectory;
    changed = changed || !(f == before);
    item->setText(1, ui::Q(f.GetOptionCode()));
  }
  if (changed) MarkModified();
}

void CFilesPage::ShowFilesMenu(const QPoint& globalPos) {
  std::vector<ui::PopupItem> items = ui::LoadPopupItems(Program::Fennick, IDR_CONTEXT_MENUS, kFilesMenu);
  QTreeWidget* list = FileList();
  const bool any = !SelectedEntries().empty();
  // With no selection, select-all needs rows, select-none is disabled and so is the whole options
  // submenu.
  if (!any) {
    for (ui::PopupItem& item : items) {
      if (item.command == ID_FILES_SELECT_ALL) item.enabled = list && list->topLevelItemCount() > 0;
      if (item.command == ID_FILES_SELECT_NONE) item.enabled = false;
    }
    if (items.size() > kOptionsSubmenu) items[kOptionsSubmenu].enabled = false;
  } else {
    const SelectionOptions s = GetSelectionOptions();
    ForEachItem(items, [&](ui::PopupItem& item) {
      for (const OptionGroup& g : kGroups) {
        if (!g.Holds(item.command)) continue;
        // A mixed value, -1, checks no command of the group.
        item.checked = s.values[g.option] == item.command - g.first;
        item.enabled = s.Applies(g.option);
      }
      if (item.command == ID_FILES_DELETE_INSTALLED) {
        item.checked = s.AllHave(fileopt::IfRemoved::kDelete);
        item.enabled = s.Applies(fileopt::Option::kIfRemoved);
      }
    });
  }
  // Zero means the menu closed without a command.
  if (const int command = ui::Prompts().PopupMenu(this, items, globalPos)) OnFilesCommand(command);
}

void CFilesPage::ShowOldDirsMenu(const QPoint& globalPos) {
  std::vector<ui::PopupItem> items = ui::LoadPopupItems(Program::Fennick, IDR_CONTEXT_MENUS, kOldDirsMenu);
  QTreeWidget* dirs = OldDirList();
  const bool selected = dirs && !dirs->selectedItems().isEmpty();
  for (ui::PopupItem& item : items)
    if (item.command == ID_OLDDIRS_EDIT || item.command == ID_OLDDIRS_REMOVE) item.enabled = selected;
  if (const int command = ui::Prompts().PopupMenu(this, items, globalPos)) OnFilesCommand(command);
}

void CFilesPage::OnFilesCommand(int id) {
  if (!owner_->GetData()) return;
  QTreeWidget* list = FileList();
  for (const OptionGroup& g : kGroups) {
    if (g.Holds(id)) {
      // The command's offset from the group's first command is the value written.
      SetSelectionOption(g.option, id - g.first, nullptr);
      if (optSheet_) optSheet_->UpdateActivePage();
      return;
    }
  }
  switch (id) {
    case ID_FILES_SELECT_ALL:
      if (list) list->selectAll();
      break;
    case ID_FILES_SELECT_NONE:
      if (list) list->clearSelection();
      break;
    case ID_FILES_DELETE_INSTALLED:
      // Toggles: if every selected entry already deletes, all switch to keep, otherwise all to
      // delete.
      SetSelectionOption(GetSelectionOptions().AllHave(fileopt::IfRemoved::kDelete) ? fileopt::IfRemoved::kKeep
                                                                                    : fileopt::IfRemoved::kDelete);
      if (optSheet_) optSheet_->UpdateActivePage();
      break;
    case ID_FILES_REFRESH: Rescan(); break;
    case ID_OLDDIRS_ADD: OnAddOldDir(); break;
    case ID_OLDDIRS_EDIT: OnEditOldDir(); break;
    case ID_OLDDIRS_REMOVE: OnRemoveOldDirs(); break;
    default: break;
  }
}

void CFilesPage::OnCommand(int id, ui::Notify code) {
  switch (id) {
    case IDC_FILES_NEW_DIR_BROWSE:
      if (code == ui::Notify::Clicked) OnBrowseNewDir();
      break;
    case IDC_FILES_NEW_DIR:
      // The typed folder is applied only when the edit loses focus.
      if (code == ui::Notify::KillFocus) OnNewDirEdited();
      break;
    case IDC_FILES_SUBDIRS:
      if (code == ui::Notify::Clicked) OnSubdirsClicked();
      break;
    case ID_OLDDIRS_ADD:
    case ID_OLDDIRS_REMOVE:
      // These buttons share their IDs with the menu commands.
      if (code == ui::Notify::Clicked) OnFilesCommand(id);
      break;
    case IDC_FILES_LIST:
      if (code == ui::Notify::SelChange) RefreshOptionSheet();
      break;
    case IDC_FILES_OLD_DIRS:
      if (code == ui::Notify::SelChange) UpdateRemoveButton();
      if (code == ui::Notify::DblClk && OldDirList() && !OldDirList()->selectedItems().isEmpty()) OnEditOldDir();
      break;
    default: break;
  }
}

bool CFilesPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == OldDirList() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    OnRemoveOldDirs();
    return true;
  }
  return CPlainPatchPage::eventFilter(watched, event);
}

void CFilesPage::OnBrowseNewDir() {
  CPatchData* data = owner_->GetData();
  if (!data) return;
  std::string folder = data->newDir;
  if (!ui::Prompts().BrowseFolder(this, Controls().GetText(IDC_FILES_NEW_DIR_LABEL), folder)) return;
  if (ScanVersions(hostpath::WithSlash(folder))) MarkModified();
}

void CFilesPage::OnNewDirEdited() {
  CPatchData* data = owner_->GetData();
  if (!data) return;
  const std::string text = hostpath::WithSlash(Controls().GetText(IDC_FILES_NEW_DIR));
  // The same folder leaves the comparison alone.
  if (hostpath::Same(text, data->newDir)) return;
  if (ScanVersions(text)) MarkModified();
}

void CFilesPage::OnSubdirsClicked() {
  CPatchData* data = owner_->GetData();
  if (!data) return;
  const uint32_t checked = Controls().GetCheck(IDC_FILES_SUBDIRS) ? 1 : 0;
  // A click that leaves the state unchanged does nothing.
  if (checked == data->includeSubdirs) return;
  data->includeSubdirs = checked;
  if (ScanVersions(data->newDir)) {
    MarkModified();
  } else {
    // A failed comparison restores flag and box: a box just checked goes back to unchecked.
    data->includeSubdirs = checked ? 0 : 1;
    Controls().SetCheck(IDC_FILES_SUBDIRS, static_cast<int>(data->includeSubdirs));
  }
}

void CFilesPage::OnAddOldDir() {
  CPatchData* data = owner_->GetData();
  if (!data) return;
  std::string folder;
  if (ui::Prompts().BrowseFolder(this, Controls().GetText(IDC_FILES_OLD_DIRS_LABEL), folder)) {
    folder = hostpath::WithSlash(folder);
    for (const std::string& known : data->oldDirs)
      if (hostpath::Same(hostpath::WithSlash(known), folder)) {
        UpdateRemoveButton();
        return;
      }
    data->oldDirs.push_back(folder);
    FillOldDirs();
    // The comparison's result is not checked, and the document is marked modified in either case.
    ScanVersions(data->newDir);
    MarkModified();
  }
  UpdateRemoveButton();
}

void CFilesPage::OnEditOldDir() {
  CPatchData* data = owner_->GetData();
  QTreeWidget* dirs = OldDirList();
  if (!data || !dirs || dirs->selectedItems().isEmpty()) return;
  // Only the first selected folder is edited.
  QTreeWidgetItem* row = dirs->selectedItems().first();
  const int index = row->data(0, Qt::UserRole).toInt();
  if (index < 0 || static_cast<size_t>(index) >= data->oldDirs.size()) return;
  std::string folder = data->oldDirs[static_cast<size_t>(index)];
  if (ui::Prompts().BrowseFolder(this, Controls().GetText(IDC_FILES_OLD_DIRS_LABEL), folder)) {
    data->oldDirs[static_cast<size_t>(index)] = hostpath::WithSlash(folder);
    row->setText(0, ui::Q(data->oldDirs[static_cast<size_t>(index)]));
  }
  ScanVersions(data->newDir);
  UpdateRemoveButton();
  MarkModified();
}

void CFilesPage::OnRemoveOldDirs() {
  CPatchData* data = owner_->GetData();
  QTreeWidget* dirs = OldDirList();
  if (!data || !dirs || dirs->selectedItems().isEmpty()) return;
  std::vector<int> gone;
  for (QTreeWidgetItem* row : dirs->selectedItems()) gone.push_back(row->data(0, Qt::UserRole).toInt());
  // Descending order keeps each erase from shifting the later indexes: folders 0 and 2 lose 2
  // first, then 0.
  std::sort(gone.rbegin(), gone.rend());
  for (int index : gone)
    if (index >= 0 && static_cast<size_t>(index) < data->oldDirs.size())
      data->oldDirs.erase(data->oldDirs.begin() + index);
  FillOldDirs();
  ScanVersions(data->newDir);
  UpdateRemoveButton();
  MarkModified();
}

void CFilesPage::UpdateRemoveButton() {
  QTreeWidget* dirs = OldDirList();
  // The button shares its ID with the menu's remove command.
  Controls().Enable(ID_OLDDIRS_REMOVE, dirs && !dirs->selectedItems().isEmpty());
}

}  // namespace kyp::fennick
