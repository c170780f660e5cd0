#include "patch/app/buildpage.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>

#include "patch/app/document.h"
#include "patch/app/prefsdlg.h"
#include "platform/file.h"
#include "platform/host.h"
#include "platform/hostpath.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/menus.h"
#include "platform/ui/prompts.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {
constexpr size_t kOutputMenu = 3;  // popup "输出" of menu 140

// Whether `folder` (with its subfolders when `recursive`) holds a regular file.
bool FolderHasFiles(const std::string& folder, bool recursive) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (recursive) {
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) return true;
  } else {
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) return true;
  }
  return false;
}
}  // namespace

CBuildPage::CBuildPage(CPatchSheet* sheet) : CPatchPage(sheet, IDD_BUILD_PAGE) {}

CBuildPage::~CBuildPage() = default;

QTreeWidget* CBuildPage::Report() const {
  return Controls().ItemAs<QTreeWidget>(IDC_BUILD_REPORT);
}

bool CBuildPage::OnInitPage() {
  QTreeWidget* report = Report();
  if (!report) return true;
  report->setColumnCount(kColumnCount);
  QStringList headers;
  for (uint32_t id : {1086u, 1077u, 1087u, 1078u, 1079u}) headers << QString::fromStdString(ResString(id));
  report->setHeaderLabels(headers);
  report->setRootIsDecorated(false);
  report->setUniformRowHeights(true);
  report->header()->setStretchLastSection(false);
  for (int c : {kColPacked, kColOriginal, kColRatio})
    report->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  rows_.Attach(report, kColumnCount, {kColPacked, kColOriginal, kColRatio});
  // File rows carry every column (an empty one stays empty); summary rows only their text.
  rows_.echoLine = [](const QStringList& row) {
    std::string line = ui::S(row[kColFile]);
    if (!row[kColOperation].isEmpty())
      for (int c : {kColPacked, kColOriginal, kColRatio, kColOperation}) {
        line += '\t';
        line += ui::S(row[c]);
      }
    return line;
  };
  report->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(report, &QTreeWidget::customContextMenuRequested, this,
          [this, report](const QPoint& pos) { ShowContextMenu(report->viewport()->mapToGlobal(pos)); });
  return true;
}

void CBuildPage::ShowContextMenu(const QPoint& globalPos) {
  std::vector<ui::PopupItem> items = ui::LoadPopupItems(Program::Fennick, IDR_CONTEXT_MENUS, kOutputMenu);
  QTreeWidget* report = Report();
  for (ui::PopupItem& item : items)
    if (item.command == ID_OUTPUT_CLEAR) item.enabled = report && report->topLevelItemCount() > 0;
  if (ui::Prompts().PopupMenu(this, items, globalPos) == ID_OUTPUT_CLEAR) OnClearOutput();
}

void CBuildPage::ApplyColumnWidths() {
  QTreeWidget* report = Report();
  if (!report) return;
  const QFontMetrics fm(report->font());
  const int packed = OutputSettings().GetInt(kPrefOutputPackedSize) ? fm.horizontalAdvance("X X,XXX,XXX X") : 0;
  const int original = OutputSettings().GetInt(kPrefOutputOriginalSize) ? fm.horizontalAdvance("X XX,XXX,XXX X") : 0;
  const int ratio = OutputSettings().GetInt(kPrefOutputRatio) ? fm.horizontalAdvance("X XX% X") : 0;
  const int operation = fm.horizontalAdvance("X XXXXXXXXXX X");
  const int widths[kColumnCount] = {
      std::max(0, report->viewport()->width() - packed - original - ratio - operation), packed, original, ratio,
      operation};
  for (int c = 0; c < kColumnCount; ++c) {
    report->setColumnWidth(c, widths[c]);
    report->setColumnHidden(c, widths[c] == 0);
  }
}

void CBuildPage::UpdateFromData() {
  ApplyColumnWidths();
  if (CPatchData* data = owner_->GetData()) {
    const bool fastest = data->flags & CPatchData::kFlagFastest;
    Controls().SetCheck(IDC_BUILD_SMALLEST, fastest ? 0 : 1);
    Controls().SetCheck(IDC_BUILD_FASTEST, fastest ? 1 : 0);
  }
}

void CBuildPage::OnCommand(int id, ui::Notify code) {
  if (code != ui::Notify::Clicked) return;
  if (id == IDC_BUILD_BUILD) return OnBuild();
  CPatchData* data = owner_->GetData();
  if (!data) return;
  if (id == IDC_BUILD_SMALLEST) {
    data->flags &= ~CPatchData::kFlagFastest;
    MarkModified();
  } else if (id == IDC_BUILD_FASTEST) {
    data->flags |= CPatchData::kFlagFastest;
    MarkModified();
  }
}

void CBuildPage::Lock(bool locked) {
  Controls().Enable(IDC_BUILD_BUILD, !locked);
  owner_->setEnabled(!locked);
  if (onLockChanged) onLockChanged(locked);
}

void CBuildPage::RequestCancel() {
  if (running_) running_->RequestCancel();
}

void CBuildPage::OnBuild() {
  if (running_) return;
  CPatchData* data = owner_->GetData();
  if (!data) return;
  if (!(data->batch && !data->outputFile.empty())) {
    ui::FileDialogOptions o;
    o.defaultExtension = "exe";
    // The patch's folder, else the settings file's own.
    o.initialName = data->outputFile;
    if (owner_->GetDoc()) o.initialFolder = hostpath::Folder(owner_->GetDoc()->GetPathName());
    o.promptOverwrite = true;
    o.filter = ResString(IDS_EXE_FILTER);
    std::string path;
    if (!ui::Prompts().SaveFile(this, o, path)) return;
    if (!hostpath::Same(path, data->outputFile)) {
      data->outputFile = path;
      MarkModified();
    }
  }
  if (data->outputFile.empty()) return;
  if (data->oldDirs.empty()) {
    MessageBoxId(IDS_NO_OLD_VERSIONS, mb::OK | mb::ICONINFORMATION);
    return;
  }
  // Without the new version every file would read as removed: no patch that deletes them all.
  if (!FolderExists(data->newDir)) {
    Host().MessageBox(ReplaceFirstPercentS(ResString(IDS_NO_FOLDER), data->newDir), mb::OK | mb::ICONINFORMATION);
    return;
  }
  if (!FolderHasFiles(data->newDir, data->includeSubdirs != 0)) {
    Host().MessageBox(ReplaceFirstPercentS(ResString(IDS_NEW_DIR_EMPTY), data->newDir), mb::OK | mb::ICONINFORMATION);
    return;
  }

  lastSucceeded_ = false;
  std::unique_ptr<IPatchEngine> engine = CreatePatchEngine();
  running_ = engine.get();
  Lock(true);
  rows_.Begin(batch);
  repaint();
  engine->Build(*data, this);
  rows_.End();
  lastSucceeded_ = engine->Succeeded();
  running_ = nullptr;
  Lock(false);
}

void CBuildPage::AddLine(const std::string& text) { rows_.AddRow(ui::Q(text)); }

void CBuildPage::SetLineSizes(uint32_t operation, uint64_t original, uint64_t packed) {
  if (!rows_.HasLastRow()) return;
  const RowSizes r = FormatRowSizes(operation, original, packed);
  rows_.SetLastRowText(kColOperation, ui::Q(ResString(operation)));
  rows_.SetLastRowText(kColRatio, ui::Q(r.ratio));
  rows_.SetLastRowText(kColPacked, ui::Q(r.packed));
  rows_.SetLastRowText(kColOriginal, ui::Q(r.size));
}

void CBuildPage::OnClearOutput() {
  if (!HasWindow()) return;
  rows_.Clear();
}

void CBuildPage::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && running_) {
    running_->RequestCancel();
    return;
  }
  CPatchPage::keyPressEvent(e);
}

}  // namespace kyp::fennick
