#include "installer/app/buildpage.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>
#include <cstdio>
#include <fstream>

#include "installer/app/buildengine.h"
#include "installer/app/document.h"
#include "installer/model/project.h"
#include "platform/hostpath.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/ui/prompts.h"
#include "resources/kyp/resource.h"

namespace kyp {

namespace {

// The log's popup among the pages' context menus.
constexpr int kOutputPopup = 2;

// Combo index <-> compression mode: 0 "快速" = 2, 1 "普通" = 0, 2 "最大" = 1.
constexpr uint32_t kModeOfIndex[3] = {2, 0, 1};
int IndexOfMode(uint32_t mode) { return mode == 2 ? 0 : mode == 1 ? 2 : 1; }

bool OutputPref(const char* key, int def) { return AppProfile().GetInt("Output", key, def) != 0; }

}  // namespace

CBuildPage::CBuildPage(CKSBSheet* sheet) : CBasePage(sheet, IDD_PAGE_BUILD) {}

CBuildPage::~CBuildPage() = default;

QTreeWidget* CBuildPage::Log() const { return Controls().ItemAs<QTreeWidget>(IDC_BUILD_LOG); }

bool CBuildPage::OnInitPage() {
  if (auto* log = Log()) {
    log->setColumnCount(4);
    QStringList headers;
    for (uint32_t id : {IDS_COL_FILE, IDS_COL_PACKED, IDS_COL_SIZE, IDS_COL_RATIO}) headers << QString::fromStdString(ResString(id));
    log->setHeaderLabels(headers);
    log->setRootIsDecorated(false);
    log->setUniformRowHeights(true);
    log->header()->setStretchLastSection(false);
    for (int c = 1; c < 4; ++c) log->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    rows_.Attach(log, 4, {1, 2, 3});
    rows_.echoLine = [](const QStringList& row) {
      std::string line = row[0].toStdString();
      for (int c : {1, 2, 3}) {
        if (row[c].isEmpty()) continue;
        line += '\t';
        line += row[c].toStdString();
      }
      return line;
    };
    log->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(log, &QTreeWidget::customContextMenuRequested, this, [this, log](const QPoint& pos) {
      std::vector<int> grayed;
      if (log->topLevelItemCount() == 0) grayed.push_back(ID_BUILD_CLEAR_OUTPUT);
      const std::vector<ui::PopupItem> items = PagePopup(kOutputPopup, grayed);
      if (ui::Prompts().PopupMenu(this, items, log->viewport()->mapToGlobal(pos)) == ID_BUILD_CLEAR_OUTPUT) OnClearOutput();
    });
  }
  if (auto* combo = Controls().ItemAs<QComboBox>(IDC_BUILD_COMPRESSION)) {
    for (uint32_t id : {IDS_COMPRESSION_FAST, IDS_COMPRESSION_NORMAL, IDS_COMPRESSION_MAX}) combo->addItem(QString::fromStdString(ResString(id)));
  }
  return true;
}

void CBuildPage::ApplyColumnWidths() {
  QTreeWidget* log = Log();
  if (!log) return;
  const QFontMetrics fm(log->font());
  const int w = log->viewport()->width();
  const int size = OutputPref("output_originalsize", 0) ? fm.horizontalAdvance("X XX,XXX,XXX X") : 0;
  const int packed = OutputPref("output_packedsize", 1) ? fm.horizontalAdvance("X X,XXX,XXX X") : 0;
  const int ratio = OutputPref("output_ratio", 1) ? fm.horizontalAdvance("X XX% X") : 0;
  log->setColumnWidth(2, size);
  log->setColumnWidth(1, packed);
  log->setColumnWidth(3, ratio);
  log->setColumnHidden(2, size == 0);
  log->setColumnHidden(1, packed == 0);
  log->setColumnHidden(3, ratio == 0);
  log->setColumnWidth(0, std::max(0, w - size - packed - ratio));
}

void CBuildPage::UpdateFromData() {
  if (CData* data = owner_->GetCurrentData()) {
    (void)data;
    CDataArray* p = owner_->GetDataArray();
    filling_ = true;
    ApplyColumnWidths();
    Controls().SetText(IDC_BUILD_PART_SIZE, std::to_string(p->partSize));
    Controls().SetCheck(IDC_BUILD_SEPARATE, (p->generalFlags & genflag::kSeparateParts) ? 1 : 0);
    if (auto* combo = Controls().ItemAs<QComboBox>(IDC_BUILD_COMPRESSION)) combo->setCurrentIndex(IndexOfMode(p->compression));
    filling_ = false;
  }
  UpdateEnables();
}

void CBuildPage::UpdateEnables() {
  Controls().Enable(IDC_BUILD_COMPRESSION, !IsBuilding());
  QTreeWidget* log = Log();
  Controls().Enable(IDC_BUILD_SAVE_LOG, !IsBuilding() && log && log->topLevelItemCount() > 0);
  CDataArray* p = owner_->GetDataArray();
  Controls().Enable(IDC_BUILD_PART_SIZE, !IsBuilding() && p && !(p->generalFlags & genflag::kSeparateParts));
}

void CBuildPage::OnCommand(int id, ui::Notify code) {
  CDataArray* p = owner_->GetDataArray();
  if (id == IDC_BUILD_BUILD && code == ui::Notify::Clicked) return OnBuild();
  if (id == IDC_BUILD_SAVE_LOG && code == ui::Notify::Clicked) return OnSaveLog();
  if (filling_ || !p || !owner_->GetCurrentData()) return;
  if (id == IDC_BUILD_PART_SIZE && code == ui::Notify::Changed) {
    const std::string text = Controls().GetText(IDC_BUILD_PART_SIZE);
    uint32_t value = 0;
    for (char c : text) {
      if (c < '0' || c > '9') break;
      value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value != p->partSize) {
      p->partSize = value;
      MarkModified();
    }
  } else if (id == IDC_BUILD_COMPRESSION && code == ui::Notify::SelChange) {
    const int i = Controls().ItemAs<QComboBox>(IDC_BUILD_COMPRESSION)->currentIndex();
    if (i < 0 || i > 2) return;
    p->compression = kModeOfIndex[i];
    MarkModified();
  } else if (id == IDC_BUILD_SEPARATE && code == ui::Notify::Clicked) {
    if (Controls().GetCheck(IDC_BUILD_SEPARATE)) {
      p->generalFlags |= genflag::kSeparateParts;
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

void CBuildPage::Lock(bool locked) {
  Controls().SetText(IDC_BUILD_BUILD, ResString(locked ? IDS_CANCEL_BUTTON : IDS_BUILD_BUTTON));
  owner_->tabBar()->setEnabled(!locked);
  Controls().Enable(IDC_BUILD_PART_SIZE, !locked);
  Controls().Enable(IDC_BUILD_SEPARATE, !locked);
  Controls().Enable(IDC_BUILD_COMPRESSION, !locked);
  Controls().Enable(IDC_BUILD_SAVE_LOG, !locked);
  if (!locked) UpdateEnables();
  if (onLockChanged) onLockChanged(locked);
}

void CBuildPage::RequestCancel() {
  if (running_) running_->RequestCancel();
}

void CBuildPage::OnBuild() {
  if (running_) {
    running_->RequestCancel();
    return;
  }
  if (!owner_->GetCurrentData()) return;
  CDataArray* p = owner_->GetDataArray();
  if (!(p->automaticBuild && !p->outputPath.empty())) {
    ui::FileDialogOptions o;
    o.defaultExtension = "exe";
    // The installer's folder, else the project's own.
    o.initialName = p->outputPath;
    if (owner_->GetDoc()) o.initialFolder = hostpath::Folder(owner_->GetDoc()->GetPathName());
    o.promptOverwrite = true;
    o.filter = ResString(IDS_EXE_FILTER);
    std::string path;
    if (!ui::Prompts().SaveFile(this, o, path)) return;
    if (!hostpath::Same(path, p->outputPath)) {
      p->outputPath = path;
      MarkModified();
    }
  }
  if (p->outputPath.empty()) return;

  std::unique_ptr<IBuildEngine> engine = CreateBuildEngine();
  running_ = engine.get();
  Lock(true);
  rows_.Begin(batch);
  repaint();
  engine->Build(*p, this);
  rows_.End();
  lastSucceeded_ = engine->Succeeded();
  running_ = nullptr;
  engine.reset();
  Lock(false);
}

void CBuildPage::AddLine(const std::string& text) { rows_.AddRow(QString::fromStdString(text)); }

void CBuildPage::SetLineSizes(uint32_t actionId, uint64_t uncompressed, uint64_t stored) {
  if (!rows_.HasLastRow()) return;
  const RowSizes r = FormatRowSizes(actionId, uncompressed, stored);
  rows_.SetLastRowText(3, QString::fromStdString(r.ratio));
  rows_.SetLastRowText(1, QString::fromStdString(r.packed));
  rows_.SetLastRowText(2, QString::fromStdString(r.size));
}

void CBuildPage::OnClearOutput() {
  if (!HasWindow()) return;
  rows_.Clear();
  UpdateFromData();
}

void CBuildPage::OnSaveLog() {
  QTreeWidget* log = Log();
  if (!log || log->topLevelItemCount() == 0) return;
  CDataArray* p = owner_->GetDataArray();
  const std::string name = hostpath::StripExtension(p ? p->outputPath : std::string()) + ".txt";
  ui::FileDialogOptions o;
  o.defaultExtension = "txt";
  o.initialName = name;
  o.filter = ResString(IDS_TEXT_FILTER);
  // A new file is allowed: the log is written to a name of the user's choice.
  o.promptOverwrite = true;
  std::string path;
  if (!ui::Prompts().SaveFile(this, o, path)) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return;
  const bool showPacked = OutputPref("output_packedsize", 1), showSize = OutputPref("output_originalsize", 0),
             showRatio = OutputPref("output_ratio", 1);
  for (int i = 0; i < log->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = log->topLevelItem(i);
    std::string line = item->text(0).toStdString();
    if (!item->text(3).isEmpty()) {
      const bool shown[] = {showPacked, showSize, showRatio};
      for (int c : {1, 2, 3}) {
        if (!shown[c - 1]) continue;
        line += '\t';
        line += item->text(c).toStdString();
      }
    }
    out << line << "\n";
  }
}

void CBuildPage::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && running_) {
    running_->RequestCancel();
    return;
  }
  CBasePage::keyPressEvent(e);
}

}  // namespace kyp
