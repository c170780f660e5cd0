/*
 * Builds the tabbed file-options sheet shown on the Files page and two of its pages, Windows and
 * Misc. COptSheet holds the five COptPage tabs. Each page runs OnInitPage once, lazily, the first
 * time it is needed. It refills its controls through UpdateFromData whenever it is activated or
 * the sheet's UpdateActivePage is called. Pages read the selection's flags and destinations from
 * CFilesPage and write each edit straight back through it, while guard_ marks stretches where a
 * page writes its own controls, so the notices this raises are not stored back as user edits.
 */
#include "installer/app/fileopts.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QTabBar>
#include <QTreeWidget>

#include "common/selfreg.h"
#include "installer/app/filespage.h"
#include "installer/model/project.h"
#include "platform/host.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/help.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {

COptSheet::COptSheet(CFilesPage* files) : QTabWidget(files), files_(files) {
  setFocusPolicy(Qt::TabFocus);
  // Five tabs share the width of the file options frame.
  tabBar()->setStyleSheet("QTabBar::tab { padding: 3px 5px; }");
  // QTabWidget emits currentChanged as soon as the first tab is added in AddPages. initialised_
  // keeps that early signal from activating a page before all five exist, and AddPages then
  // creates the active page itself.
  connect(this, &QTabWidget::currentChanged, this, [this](int i) {
    if (!initialised_) return;
    if (auto* page = qobject_cast<COptPage*>(widget(i))) page->OnSetActive();
  });
}

void COptSheet::AddPages() {
  // Tab order follows this list: start menu, shortcut, view/run, Windows, misc.
  pages_ = {new CFileOptIcon(this), new CFileOptShortCut(this), new CFileOptEndPage(this), new CFileOptAdv(this),
            new CFileOptMisc(this)};
  for (COptPage* page : pages_) addTab(page, page->Caption());
  initialised_ = true;
  if (COptPage* page = ActivePage()) page->EnsureCreated();
}

CData* COptSheet::GetCurrentData() const {
  // The current data comes from the sheet that owns the Files page; if either link is missing the
  // result is nullptr, and pages then skip their work.
  CKSBSheet* sheet = files_ ? files_->Owner() : nullptr;
  return sheet ? sheet->GetCurrentData() : nullptr;
}

COptPage* COptSheet::Page(uint32_t idd) const {
  for (COptPage* p : pages_)
    if (p->GetIDD() == idd) return p;
  return nullptr;
}

COptPage* COptSheet::ActivePage() const { return qobject_cast<COptPage*>(currentWidget()); }

void COptSheet::UpdateActivePage() {
  if (COptPage* page = ActivePage()) {
    page->EnsureCreated();
    page->UpdateFromData();
  }
}

uint32_t COptSheet::HelpContext() const {
  COptPage* page = ActivePage();
  return page ? page->HelpContext() : 0;
}

void COptSheet::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    // F1 opens help for the active page, or context 0 when no page is current; the key is not
    // passed on to the tab widget.
    ui::ShowHelp(HelpContext());
    return;
  }
  QTabWidget::keyPressEvent(e);
}

COptPage::COptPage(COptSheet* sheet, uint32_t idd)
    : ui::TemplatePage(Program::Kyp, idd, sheet), sheet_(sheet), idd_(idd) {}

void COptPage::EnsureCreated() {
  // created_ is set before OnInitPage runs, so an activation reached again while the page is
  // initialising returns early instead of initialising twice.
  if (created_) return;
  created_ = true;
  OnInitPage();
}

void COptPage::OnSetActive() {
  EnsureCreated();
  UpdateFromData();
}

CFilesPage* COptPage::Files() const { return sheet_ ? sheet_->Files() : nullptr; }

CData* COptPage::Data() const { return sheet_ ? sheet_->GetCurrentData() : nullptr; }

void COptPage::ShowBit(int id, uint32_t bit, uint32_t common, uint32_t mask) {
  // A box is enabled only when mask has its bit, and checked only when it is enabled and the bit
  // is also in common; e.g. bit 0b0100 with mask 0b0100 and common 0 gives an enabled, unchecked
  // box.
  const bool offered = mask & bit;
  Controls().Enable(id, offered);
  Controls().SetCheck(id, offered && (common & bit) ? 1 : 0);
}

void COptPage::SetSelection(int comboId, int index) {
  if (auto* c = Controls().ItemAs<QComboBox>(comboId)) c->setCurrentIndex(index);
}

int COptPage::Selection(int comboId) {
  auto* c = Controls().ItemAs<QComboBox>(comboId);
  return c ? c->currentIndex() : -1;
}

void COptPage::MarkModified() {
  if (CFilesPage* files = Files()) files->MarkModified();
}

void COptPage::Redraw(const CFileItem* item) {
  CFilesPage* files = Files();
  CData* d = Data();
  if (!files || !d || !item) return;
  for (size_t g = 0; g < d->fileGroups.size(); ++g) {
    const auto& items = d->fileGroups[g].items;
    // The item is found by address: a pointer between the first and last element of a group's
    // vector belongs to that group, and its offset is the row, e.g. the third item of group 1
    // redraws (1, 2). An item outside every group redraws nothing.
    if (items.empty() || item < &items.front() || item > &items.back()) continue;
    files->UpdateItemOptionsText(int(g), int(item - &items.front()));
    return;
  }
}

// ---- Windows page -----------------------------------------------------------------------------

namespace {
// Destination kinds offered in the list, in order, with their texts (kind 8 comes last).
constexpr std::pair<int32_t, uint32_t> kDestinations[] = {
    {0, IDS_FOPT_DEST_FIRST},     {1, IDS_FOPT_DEST_FIRST + 1}, {2, IDS_FOPT_DEST_FIRST + 2},
    {3, IDS_FOPT_DEST_FIRST + 3}, {5, IDS_FOPT_DEST_FIRST + 5}, {6, IDS_FOPT_DEST_FIRST + 6},
    {7, IDS_FOPT_DEST_FIRST + 7}, {9, IDS_FOPT_DEST_DOCUMENTS}, {10, IDS_FOPT_DEST_APPDATA}};
constexpr uint32_t kVersionBits = fileflag::kAllWindows;

uint32_t CheckBit(int id) {
  switch (id) {
    case IDC_FOPT_SHARED_COUNT: return fileflag::kSharedCount;
    case IDC_FOPT_SCREEN_SAVER: return fileflag::kScreenSaver;
    default: return 0;
  }
}
}  // namespace

void CFileOptAdv::OnInitPage() {
  // Kinds that are never added keep -1, so a file with such a kind leaves the list with no row
  // selected.
  for (int& i : kindIndex_) i = -1;
  if (auto* c = Controls().ItemAs<QComboBox>(IDC_FOPT_DEST)) {
    for (const auto& [kind, text] : kDestinations) {
      // kindIndex_ maps a destination kind to its row: kinds 0–3 take rows 0–3, kinds 5–7 rows
      // 4–6, kind 9 row 7, kind 10 row 8, and kOther the next row, 9.
      kindIndex_[kind] = c->count();
      c->addItem(ui::Q(ResString(text)), kind);
    }
    kindIndex_[destkind::kOther] = c->count();
    c->addItem(ui::Q(ResString(IDS_FOPT_DEST_OTHER)), int(destkind::kOther));
  }
  // The variables button inserts path variables into the destination path edit.
  vars_.Add(IDC_FOPT_VARS, IDC_FOPT_DEST_PATH, kPopupPaths);
}

void CFileOptAdv::RefreshKeepPaths(int32_t kind) {
  uint32_t common2 = 0, mask2 = 0;
  // Keeping path names is offered only for the kOther destination; for any other kind mask2 stays
  // 0, so the box is disabled and unchecked.
  if (kind == destkind::kOther && Files()) Files()->GetSelectedFlags2(common2, mask2);
  ShowBit(IDC_FOPT_KEEP_PATHS, fileflag2::kKeepPathNames, common2, mask2);
}

void CFileOptAdv::UpdateFromData() {
  CFilesPage* files = Files();
  if (!files) return;
  uint32_t common = 0, mask = 0;
  files->GetSelectedFlags(common, mask);
  int32_t kind = -1;
  std::string path;
  // When the selection has no destination to show, kind stays -1, so no row is selected below and
  // the list is disabled.
  const bool any = files->GetSelectedDestination(kind, path);
  RefreshKeepPaths(kind);
  // guard_ keeps the SetText calls below from reaching OnCommand as typed destination paths.
  guard_ = true;
  if (kind == destkind::kOther) {
    SetSelection(IDC_FOPT_DEST, kindIndex_[destkind::kOther]);
    Controls().SetText(IDC_FOPT_DEST_PATH, path);
  } else {
    // Kinds outside 0–10 would index past kindIndex_, so they select no row instead.
    SetSelection(IDC_FOPT_DEST, kind >= 0 && kind <= 10 ? kindIndex_[kind] : -1);
    Controls().SetText(IDC_FOPT_DEST_PATH, {});
  }
  Controls().Enable(IDC_FOPT_DEST_PATH, kind == destkind::kOther);
  Controls().Enable(IDC_FOPT_VARS, kind == destkind::kOther);
  Controls().Enable(IDC_FOPT_DEST, any);
  guard_ = false;
  ShowBit(IDC_FOPT_SHARED_COUNT, fileflag::kSharedCount, common, mask);
  ShowBit(IDC_FOPT_SCREEN_SAVER, fileflag::kScreenSaver, common, mask);
  ShowBit(IDC_FOPT_SELF_REGISTER, fileflag::kSelfRegister, common, mask);
  // All Windows-version boxes are enabled together when any version bit is in mask, and each is
  // checked from its own bit in common. Box ids and bits run in parallel, so the n-th box after
  // IDC_FOPT_WIN95 maps to kWin95 shifted left by n.
  const uint32_t versions = (mask & kVersionBits) ? ~0u : 0u;
  for (int id = IDC_FOPT_WIN95; id <= IDC_FOPT_WINVISTA; ++id)
    ShowBit(id, fileflag::kWin95 << (id - IDC_FOPT_WIN95), common, versions);
}

void CFileOptAdv::OnDestination() {
  CFilesPage* files = Files();
  auto* c = Controls().ItemAs<QComboBox>(IDC_FOPT_DEST);
  if (!files || !c || c->currentIndex() < 0) return;
  // Each row's item data is its destination kind, so the kind does not depend on the row's
  // position.
  const int32_t kind = c->currentData().toInt();
  uint32_t common = 0, mask = 0;
  files->GetSelectedFlags(common, mask);
  if (kind == destkind::kOther) {
    Controls().Enable(IDC_FOPT_DEST_PATH, true);
    Controls().Enable(IDC_FOPT_VARS, true);
    // Switching to kOther stores the text already in the path edit as the new path.
    files->SetSelectedDestination(destkind::kOther, Controls().GetText(IDC_FOPT_DEST_PATH));
    Controls().Enable(IDC_FOPT_SHARED_COUNT, true);
    Controls().SetCheck(IDC_FOPT_SHARED_COUNT, (common & fileflag::kSharedCount) ? 1 : 0);
  } else {
    // Without guard_, clearing the path edit would send a Changed notice that stores kOther with
    // an empty path over the kind just chosen.
    guard_ = true;
    Controls().SetText(IDC_FOPT_DEST_PATH, {});
    Controls().Enable(IDC_FOPT_DEST_PATH, false);
    Controls().Enable(IDC_FOPT_VARS, false);
    files->SetSelectedDestination(kind, {});
    // For the install directory the shared-count box is disabled and unchecked on screen; only the
    // box changes here, not the stored flag.
    if (kind == destkind::kInstallDir) {
      Controls().Enable(IDC_FOPT_SHARED_COUNT, false);
      Controls().SetCheck(IDC_FOPT_SHARED_COUNT, 0);
    } else {
      Controls().Enable(IDC_FOPT_SHARED_COUNT, true);
      Controls().SetCheck(IDC_FOPT_SHARED_COUNT, (common & fileflag::kSharedCount) ? 1 : 0);
    }
    // SetSelectedFlags takes the bits to set, then the bits to clear, so Windows and System
    // destinations get kSkipIfNewer set.
    if (kind == destkind::kWindows || kind == destkind::kSystem) files->SetSelectedFlags(fileflag::kSkipIfNewer, 0);
    // Keep path names is cleared for every kind but kOther.
    files->SetSelectedFlags2(0, fileflag2::kKeepPathNames);
    guard_ = false;
  }
  RefreshKeepPaths(kind);
}

void CFileOptAdv::OnCommand(int id, ui::Notify code) {
  CFilesPage* files = Files();
  if (!files) return;
  if (id == IDC_FOPT_DEST && code == ui::Notify::SelChange) {
    OnDestination();
    return;
  }
  if (id == IDC_FOPT_DEST_PATH && code == ui::Notify::Changed) {
    // Typing in the path edit stores the destination as kOther with the new text; guard_ skips
    // changes the page made itself.
    if (!guard_) files->SetSelectedDestination(destkind::kOther, Controls().GetText(IDC_FOPT_DEST_PATH));
    return;
  }
  if (code != ui::Notify::Clicked) return;
  const bool on = Checked(id);
  if (id == IDC_FOPT_VARS) {
    vars_.OnButton(this, Controls(), id);
  } else if (const uint32_t bit = CheckBit(id)) {
    files->SetSelectedFlags(on ? bit : 0, on ? 0 : bit);
  } else if (id == IDC_FOPT_KEEP_PATHS) {
    files->SetSelectedFlags2(on ? fileflag2::kKeepPathNames : 0, on ? 0 : fileflag2::kKeepPathNames);
  } else if (id >= IDC_FOPT_WIN95 && id <= IDC_FOPT_WINVISTA) {
    const uint32_t bit = fileflag::kWin95 << (id - IDC_FOPT_WIN95);
    files->SetSelectedFlags(on ? bit : 0, on ? 0 : bit);
  } else if (id == IDC_FOPT_SELF_REGISTER) {
    // Unchecking only clears the flag. Checking sets it first; then, when one file is selected,
    // the page tests whether that file can be self-registered and shows a message if not, keeping
    // the flag.
    if (!on) {
      files->SetSelectedFlags(0, fileflag::kSelfRegister);
      return;
    }
    files->SetSelectedFlags(fileflag::kSelfRegister, 0);
    int folder = 0;
    const CFileItem* item = files->SingleSelected(&folder);
    CData* d = Data();
    if (!item || !d) return;
    std::string name = item->name;
    // Item names use backslashes; they are turned into slashes before being joined to the item's
    // source folder to form the path that is tested.
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::string path = hostpath::WithSlash(d->GetSourceDir(size_t(folder))) + name;
    if (!IsSelfRegisterable(path))
      ui::Prompts().MessageBox(this, ResString(IDS_FOPT_NOT_REGISTERABLE), mb::OK | mb::ICONINFORMATION);
  }
}

// ---- Misc page --------------------------------------------------------------------------------

namespace {
// One Misc check box: its flag, the flags that checking it clears, and the boxes unchecked on
// screen alongside, so display and data agree.
struct MiscBox {
  int id;
  uint32_t bit;
  uint32_t clears;            // bits cleared when checked
  std::vector<int> unchecks;  // boxes unchecked on screen when checked
};
// The first three boxes exclude each other, as do the last two. Checking Folder only, for example,
// sets kFolderOnly, clears kDoNotInstall and kUninstallLeaves, and unchecks those two boxes.
const MiscBox kMiscBoxes[] = {
    {IDC_FOPT_NO_UNINSTALL,
     fileflag::kUninstallLeaves,
     fileflag::kDoNotInstall | fileflag::kFolderOnly,
     {IDC_FOPT_NO_INSTALL, IDC_FOPT_FOLDER_ONLY}},
    {IDC_FOPT_FOLDER_ONLY,
     fileflag::kFolderOnly,
     fileflag::kDoNotInstall | fileflag::kUninstallLeaves,
     {IDC_FOPT_NO_UNINSTALL, IDC_FOPT_NO_INSTALL}},
    {IDC_FOPT_NO_INSTALL,
     fileflag::kDoNotInstall,
     fileflag::kUninstallLeaves | fileflag::kFolderOnly,
     {IDC_FOPT_NO_UNINSTALL, IDC_FOPT_FOLDER_ONLY}},
    {IDC_FOPT_KEEP_EXTERNAL, fileflag::kKeepExternal, 0, {}},
    {IDC_FOPT_DOWNLOAD, fileflag::kDownload, 0, {}},
    {IDC_FOPT_NO_CANCEL, fileflag::kNoCancelAfter, 0, {}},
    {IDC_FOPT_IN_USE, fileflag::kInUseBlocks, 0, {}},
    {IDC_FOPT_SKIP_SAME_NAME, fileflag::kSkipIfExists, fileflag::kSkipIfNewer, {IDC_FOPT_SKIP_NEWER}},
    {IDC_FOPT_SKIP_NEWER, fileflag::kSkipIfNewer, fileflag::kSkipIfExists, {IDC_FOPT_SKIP_SAME_NAME}},
};
}  // namespace

void CFileOptMisc::UpdateFromData() {
  CFilesPage* files = Files();
  if (!files) return;
  uint32_t common = 0, mask = 0;
  files->GetSelectedFlags(common, mask);
  for (const MiscBox& b : kMiscBoxes) ShowBit(b.id, b.bit, common, mask);
  // When downloading is offered, keep external is enabled only while its own bit is in mask and
  // kDownload is not in common.
  if (mask & fileflag::kDownload)
    Controls().Enable(IDC_FOPT_KEEP_EXTERNAL, (mask & fileflag::kKeepExternal) && !(common & fileflag::kDownload));
}

void CFileOptMisc::OnCommand(int id, ui::Notify code) {
  CFilesPage* files = Files();
  if (!files || code != ui::Notify::Clicked) return;
  // The table is searched for the clicked id; ids it does not hold are ignored.
  for (const MiscBox& b : kMiscBoxes) {
    if (b.id != id) continue;
    if (Checked(id)) {
      files->SetSelectedFlags(b.bit, b.clears);
      for (int other : b.unchecks) Controls().SetCheck(other, 0);
      // Checking download disables keep external and unchecking enables it again, in line with the
      // rule UpdateFromData applies.
      if (id == IDC_FOPT_DOWNLOAD) Controls().Enable(IDC_FOPT_KEEP_EXTERNAL, false);
    } else {
      files->SetSelectedFlags(0, b.bit);
      if (id == IDC_FOPT_DOWNLOAD) Controls().Enable(IDC_FOPT_KEEP_EXTERNAL, true);
    }
    return;
  }
}

}  // namespace kyp
