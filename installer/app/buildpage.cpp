/*
 * Binds the Build page's part size, separate-parts check and compression combo to the owning
 * sheet's project (CDataArray). It also supplies the hooks the shared build page base calls: the
 * output path, the build job, control locking during a build, which size columns to show, and how
 * a log row is echoed or saved. UpdateFromData fills the controls with filling_ set, so
 * OnPageCommand ignores the notifications they raise. User edits write straight into the project
 * and mark it modified.
 */
#include "installer/app/buildpage.h"

#include <QComboBox>
#include <QTreeWidget>

#include "installer/app/buildengine.h"
#include "installer/app/document.h"
#include "installer/model/project.h"
#include "platform/hostpath.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/staged.h"
#include "platform/text.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

// The log's popup among the pages' context menus.
constexpr int kOutputPopup = 2;

// Combo index <-> compression mode: 0 "快速" = 2, 1 "普通" = 0, 2 "最大" = 1.
constexpr uint32_t kModeOfIndex[3] = {2, 0, 1};
// Inverse of kModeOfIndex: mode 2 gives index 0, mode 1 gives index 2, and any other value, 0
// included, gives index 1.
int IndexOfMode(uint32_t mode) { return mode == 2 ? 0 : mode == 1 ? 2 : 1; }

// Any nonzero profile integer counts as shown; def is passed to the profile as the fallback value.
bool OutputPref(const char* key, int def) { return AppProfile().GetInt("Output", key, def) != 0; }

}  // namespace

CBuildPage::CBuildPage(CKSBSheet* sheet)
    : ui::CBuildPageBase(Program::Kyp, IDD_PAGE_BUILD, sheet,
                         {IDC_BUILD_BUILD,
                          IDC_BUILD_LOG,
                          {IDS_COL_FILE, IDS_COL_PACKED, IDS_COL_SIZE, IDS_COL_RATIO},
                          IDR_PAGE_MENUS,
                          kOutputPopup,
                          ID_BUILD_CLEAR_OUTPUT,
                          IDS_EXE_FILTER}),
      owner_(sheet) {}

CBuildPage::~CBuildPage() = default;

bool CBuildPage::OnInitPage() {
  CBuildPageBase::OnInitPage();
  if (auto* combo = Controls().ItemAs<QComboBox>(IDC_BUILD_COMPRESSION)) {
    for (uint32_t id : {IDS_COMPRESSION_FAST, IDS_COMPRESSION_NORMAL, IDS_COMPRESSION_MAX})
      combo->addItem(QString::fromStdString(ResString(id)));
  }
  return true;
}

ui::CBuildPageBase::ShownColumns CBuildPage::Shown() const {
  // Packed size and ratio are shown unless switched off; the original size is shown only when
  // switched on.
  return {OutputPref("output_packedsize", 1), OutputPref("output_originalsize", 0), OutputPref("output_ratio", 1)};
}

// The row's text, then each size column that has a text.
std::string CBuildPage::EchoLine(const QStringList& row) const {
  std::string line = row[kColFile].toStdString();
  // Empty columns are skipped, so a row with only a packed size echoes as "file<TAB>packed".
  for (int c : {kColPacked, kColSize, kColRatio}) {
    if (row[c].isEmpty()) continue;
    line += '\t';
    line += row[c].toStdString();
  }
  return line;
}

void CBuildPage::UpdateFromData() {
  // Without a current version nothing is filled, but the enables are still brought up to date.
  if (CData* data = owner_->GetCurrentData()) {
    (void)data;
    CDataArray* p = owner_->GetDataArray();
    // With filling_ set, the SetText and combo changes below are not taken by OnPageCommand as
    // user edits.
    filling_ = true;
    ApplyColumnWidths();
    Controls().SetText(IDC_BUILD_PART_SIZE, std::to_string(p->partSize));
    Controls().SetCheck(IDC_BUILD_SEPARATE, (p->generalFlags & genflag::kSeparateParts) ? 1 : 0);
    if (auto* combo = Controls().ItemAs<QComboBox>(IDC_BUILD_COMPRESSION))
      combo->setCurrentIndex(IndexOfMode(p->compression));
    filling_ = false;
  }
  UpdateEnables();
}

void CBuildPage::UpdateEnables() {
  Controls().Enable(IDC_BUILD_COMPRESSION, !IsBuilding());
  QTreeWidget* log = Log();
  Controls().Enable(IDC_BUILD_SAVE_LOG, !IsBuilding() && log && log->topLevelItemCount() > 0);
  CDataArray* p = owner_->GetDataArray();
  // Part size is locked while separate parts is on, because that mode forces the size to 0 (see
  // OnPageCommand).
  Controls().Enable(IDC_BUILD_PART_SIZE, !IsBuilding() && p && !(p->generalFlags & genflag::kSeparateParts));
}

void CBuildPage::OnPageCommand(int id, ui::Notify code) {
  CDataArray* p = owner_->GetDataArray();
  // Saving the log is handled before the project checks, so it works with no project or version.
  if (id == IDC_BUILD_SAVE_LOG && code == ui::Notify::Clicked) return OnSaveLog();
  if (filling_ || !p || !owner_->GetCurrentData()) return;
  if (id == IDC_BUILD_PART_SIZE && code == ui::Notify::Changed) {
    const std::string text = Controls().GetText(IDC_BUILD_PART_SIZE);
    // Only leading digits count: "12ab" gives 12, while "" or "x5" gives 0.
    uint32_t value = 0;
    for (char c : text) {
      if (c < '0' || c > '9') break;
      value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    // Only a real change marks the document, so the echo of a SetText with the same number does
    // nothing.
    if (value != p->partSize) {
      p->partSize = value;
      MarkModified();
    }
  } else if (id == IDC_BUILD_COMPRESSION && code == ui::Notify::SelChange) {
    const int i = Controls().ItemAs<QComboBox>(IDC_BUILD_COMPRESSION)->currentIndex();
    // With no selection the index is -1, and the notification is ignored.
    if (i < 0 || i > 2) return;
    p->compression = kModeOfIndex[i];
    MarkModified();
  } else if (id == IDC_BUILD_SEPARATE && code == ui::Notify::Clicked) {
    if (Controls().GetCheck(IDC_BUILD_SEPARATE)) {
      p->generalFlags |= genflag::kSeparateParts;
      // Turning separate parts on zeroes the size and shows "0" with filling_ set, so the Changed
      // notification from SetText is not read back.
      p->partSize = 0;
      filling_ = true;
      Controls().SetText(IDC_BUILD_PART_SIZE, "0");
      filling_ = false;
    } else {
      p->generalFlags &= ~genflag::kSeparateParts;
    }
    UpdateEnables();
    MarkModified();
  }
}

void CBuildPage::LockControls(bool locked) {
  // While locked, the Build button reads Cancel and the sheet's tabs are disabled, so the page
  // stays in front during the build.
  Controls().SetText(IDC_BUILD_BUILD, ResString(locked ? IDS_CANCEL_BUTTON : IDS_BUILD_BUTTON));
  owner_->tabBar()->setEnabled(!locked);
  Controls().Enable(IDC_BUILD_PART_SIZE, !locked);
  Controls().Enable(IDC_BUILD_SEPARATE, !locked);
  Controls().Enable(IDC_BUILD_COMPRESSION, !locked);
  Controls().Enable(IDC_BUILD_SAVE_LOG, !locked);
  // Unlocking re-applies the rules of UpdateEnables instead of leaving every control enabled.
  if (!locked) UpdateEnables();
}

std::string* CBuildPage::OutputPath() {
  // Null when there is no current version, even though outputPath belongs to the whole project.
  if (!owner_->GetCurrentData()) return nullptr;
  return &owner_->GetDataArray()->outputPath;
}

bool CBuildPage::BuildsWithoutAsking() const {
  const CDataArray* p = owner_->GetDataArray();
  return p && p->automaticBuild;
}

// Takes the engine made by PrepareBuild when there is one; the sheet is expected to have a project
// here.
ui::BuildJob CBuildPage::NewBuild() { return ui::MakeBuildJob(CreateBuildEngine(), *owner_->GetDataArray()); }

void CBuildPage::OnSaveLog() {
  QTreeWidget* log = Log();
  if (!log || log->topLevelItemCount() == 0) return;
  CDataArray* p = owner_->GetDataArray();
  // Default name is the output path with a .txt ending, e.g. setup.exe becomes setup.txt; with no
  // project it is just ".txt".
  const std::string name = hostpath::StripExtension(p ? p->outputPath : std::string()) + ".txt";
  ui::FileDialogOptions o;
  o.defaultExtension = "txt";
  o.initialName = name;
  o.filter = ResString(IDS_TEXT_FILTER);
  // A new file is allowed: the log is written to a name of the user's choice.
  o.promptOverwrite = true;
  std::string path;
  if (!ui::Prompts().SaveFile(this, o, path)) return;
  std::string text;
  const ShownColumns columns = Shown();
  // shown[c - 1] maps log column c (1 packed, 2 size, 3 ratio) to its column preference.
  const bool shown[] = {columns.packed, columns.size, columns.ratio};
  for (int i = 0; i < log->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = log->topLevelItem(i);
    std::string line = item->text(0).toStdString();
    // Only rows with text in column 3 get size columns; every other row is saved as its first
    // column alone.
    if (!item->text(3).isEmpty()) {
      for (int c : {1, 2, 3}) {
        if (!shown[c - 1]) continue;
        line += '\t';
        line += item->text(c).toStdString();
      }
    }
    text += line + "\n";
  }
  // A failed write is reported to the user instead of escaping the click handler.
  try {
    SaveWholeFile(path, text);
  } catch (const std::exception& e) {
    ui::CDocument::ReportException(e, ResString(IDS_CANNOT_WRITE_FILE));
  }
}

}  // namespace kyp
