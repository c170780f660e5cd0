#include "patch/app/filespage.h"

#include <QTreeWidget>
#include <algorithm>

#include "patch/app/document.h"
#include "patch/app/prefsdlg.h"
#include "patch/engine/compare.h"
#include "platform/text.h"
#include "platform/ui/prompts.h"
#include "resources/fennick/resource.h"

namespace kyp::fennick {

namespace {
QColor FromColorref(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
}  // namespace

CFilesPage::CFilesPage(CPatchSheet* sheet) : CPlainPatchPage(sheet, IDD_FILES_PAGE) {}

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

bool CFilesPage::OnInitPage() {
  CPlainPatchPage::OnInitPage();
  UpdateFromData();
  return true;
}

void CFilesPage::UpdateFromData() {
  CPatchData* data = owner_->GetData();
  if (!data) return;
  Controls().SetText(IDC_FILES_NEW_DIR, data->newDir);
  Controls().SetCheck(IDC_FILES_SUBDIRS, data->includeSubdirs ? 1 : 0);
  if (auto* dirs = Controls().ItemAs<QTreeWidget>(IDC_FILES_OLD_DIRS)) {
    dirs->clear();
    dirs->setColumnCount(1);
    for (size_t i = 0; i < data->oldDirs.size(); ++i) {
      auto* item = new QTreeWidgetItem(QStringList{ui::Q(data->oldDirs[i])});
      item->setData(0, Qt::UserRole, static_cast<int>(i));
      dirs->addTopLevelItem(item);
    }
  }
  if (data->rescan || !data->newDir.empty()) {
    data->rescan = 0;
    CompareVersions(*data, data->newDir);
  }
  FillFileList();
}

void CFilesPage::FillFileList() {
  auto* list = Controls().ItemAs<QTreeWidget>(IDC_FILES_LIST);
  CPatchData* data = owner_->GetData();
  if (!list || !data) return;
  list->clear();
  std::vector<size_t> order(data->files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return NameLess(data->files[a].name, data->files[b].name); });
  const QColor removed = FromColorref(static_cast<uint32_t>(ColorSettings().GetInt(kPrefColorRemoved)));
  const QColor added = FromColorref(static_cast<uint32_t>(ColorSettings().GetInt(kPrefColorAdded)));
  const QColor common = FromColorref(static_cast<uint32_t>(ColorSettings().GetInt(kPrefColorCommon)));
  for (size_t i : order) {
    const CFileItem& f = data->files[i];
    auto* item = new QTreeWidgetItem(QStringList{ui::Q(f.name), ui::Q(f.GetOptionCode())});
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    const QColor colour = f.added ? added : f.removed ? removed : common;
    for (int c = 0; c < 2; ++c) item->setForeground(c, colour);
    list->addTopLevelItem(item);
  }
}

}  // namespace kyp::fennick
