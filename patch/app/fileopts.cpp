/*
 * Builds the two pages of the file options tab widget that sits over the Files page, and routes
 * every edit through the sheet to CFilesPage, which applies it to the selected files. AddPages
 * creates both pages. Only after that does a tab change refresh the page that becomes current.
 * Each page's UpdateControls reads the merged SelectionOptions from the sheet and writes its own
 * controls, and its OnCommand handlers pass new values back through COptSheet::SetOption. The
 * general page's three combo boxes are driven by the kLists table. The advanced page keeps two
 * tri-state look-in boxes and a two-column zone list whose rows follow the zones of the single
 * selected file; zones are changed through CExcludedZoneDlg.
 */
#include "patch/app/fileopts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <algorithm>

#include "common/ui/layoutpage.h"
#include "patch/app/zonedlg.h"
#include "patch/engine/fileoptions.h"
#include "patch/engine/patchdata.h"
#include "platform/resources.h"
#include "platform/ui/menus.h"
#include "platform/ui/modal.h"
#include "platform/ui/prompts.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {
// The index of the zone popup among the context menus that ShowZoneMenu loads with LoadPopupItems.
constexpr size_t kZonesMenu = 2;  // popup "区域" of menu 140

// Yields -1 for a missing or disabled combo and for one with no current item. -1 is the value
// SetOption ignores, so a disabled list leaves the selected files untouched.
int Selection(ui::ControlMap& c, int id) {
  auto* combo = c.ItemAs<QComboBox>(id);
  return combo && combo->isEnabled() ? combo->currentIndex() : -1;
}

// A check box in one of three states; a definite state ends the indeterminate one, so that the
// next click only toggles.
void SetBox(ui::ControlMap& c, int id, int state) {
  if (auto* box = c.ItemAs<QCheckBox>(id)) {
    // Any state other than 0 and 2 counts as checked; SetBox(c, id, 1) switches tristate off and
    // sets Qt::Checked.
    box->setTristate(state == 2);
    box->setCheckState(state == 2 ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
  }
}

// The lists of the general page, in the order a change passes them on: the list, its option and
// the text of its first value, one item for each value the editors offer.
struct OptionList {
  int id;
  fileopt::Option option;
  // The string ID of the list's first item; item i uses firstText + i, so the strings of one list
  // need consecutive IDs.
  uint32_t firstText;
};
// The constructor and UpdateControls walk this table, and OnListChanged sends all three lists
// whichever one changed.
constexpr OptionList kLists[] = {{IDC_PFILE_INSTALLED, fileopt::Option::kIfRemoved, IDS_PFILE_INSTALLED_FIRST},
                                 {IDC_PFILE_MISSING, fileopt::Option::kIfMissing, IDS_PFILE_MISSING_FIRST},
                                 {IDC_PFILE_UNKNOWN, fileopt::Option::kIfUnknown, IDS_PFILE_UNKNOWN_FIRST}};
}  // namespace

// ---- Sheet ------------------------------------------------------------------------------------

COptSheet::COptSheet(QWidget* parent) : QTabWidget(parent) {
  setFocusPolicy(Qt::TabFocus);
  // addTab emits currentChanged while AddPages is still running; initialised_ keeps those early
  // signals from refreshing half-built pages.
  connect(this, &QTabWidget::currentChanged, this, [this](int) {
    if (initialised_) UpdateActivePage();
  });
}

COptSheet::~COptSheet() = default;

void COptSheet::AddPages(CFilesPage* files) {
  // Must come before the pages are built, because their constructors read files_ through
  // GetFilesPage.
  files_ = files;
  usual_ = new CFileOptUsual(this);
  advanced_ = new CFileOptAdv(this);
  addTab(usual_, usual_->Caption());
  addTab(advanced_, advanced_->Caption());
  initialised_ = true;
}

// Null until AddPages has supplied a Files page.
CPatchData* COptSheet::GetData() const { return files_ ? files_->Owner()->GetData() : nullptr; }

CFilesPage::SelectionOptions COptSheet::GetOptions() const {
  // Without a Files page the defaults of SelectionOptions are returned.
  return files_ ? files_->GetSelectionOptions() : CFilesPage::SelectionOptions{};
}

void COptSheet::SetOption(fileopt::Option option, int32_t value, const char* subdirectory) {
  if (files_) files_->SetSelectionOption(option, value, subdirectory);
}

void COptSheet::UpdateActivePage() {
  if (currentWidget() == usual_ && usual_) usual_->UpdateControls();
  else if (currentWidget() == advanced_ && advanced_) advanced_->UpdateControls();
}

void COptSheet::RefreshAdvanced() {
  // A hidden advanced page is refilled when its tab becomes current: UpdateActivePage calls
  // UpdateControls, which calls FillZoneList.
  if (advanced_ && currentWidget() == advanced_) advanced_->FillZoneList();
}

// ---- General page -----------------------------------------------------------------------------

CFileOptUsual::CFileOptUsual(COptSheet* sheet)
    : ui::TemplatePage(Program::Fennick, IDD_PFILE_USUAL, sheet), sheet_(sheet), files_(sheet->GetFilesPage()) {
  // The item index equals the option's raw value. With offered 3 and firstText N, the list holds
  // strings N, N+1 and N+2.
  for (const OptionList& l : kLists)
    if (auto* combo = Controls().ItemAs<QComboBox>(l.id))
      for (int32_t i = 0; i < fileopt::FactsOf(l.option).offered; ++i)
        combo->addItem(ui::Q(ResString(l.firstText + static_cast<uint32_t>(i))));
}

void CFileOptUsual::UpdateControls() {
  const CFilesPage::SelectionOptions s = sheet_->GetOptions();
  ui::ControlMap& c = Controls();
  // Setting the index and text below raises notifications; guard_ keeps OnCommand from writing
  // them back to the files.
  guard_ = true;
  for (const OptionList& l : kLists) {
    if (auto* combo = c.ItemAs<QComboBox>(l.id)) {
      const int32_t value = s.values[l.option];
      // Values outside the list show no selection: -1 (the selected files differ) or 5 in a
      // three-item list both give index -1.
      combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
      combo->setEnabled(s.Applies(l.option));
    }
  }
  // The subdirectory edit is usable only while the merged selection asks for originals.
  c.Enable(IDC_PFILE_SUBDIR, s.AsksForOriginals());
  c.SetText(IDC_PFILE_SUBDIR, s.subdirectory);
  guard_ = false;
}

void CFileOptUsual::OnCommand(int id, ui::Notify code) {
  switch (id) {
    case IDC_PFILE_MISSING:
    case IDC_PFILE_UNKNOWN:
    case IDC_PFILE_INSTALLED:
      // A change in any of the three lists resends all of them through OnListChanged.
      if (code == ui::Notify::SelChange && !guard_) OnListChanged();
      break;
    case IDC_PFILE_SUBDIR:
      if (code == ui::Notify::Changed && !guard_) OnSubdirChanged();
      break;
    default: break;
  }
}

void CFileOptUsual::OnListChanged() {
  ui::ControlMap& c = Controls();
  // A list that does not apply to the selection (disabled) passes nothing.
  for (const OptionList& l : kLists) sheet_->SetOption(l.option, Selection(c, l.id));
  // Follows the unknown-version list at once, so the edit unlocks before the next refresh.
  c.Enable(IDC_PFILE_SUBDIR, Selection(c, IDC_PFILE_UNKNOWN) == fileopt::Raw(fileopt::IfUnknown::kAskOriginals));
}

void CFileOptUsual::OnSubdirChanged() {
  const CFilesPage::SelectionOptions s = sheet_->GetOptions();
  const std::string text = Controls().GetText(IDC_PFILE_SUBDIR);
  // SetOption resends IfUnknown with its current value, kAskOriginals, and the text.
  // SetSelectionOption stores a subdirectory only together with that value.
  if (text != s.subdirectory && s.AsksForOriginals())
    sheet_->SetOption(fileopt::IfUnknown::kAskOriginals, text.c_str());
}

// ---- Advanced page ----------------------------------------------------------------------------

CFileOptAdv::CFileOptAdv(COptSheet* sheet)
    : ui::TemplatePage(Program::Fennick, IDD_PFILE_ADV, sheet), sheet_(sheet), files_(sheet->GetFilesPage()) {
  // The list filters its own events for the Delete key and its viewport's for Resize; both are
  // handled in eventFilter.
  if (QTreeWidget* list = ZoneList()) {
    ui::SetColumnTitles(list, {IDS_ZONE_COL_START, IDS_ZONE_COL_SIZE});
    list->setUniformRowHeights(true);
    // Without stretching, the two setColumnWidth halves decide the width of both columns.
    list->header()->setStretchLastSection(false);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect(list, &QTreeWidget::customContextMenuRequested, this,
            [this, list](const QPoint& pos) { ShowZoneMenu(list->viewport()->mapToGlobal(pos)); });
  }
}

QTreeWidget* CFileOptAdv::ZoneList() const { return Controls().ItemAs<QTreeWidget>(IDC_PFILE_ZONES); }

void CFileOptAdv::UpdateControls() {
  const CFilesPage::SelectionOptions s = sheet_->GetOptions();
  ui::ControlMap& c = Controls();
  // When look-in does not apply to the selection, both boxes are disabled and cleared.
  if (!s.Applies(fileopt::Option::kLookIn)) {
    for (int id : {IDC_PFILE_IN_WINDOWS, IDC_PFILE_IN_SYSTEM}) {
      c.Enable(id, false);
      SetBox(c, id, 0);
    }
  } else {
    c.Enable(IDC_PFILE_IN_WINDOWS, true);
    c.Enable(IDC_PFILE_IN_SYSTEM, true);
    using fileopt::LookIn;
    const LookIn lookIn = s.values.Get<LookIn>();
    // -1 means the selected files differ, shown as both boxes indeterminate. The install directory
    // leaves both unchecked, and any other LookIn value leaves the boxes as they were.
    if (s.values[fileopt::Option::kLookIn] == -1) {
      SetBox(c, IDC_PFILE_IN_WINDOWS, 2);
      SetBox(c, IDC_PFILE_IN_SYSTEM, 2);
    } else if (lookIn == LookIn::kInstallDir || lookIn == LookIn::kWindowsDir || lookIn == LookIn::kSystemDir) {
      SetBox(c, IDC_PFILE_IN_WINDOWS, lookIn == LookIn::kWindowsDir ? 1 : 0);
      SetBox(c, IDC_PFILE_IN_SYSTEM, lookIn == LookIn::kSystemDir ? 1 : 0);
    }
  }
  // The zone list and its buttons follow whether the unknown-version option applies.
  c.Enable(IDC_PFILE_ZONES, s.Applies(fileopt::Option::kIfUnknown));
  UpdateButtons(!s.Applies(fileopt::Option::kIfUnknown));
  FillZoneList();
}

void CFileOptAdv::FillZoneList() {
  QTreeWidget* list = ZoneList();
  if (!list) return;
  list->clear();
  // The two columns split the viewport: 300 pixels gives 150 each. A zero width, as on a hidden
  // page, keeps the old widths.
  const int half = list->viewport()->width() / 2;
  if (half > 0) {
    list->setColumnWidth(0, half);
    list->setColumnWidth(1, half);
  }
  CPatchData* data = sheet_->GetData();
  const std::vector<int> rows = files_ ? files_->SelectedEntries() : std::vector<int>{};
  // Zones are listed only for exactly one selected file, and none are listed for a removed entry.
  if (!data || rows.size() != 1) return;
  const CFileItem& entry = data->files[static_cast<size_t>(rows.front())];
  if (entry.removed) return;
  for (const CExcludedZone& zone : entry.zones)
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{ui::Q(zone.startText), ui::Q(zone.sizeText)}));
}

// Add needs at least one selected file and works on the first; Remove needs at least one selected
// zone row.
void CFileOptAdv::UpdateButtons(bool listDisabled) {
  ui::ControlMap& c = Controls();
  if (listDisabled) {
    c.Enable(IDC_PFILE_ZONE_ADD, false);
    c.Enable(IDC_PFILE_ZONE_REMOVE, false);
    return;
  }
  QTreeWidget* list = ZoneList();
  c.Enable(IDC_PFILE_ZONE_ADD, files_ && !files_->SelectedEntries().empty());
  c.Enable(IDC_PFILE_ZONE_REMOVE, list && !list->selectedItems().isEmpty());
}

void CFileOptAdv::OnCommand(int id, ui::Notify code) {
  QTreeWidget* list = ZoneList();
  switch (id) {
    case IDC_PFILE_IN_WINDOWS:
    case IDC_PFILE_IN_SYSTEM:
      if (code == ui::Notify::Clicked) OnLookInClicked(id);
      break;
    case IDC_PFILE_ZONE_ADD:
      if (code == ui::Notify::Clicked) OnAddZone();
      break;
    case IDC_PFILE_ZONE_REMOVE:
      if (code == ui::Notify::Clicked) OnDeleteZones();
      break;
    case IDC_PFILE_ZONES:
      // The list's enabled state stands in for whether the unknown-version option applies.
      if (code == ui::Notify::SelChange) UpdateButtons(list && !list->isEnabled());
      if (code == ui::Notify::DblClk) OnEditZone();
      break;
    default: break;
  }
}

void CFileOptAdv::OnLookInClicked(int id) {
  ui::ControlMap& c = Controls();
  const int other = id == IDC_PFILE_IN_WINDOWS ? IDC_PFILE_IN_SYSTEM : IDC_PFILE_IN_WINDOWS;
  using fileopt::LookIn;
  // The Windows box stands for kWindowsDir and the System box for kSystemDir; theirs is the other
  // box's value.
  const LookIn mine = id == IDC_PFILE_IN_WINDOWS ? LookIn::kWindowsDir : LookIn::kSystemDir;
  const LookIn theirs = mine == LookIn::kWindowsDir ? LookIn::kSystemDir : LookIn::kWindowsDir;
  // A click out of the indeterminate state checks the box, as a two-state box would.
  const bool checked = c.GetCheck(id) != 0;
  SetBox(c, id, checked ? 1 : 0);
  LookIn value;
  if (checked) {
    value = mine;
    // The two boxes exclude each other, so checking one clears the other.
    SetBox(c, other, 0);
  } else {
    // Clearing a box falls back to the other box. Example: Windows is cleared while System is
    // unchecked, so the value becomes kInstallDir.
    value = c.GetCheck(other) == 1 ? theirs : LookIn::kInstallDir;
  }
  sheet_->SetOption(value);
}

CFileItem* CFileOptAdv::FirstSelectedEntry() const {
  CPatchData* data = sheet_->GetData();
  // SelectedEntries already drops indexes outside data->files, so the index used below is in
  // range.
  const std::vector<int> rows = files_ ? files_->SelectedEntries() : std::vector<int>{};
  if (!data || rows.empty()) return nullptr;
  return &data->files[static_cast<size_t>(rows.front())];
}

void CFileOptAdv::OnAddZone() {
  if (const CFileItem* entry = FirstSelectedEntry()) {
    // The dialog starts from a default zone and gets the document and the entry's name.
    CExcludedZoneDlg dlg(CExcludedZone(), sheet_->GetData(), entry->name, this);
    // The entry is looked up again after the dialog: nothing is held across it.
    CFileItem* target = RunModal(dlg) == QDialog::Accepted ? FirstSelectedEntry() : nullptr;
    if (target) {
      target->zones.push_back(dlg.GetZone());
      FillZoneList();
      // Recomputes the option letters in the Files list after the zone count changes.
      files_->RefreshOptionCodes();
      files_->MarkModified();
    }
  }
  QTreeWidget* list = ZoneList();
  // Runs whether the dialog was accepted or not.
  UpdateButtons(list && !list->isEnabled());
}

void CFileOptAdv::OnEditZone() {
  const CFileItem* entry = FirstSelectedEntry();
  QTreeWidget* list = ZoneList();
  if (entry && list) {
    // The first selected row; row r is zone r because FillZoneList adds the zones in order.
    int row = -1;
    for (int r = 0; r < list->topLevelItemCount() && row < 0; ++r)
      if (list->topLevelItem(r)->isSelected()) row = r;
    // The cast of -1 is never used, because row >= 0 is tested before z.
    const size_t z = static_cast<size_t>(row);
    if (row >= 0 && z < entry->zones.size()) {
      CExcludedZoneDlg dlg(entry->zones[z], sheet_->GetData(), entry->name, this);
      CFileItem* edited = RunModal(dlg) == QDialog::Accepted ? FirstSelectedEntry() : nullptr;
      // OK without a change leaves the document as it was.
      if (edited && z < edited->zones.size() && !(dlg.GetZone() == edited->zones[z])) {
        edited->zones[z] = dlg.GetZone();
        FillZoneList();
        files_->MarkModified();
      }
    }
  }
  UpdateButtons(list && !list->isEnabled());
}

void CFileOptAdv::OnDeleteZones() {
  CFileItem* entry = FirstSelectedEntry();
  QTreeWidget* list = ZoneList();
  if (entry && list) {
    bool changed = false;
    // Walks backwards so that erasing row r shifts no row still to visit: with rows 1 and 3
    // selected, zone 3 goes first, then zone 1.
    for (int r = list->topLevelItemCount() - 1; r >= 0; --r) {
      if (!list->topLevelItem(r)->isSelected() || static_cast<size_t>(r) >= entry->zones.size()) continue;
      entry->zones.erase(entry->zones.begin() + r);
      // takeTopLevelItem hands the row over, and deleting it keeps the list aligned with the zones
      // without a refill.
      delete list->takeTopLevelItem(r);
      changed = true;
    }
    // Nothing selected, nothing deleted: the document stays as it was.
    if (changed) {
      files_->RefreshOptionCodes();
      files_->MarkModified();
    }
  }
  UpdateButtons(list && !list->isEnabled());
}

void CFileOptAdv::ShowZoneMenu(const QPoint& globalPos) {
  // No menu without a document.
  if (!sheet_->GetData()) return;
  QTreeWidget* list = ZoneList();
  const bool selected = list && !list->selectedItems().isEmpty();
  std::vector<ui::PopupItem> items = ui::LoadPopupItems(Program::Fennick, IDR_CONTEXT_MENUS, kZonesMenu);
  for (ui::PopupItem& item : items)
    if (item.command == ID_ZONES_EDIT || item.command == ID_ZONES_DELETE) item.enabled = selected;
  switch (ui::Prompts().PopupMenu(this, items, globalPos)) {
    case ID_ZONES_ADD: OnAddZone(); break;
    case ID_ZONES_EDIT: OnEditZone(); break;
    case ID_ZONES_DELETE: OnDeleteZones(); break;
    default: break;
  }
}

bool CFileOptAdv::eventFilter(QObject* watched, QEvent* event) {
  QTreeWidget* list = ZoneList();
  if (list && watched == list && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    OnDeleteZones();
    return true;
  }
  // A resized viewport splits the columns again; the event still goes on to the base filter.
  if (list && watched == list->viewport() && event->type() == QEvent::Resize) {
    const int half = list->viewport()->width() / 2;
    if (half > 0) {
      list->setColumnWidth(0, half);
      list->setColumnWidth(1, half);
    }
  }
  return ui::TemplatePage::eventFilter(watched, event);
}

}  // namespace kyp::fennick
